// The distribution's list of files: its text.
#include "dist/distribution_contents.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>

namespace install {

namespace {

constexpr std::size_t DigestLength = 64;

// Upper-case digits are refused because CheckFile compares digests as strings, where "BA" and "ba"
// would differ.
bool IsHexDigest(std::string_view Text) {
    return Text.size() == DigestLength && std::all_of(Text.begin(), Text.end(), [](char C) {
               return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f');
           });
}

} // namespace

bool IsContentsPath(std::string_view Path) {
    if (Path.empty() || Path.front() == '/')
        return false;
    // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there,
    // and so below 0x20, and the name would be refused.
    if (std::any_of(Path.begin(), Path.end(), [](char C) {
            const auto U = static_cast<unsigned char>(C);
            return U < 0x20 || U == 0x7F;
        }))
        return false;
    // The bound is <= so that a trailing '/' is noticed. In "tutor/" the first part ends at 5,
    // Start becomes 6, the size, and the empty part found there refuses the path.
    for (std::size_t Start = 0; Start <= Path.size();) {
        const std::size_t End = std::min(Path.find('/', Start), Path.size());
        const std::string_view Part = Path.substr(Start, End - Start);
        if (Part.empty() || Part == "." || Part == "..")
            return false;
        Start = End + 1;
    }
    return true;
}

std::string ContentsText(const std::vector<TContentsEntry>& Entries) {
    std::string Text =
        "# The files of this distribution as it was made: size, SHA-256, path (see the README)\n";
    // The path comes last, so it may hold blanks without quoting. Nothing is checked here: an
    // entry reads back only if its fields are ones that ParseContents accepts.
    for (const TContentsEntry& Entry : Entries)
        Text += std::to_string(Entry.Size) + ' ' + Entry.Sha256 + ' ' + Entry.Path + '\n';
    return Text;
}

std::vector<TContentsEntry> ParseContents(std::string_view Text) {
    std::vector<TContentsEntry> Entries;
    std::set<std::string, std::less<>> Seen;
    std::size_t LineNumber = 0;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        const std::string_view Line = Text.substr(0, End);
        // A last line without a line end is still taken as a line.
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
        // Comment lines count too, so the number in an error is the one an editor shows.
        ++LineNumber;
        if (Line.starts_with('#'))
            continue;
        const auto Refuse = [&](const char* Why) {
            throw std::invalid_argument("line " + std::to_string(LineNumber) + ": " + Why);
        };
        TContentsEntry Entry;
        const std::size_t SizeEnd = Line.find(' ');
        // from_chars into an unsigned number takes no sign or leading blank and reports overflow.
        // Next must also stop exactly at the first blank, which refuses "3x ".
        const auto [Next, Error] = std::from_chars(Line.data(), Line.data() + Line.size(), Entry.Size);
        if (SizeEnd == 0 || SizeEnd == std::string_view::npos || Error != std::errc() ||
            Next != Line.data() + SizeEnd)
            Refuse("no size");
        // In "3 ", 64 digits and " a", SizeEnd is 1: the digest fills positions 2 to 65, the blank
        // is at 66 and the path starts at 67. The length is tested before position 66 is read.
        const std::string_view Digest = Line.substr(SizeEnd + 1, DigestLength);
        if (!IsHexDigest(Digest) || Line.size() < SizeEnd + 1 + DigestLength + 1 ||
            Line[SizeEnd + 1 + DigestLength] != ' ')
            Refuse("no SHA-256");
        Entry.Sha256 = std::string(Digest);
        Entry.Path = std::string(Line.substr(SizeEnd + 1 + DigestLength + 1));
        if (!IsContentsPath(Entry.Path))
            Refuse("a path that does not name a file inside the folder");
        if (!Seen.insert(Entry.Path).second)
            Refuse("a path listed twice");
        Entries.push_back(std::move(Entry));
    }
    return Entries;
}

} // namespace install
