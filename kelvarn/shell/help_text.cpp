// Lesson text: decoding and line splitting.
#include "shell/help_text.h"

#include <QStringDecoder>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kelvarn {

namespace {
constexpr char CtrlZ = 26;

// Windows-1252 codes 0x80..0x9F; the rest of the code page equals Latin-1. The five codes the code page
// leaves unassigned show as U+FFFD, the replacement character; the installer reads old text the same way.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

QString DecodeCp1252(std::string_view Bytes) {
    QString Text;
    Text.reserve(static_cast<qsizetype>(Bytes.size()));
    for (const char Ch : Bytes) {
        const auto Code = static_cast<unsigned char>(Ch);
        Text.append(Code >= 0x80 && Code < 0xA0 ? QChar(Cp1252High[Code - 0x80u]) : QChar(Code));
    }
    return Text;
}

bool DecodeUtf8(std::string_view Bytes, QString& Text) {
    QStringDecoder Decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    Text = Decoder.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    return !Decoder.hasError();
}

// The first Count characters of Line (a surrogate pair counts as one character).
QString FirstCharacters(const QString& Line, int Count) {
    qsizetype End = 0;
    for (int Taken = 0; Taken < Count && End < Line.size(); ++Taken)
        End += Line.at(End).isHighSurrogate() && End + 1 < Line.size() ? 2 : 1;
    return Line.left(End);
}

// The lines of Text; a line end at the very end of the text starts no further line.
QStringList SplitLines(const QString& Text) {
    QStringList Lines;
    qsizetype Start = 0;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (Text[I] != u'\r' && Text[I] != u'\n')
            continue;
        Lines.append(Text.mid(Start, I - Start));
        if (Text[I] == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n')
            ++I;
        Start = I + 1;
    }
    if (Start < Text.size())
        Lines.append(Text.mid(Start));
    return Lines;
}
} // namespace

QString DecodeText(std::string_view Bytes) {
    QString Text;
    if (DecodeUtf8(Bytes, Text))
        return Text;
    return DecodeCp1252(Bytes);
}

QStringList SplitHelpText(std::string_view Bytes) {
    // Line ends and Ctrl-Z are single bytes in both encodings, so the whole text is decoded first.
    QStringList Lines = SplitLines(DecodeText(Bytes.substr(0, Bytes.find(CtrlZ))));
    for (QString& Line : Lines)
        Line = FirstCharacters(Line, MaxHelpLineLength);
    return Lines;
}

std::string ReadFileBytes(const std::string& FileName) {
    std::error_code Ignored;
    std::ifstream File;
    // A folder opens as a stream on this system but holds no text: it counts as a file that cannot be opened.
    if (!std::filesystem::is_directory(FileName, Ignored))
        File.open(FileName, std::ios::binary);
    if (!File.is_open())
        throw EInOutError("Cannot open file " + FileName);
    std::string Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    if (File.bad())
        throw EInOutError("Cannot open file " + FileName);
    return Bytes;
}

} // namespace kelvarn
