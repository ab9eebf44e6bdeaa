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

// A '\' typed into a folder name (in the form or with --dir) is a character of that name, not a separator
// as the script's own '\' is. In path text it stands as this Unicode noncharacter (one that Unicode keeps for
// a program's internal use, never part of text from outside), which RealBackslashes turns back into '\'.
inline constexpr std::string_view TypedBackslash = "\xEF\xB7\x90"; // U+FDD0

// Path text of a folder as the user typed it: each '\' a character of a name (TypedBackslash).
std::string TypedPathText(std::string_view Typed);
// Text with each TypedBackslash back as the '\' the user typed: for the file system, a program's arguments
// and what the user reads.
std::string RealBackslashes(std::string_view Text);

// The path with every '\' separator turned into '/' and every typed '\' kept, as the file system needs it.
std::string FileSystemPath(std::string_view Path);

// Index of the last separator in Path, or std::string_view::npos when it has none.
std::size_t LastSeparator(std::string_view Path);

// The folder of a file-system path (only '/' separates): "." for a bare name, "/" for a name in the root.
std::string FolderOf(std::string_view Path);
// The last part of a file-system path, after its last '/'.
std::string_view NameOf(std::string_view Path);

} // namespace install
