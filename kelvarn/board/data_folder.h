// Where Kelvarn finds its lessons and sounds: beside the program, or in an installed system's share folder.
#pragma once

#include <string>
#include <vector>

namespace kelvarn {

// The data folder of the install prefix the program was built for, ending in '/'.
const std::string& InstalledDataFolder();

// The folders, each ending in '/', that may hold tutor/ and sound/ for a program lying in ProgramFolder
// (ending in '/'), in the order they are searched: ProgramFolder itself (a copied or installer-made folder),
// then ProgramFolder's ../share/kelvarn/ (a system install under any prefix), then InstalledFolder (for a
// program whose own folder is unknown, without /proc) unless it is one of the two.
std::vector<std::string> DataFolderPlaces(const std::string& ProgramFolder,
                                          const std::string& InstalledFolder = InstalledDataFolder());

// True when Folder (ending in '/') holds the lesson folder tutor/.
bool HasLessonFolder(const std::string& Folder);

// The first of the places that holds tutor/, else ProgramFolder, whose missing files the window then reports.
std::string DataFolderFor(const std::string& ProgramFolder,
                          const std::string& InstalledFolder = InstalledDataFolder());

// What the window says when none of the places holds tutor/: it names each folder searched.
std::string NoLessonFolderMessage(const std::string& ProgramFolder,
                                  const std::string& InstalledFolder = InstalledDataFolder());

// DataFolderFor the running program's folder, worked out once.
const std::string& DataFolder();

} // namespace kelvarn
