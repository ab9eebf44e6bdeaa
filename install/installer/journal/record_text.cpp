// Escaping and taking apart the lines of the installer's record files.
#include "installer/journal/record_text.h"

#include "text/text_length.h"

#include <cstdio>

namespace install {

namespace {

// Takes either case, so "C3" and "c3" read the same; AppendHex writes lower case. Any other
// character gives -1, which UnescapedText turns into a refusal.
int HexDigit(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

// Byte is unsigned so that %02x sees 0 to 255 and prints two digits; a negative char would be
// widened and print as ffffffff.
void AppendHex(std::string& Out, unsigned char Byte) {
    char Hex[8];
    std::snprintf(Hex, sizeof Hex, "\\x%02x", Byte);
    Out += Hex;
}

} // namespace

std::string EscapedText(std::string_view Text) {
    std::string Out;
    std::size_t I = 0;
    while (I < Text.size()) {
        // A valid UTF-8 sequence is taken as it is, except for '\' and control characters.
        const std::size_t Length = Utf8SequenceLength(Text, I);
        const auto Lead = static_cast<unsigned char>(Text[I]);
        // No sequence starts here, so one byte is escaped and the scan resumes at the very next,
        // which may begin a valid one.
        if (Length == 0) {
            AppendHex(Out, Lead);
            ++I;
            continue;
        }
        if (Lead == '\\')
            Out += "\\\\";
        else if (Lead == '\n')
            Out += "\\n";
        else if (Lead == '\r')
            Out += "\\r";
        else if (Lead < 0x20 || Lead == 0x7F)
            AppendHex(Out, Lead);
        else
            Out.append(Text.substr(I, Length));
        I += Length;
    }
    return Out;
}

std::optional<std::string> UnescapedText(std::string_view Text) {
    std::string Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '\\') {
            Out += Text[I];
            continue;
        }
        // A lone backslash at the end of the text has nothing to escape and is refused.
        if (++I == Text.size())
            return std::nullopt;
        switch (Text[I]) {
        case '\\':
            Out += '\\';
            break;
        case 'n':
            Out += '\n';
            break;
        case 'r':
            Out += '\r';
            break;
        case 'x': {
            if (I + 2 >= Text.size())
                return std::nullopt;
            const int High = HexDigit(Text[I + 1]);
            const int Low = HexDigit(Text[I + 2]);
            if (High < 0 || Low < 0)
                return std::nullopt;
            Out += static_cast<char>(High * 16 + Low);
            I += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return Out;
}

// The key, fields and rest are views into Line, so its text must outlive the record.
std::optional<TRecordLine> SplitRecord(std::string_view Line, std::size_t Count) {
    TRecordLine Record;
    const std::size_t Blank = Line.find(' ');
    Record.Key = Line.substr(0, Blank);
    // Without a blank the whole line is the key. The test is needed because npos + 1 wraps to 0
    // and would make the whole line the rest too.
    std::string_view Rest = Blank == std::string_view::npos ? std::string_view() : Line.substr(Blank + 1);
    for (std::size_t I = 0; I < Count; ++I) {
        const std::size_t Next = Rest.find(' ');
        // Each field must be followed by a blank, even the last, though the rest after it may be
        // empty. Later blanks stay in the rest, so a path may hold them.
        if (Next == std::string_view::npos)
            return std::nullopt;
        Record.Fields.push_back(Rest.substr(0, Next));
        Rest.remove_prefix(Next + 1);
    }
    Record.Rest = Rest;
    return Record;
}

} // namespace install
