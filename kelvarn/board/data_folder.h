// Where Kelvarn finds its lessons and sounds: beside the program, or in an installed system's share folder.
#pragma once

#include <string>

namespace kelvarn {

// The folder, ending in '/', that holds tutor/ and sound/ for a program lying in ProgramFolder (ending in
// '/'): ProgramFolder itself when it has tutor/ (a copied or installer-made folder), else ProgramFolder's
// ../share/kelvarn/ when that has tutor/ (a system install under any prefix), else InstalledFolder (ending in
// '/') when that has tutor/ (the install prefix's, for a program whose own path is unknown), else
// ProgramFolder, whose missing files the window then reports.
std::string DataFolderFor(const std::string& ProgramFolder, const std::string& InstalledFolder);

// DataFolderFor the running program's folder and the data folder of the install prefix it was built for,
// worked out once.
const std::string& DataFolder();

} // namespace kelvarn
