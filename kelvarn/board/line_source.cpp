// The in-memory text file: line ends made uniform up front, so that reading needs to know only CR LF.
#include "line_source.h"

#include <algorithm>

namespace kelvarn {

namespace {
constexpr char CR = '\r';
constexpr char LF = '\n';
constexpr char CtrlZ = '\x1a';

bool IsBlank(char Ch) {
    return static_cast<unsigned char>(Ch) <= static_cast<unsigned char>(' ');
}

// The bytes up to the first Ctrl-Z, with every CR LF, lone CR and lone LF written as CR LF.
std::string UniformText(std::string_view Bytes) {
    const std::size_t End = Bytes.find(CtrlZ);
    if (End != std::string_view::npos)
        Bytes = Bytes.substr(0, End);
    std::string Text;
    Text.reserve(Bytes.size() + Bytes.size() / 16);
    for (std::size_t I = 0; I < Bytes.size(); ++I) {
        const char Ch = Bytes[I];
        if (Ch == CR || Ch == LF) {
            Text += "\r\n";
            if (Ch == CR && I + 1 < Bytes.size() && Bytes[I + 1] == LF)
                ++I;
        } else {
            Text += Ch;
        }
    }
    return Text;
}
} // namespace

TLineSource::TLineSource(std::string_view Bytes) : Text(UniformText(Bytes)) {}

char TLineSource::ReadChar() {
    return AtEnd() ? CtrlZ : Text[Pos++];
}

std::string TLineSource::ReadLine() {
    std::size_t End = Text.find(CR, Pos);
    if (End == std::string::npos)
        End = Text.size();
    std::string Line = Text.substr(Pos, std::min(End - Pos, MaxLineLength));
    Pos = End;
    SkipLine();
    return Line;
}

void TLineSource::SkipLine() {
    const std::size_t End = Text.find(CR, Pos);
    if (End == std::string::npos) {
        Pos = Text.size();
        return;
    }
    Pos = End + 1;
    if (Pos < Text.size() && Text[Pos] == LF)
        ++Pos;
}

std::string TLineSource::ReadToken() {
    while (!AtEnd() && IsBlank(Text[Pos]))
        ++Pos;
    const std::size_t Start = Pos;
    while (!AtEnd() && !IsBlank(Text[Pos]))
        ++Pos;
    return Text.substr(Start, Pos - Start);
}

} // namespace kelvarn
