// The text of the installer's record files (the install log and the journal): one record per line, "key
// fields... path", the path last and escaped so that any path fits on one line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// Text with '\', line ends, other control characters and bytes that are not UTF-8 written as \\, \n, \r and
// \xHH: one line, free of TABs, that reads back as it was.
std::string EscapedText(std::string_view Text);
// The inverse of EscapedText; nothing for an escape it does not know.
std::optional<std::string> UnescapedText(std::string_view Text);

// A record line taken apart: its key, Count blank-separated fields after it, and the rest of the line (the
// escaped path, or what else stands last). Nothing when the line has fewer fields.
struct TRecordLine {
    std::string_view Key;
    std::vector<std::string_view> Fields;
    std::string_view Rest;
};
std::optional<TRecordLine> SplitRecord(std::string_view Line, std::size_t Count);

} // namespace install
