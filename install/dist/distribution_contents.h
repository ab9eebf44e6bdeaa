// The list of a distribution's files, ".contents": each file's size and SHA-256 as the distribution was made,
// so that a copy or download that lost or changed a file is refused before anything is installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// The list's name in the distribution folder.
inline constexpr std::string_view ContentsFileName = ".contents";
// A longer list is no list of a distribution: it is not read into memory.
inline constexpr std::size_t MaxContentsBytes = 16 << 20;

// One file of the list.
struct TContentsEntry {
    std::uint64_t Size = 0;
    std::string Sha256; // 64 lower-case hex digits
    std::string Path;   // relative to the distribution folder, parts separated by '/'
    bool operator==(const TContentsEntry&) const = default;
};

// True for a path that the list can hold and that stays inside the folder: relative, its parts neither empty
// nor "." nor "..", and free of control characters (a line end would end the record).
bool IsContentsPath(std::string_view Path);

// The list as text: a comment line, then one line per entry, "SIZE SHA256 PATH".
std::string ContentsText(const std::vector<TContentsEntry>& Entries);

// Reads the list's text. Lines starting with '#' are comments. Throws std::invalid_argument, naming the line
// and what is wrong with it, for a line that is not a record, a path that IsContentsPath refuses, or a path
// listed twice.
std::vector<TContentsEntry> ParseContents(std::string_view Text);

} // namespace install
