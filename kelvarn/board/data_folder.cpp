// Where Kelvarn finds its lessons and sounds.
#include "board/data_folder.h"

#include "board/board_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace kelvarn {

// Picks the folder holding the lessons by trying a short list of places in order and taking the
// first with a tutor directory in it. The search and the failure message build that list through
// the same function, so the message names just the places tried. The running program's answer is
// kept in a static, so a folder added later goes unnoticed until a restart.
const std::string& InstalledDataFolder() {
    static const std::string Folder = KELVARN_INSTALLED_DATA_FOLDER;
    return Folder;
}

std::vector<std::string> DataFolderPlaces(const std::string& ProgramFolder,
                                          const std::string& InstalledFolder) {
    // The program folder comes from the kernel's resolved path, so ".." can be taken away by text.
    const std::filesystem::path Shared =
        (std::filesystem::path(ProgramFolder) / "../share/kelvarn/").lexically_normal();
    // For /usr/bin/ the second place is /usr/share/kelvarn/. Normalising keeps the final slash,
    // without which the string comparison below would miss a duplicate.
    std::vector<std::string> Places = {ProgramFolder, Shared.string()};
    if (std::find(Places.begin(), Places.end(), InstalledFolder) == Places.end())
        Places.push_back(InstalledFolder);
    return Places;
}

bool HasLessonFolder(const std::string& Folder) {
    // With an error code passed, a missing or unreadable folder gives false instead of an
    // exception.
    std::error_code Ignored;
    return std::filesystem::is_directory(std::filesystem::path(Folder) / "tutor", Ignored);
}

std::string DataFolderFor(const std::string& ProgramFolder, const std::string& InstalledFolder) {
    for (const std::string& Place : DataFolderPlaces(ProgramFolder, InstalledFolder))
        if (HasLessonFolder(Place))
            return Place;
    return ProgramFolder;
}

std::string NoLessonFolderMessage(const std::string& ProgramFolder, const std::string& InstalledFolder) {
    std::string Message = "No lessons found: there is no folder tutor in";
    for (const std::string& Place : DataFolderPlaces(ProgramFolder, InstalledFolder))
        Message += "\n" + Place;
    return Message;
}

const std::string& DataFolder() {
    static const std::string Folder = DataFolderFor(ProgramDir());
    return Folder;
}

} // namespace kelvarn
