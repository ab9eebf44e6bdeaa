// Path text as install scripts write it: both '/' and '\' separate folders; the file system sees only '/'.
#pragma once

#include <string>
#include <string_view>

namespace install {

inline bool IsPathSeparator(char C) {
    return C == '/' || C == '\\';
}

// Folder followed by Name, with a '/' between them unless Folder already ends in a separator.
std::string JoinPath(std::string_view Folder, std::string_view Name);

// The path with every '\' turned into '/', as the file system needs it.
std::string FileSystemPath(std::string_view Path);

// Index of the last separator in Path, or std::string_view::npos when it has none.
std::size_t LastSeparator(std::string_view Path);

} // namespace install
