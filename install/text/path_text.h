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

// The folder of a file-system path (only '/' separates): "." for a bare name, "/" for a name in the root.
std::string FolderOf(std::string_view Path);
// The last part of a file-system path, after its last '/'.
std::string_view NameOf(std::string_view Path);

} // namespace install
