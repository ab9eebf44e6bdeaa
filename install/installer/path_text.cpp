// Joining and converting the path text of install scripts.
#include "installer/path_text.h"

#include <algorithm>

namespace install {

std::string JoinPath(std::string_view Folder, std::string_view Name) {
    std::string Path(Folder);
    // An empty Folder gets the '/' too, so "" and "a" give "/a", a path from the root. Separators
    // at the start of Name are kept as they are.
    if (Path.empty() || !IsPathSeparator(Path.back())) {
        Path += '/';
    }
    Path += Name;
    return Path;
}

std::string FileSystemPath(std::string_view Path) {
    std::string Result(Path);
    std::replace(Result.begin(), Result.end(), '\\', '/');
    return Result;
}

std::size_t LastSeparator(std::string_view Path) {
    return Path.find_last_of("/\\");
}

} // namespace install
