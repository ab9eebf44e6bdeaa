// Where Kelvarn finds its lessons and sounds.
#include "board/data_folder.h"

#include "board/board_file.h"

#include <filesystem>
#include <system_error>

namespace kelvarn {

namespace {

bool HasLessons(const std::filesystem::path& Folder) {
    std::error_code Ignored;
    return std::filesystem::is_directory(Folder / "tutor", Ignored);
}

} // namespace

std::string DataFolderFor(const std::string& ProgramFolder, const std::string& InstalledFolder) {
    if (HasLessons(ProgramFolder))
        return ProgramFolder;
    // The program folder comes from the kernel's resolved path, so ".." can be taken away by text.
    const std::filesystem::path Shared =
        (std::filesystem::path(ProgramFolder) / "../share/kelvarn/").lexically_normal();
    if (HasLessons(Shared))
        return Shared.string();
    if (HasLessons(InstalledFolder))
        return InstalledFolder;
    return ProgramFolder;
}

const std::string& DataFolder() {
    static const std::string Folder = DataFolderFor(ProgramDir(), KELVARN_INSTALLED_DATA_FOLDER);
    return Folder;
}

} // namespace kelvarn
