// Folder search with the wildcards install scripts are written for.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// True when Name matches Pattern: '*' matches any run of characters (also none), '?' any one character,
// letters match without regard to case, and a pattern ending in ".*" also matches a name that has no dot.
// Both are read as text is (UTF-8, else Windows-1252), so a name matches a pattern that reads the same.
bool MatchesWildcard(std::string_view Pattern, std::string_view Name);

// A search path taken apart: the folder, as written and ending in its separator (empty for the current
// folder), and the name pattern after the last separator.
struct TSearchPath {
    std::string Folder;
    std::string NamePattern;
};
TSearchPath SplitSearchPath(std::string_view SearchPath);

// The names of all entries of Folder that match NamePattern, folders and hidden entries included, sorted by
// name; "." and ".." are left out. A folder that does not exist, or names a file, has no entries. When Folder
// exists but cannot be read (no permission, a read error) its entries are unknown: std::nullopt.
std::optional<std::vector<std::string>> FindEntries(const std::string& Folder, std::string_view NamePattern);

} // namespace install
