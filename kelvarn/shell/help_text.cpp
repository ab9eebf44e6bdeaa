// Lesson text: decoding and line splitting.
#include "shell/help_text.h"

#include "board/file_pieces.h"

#include <QStringDecoder>
#include <array>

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
// Each line keeps the bytes of its first 255 characters, whichever the encoding turns out to be: at most
// four bytes a character, and the three of a byte-order mark before the first line, which UTF-8 decoding
// drops.
constexpr std::size_t MaxKeptLineBytes = 4 * MaxHelpLineLength + 3;

// The length of Bytes without an unfinished UTF-8 sequence at its end, where a line was cut.
std::size_t WithoutCutSequence(std::string_view Bytes) {
    for (std::size_t Back = 1; Back <= 3 && Back <= Bytes.size(); ++Back) {
        const auto Byte = static_cast<unsigned char>(Bytes[Bytes.size() - Back]);
        if (Byte < 0x80)
            break; // a plain character: nothing unfinished
        if (Byte >= 0xC0) {
            const std::size_t Needed = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : 2;
            return Needed > Back ? Bytes.size() - Back : Bytes.size();
        }
    }
    return Bytes.size();
}

// Gathers a lesson text from pieces of bytes: the lines up to the first Ctrl-Z or the 32,767th line end, each
// cut to the bytes that can be shown, with every byte checked for UTF-8 on the way.
class THelpTextReader {
public:
    // Takes the next piece. False once the text has ended: later bytes are not part of it.
    bool Feed(std::string_view Piece) {
        std::size_t Used = 0;
        while (Used < Piece.size() && !Ended)
            TakeByte(Piece[Used++]);
        CheckUtf8(Piece.substr(0, Ended && !Stopped ? Used - 1 : Used));
        return !Ended;
    }

    // The lines, once every piece has been fed.
    QStringList Lines() {
        const bool Unterminated = LineBytes > 0;
        if (Unterminated)
            EndLine(); // the last line, without a line end
        // A sequence still open at the end of the text is not UTF-8; an ASCII byte after it shows that.
        if (!Stopped)
            CheckUtf8("\n");
        QString Text;
        if (!Utf8Valid || !DecodeUtf8(Kept, Text))
            Text = DecodeCp1252(Kept);
        QStringList Lines = SplitKeptLines(Text);
        // A last line without a line end is a line when it holds a character: a text of nothing but a
        // byte-order mark has none.
        if (Unterminated && Lines.back().isEmpty())
            Lines.removeLast();
        return Lines;
    }

private:
    void TakeByte(char Byte) {
        if (Byte == CtrlZ) {
            Ended = true; // Feed leaves the Ctrl-Z out of the UTF-8 check
            return;
        }
        if (AfterCr && Byte == '\n') { // the LF of CR LF
            AfterCr = false;
            return;
        }
        AfterCr = Byte == '\r';
        if (Byte == '\r' || Byte == '\n') {
            EndLine();
            Ended = Stopped = LineCount == MaxHelpLines;
            return;
        }
        if (LineBytes < MaxKeptLineBytes)
            Kept += Byte;
        ++LineBytes;
    }

    void EndLine() {
        if (LineBytes > MaxKeptLineBytes) {
            const std::string_view Line = std::string_view(Kept).substr(Kept.size() - MaxKeptLineBytes);
            Kept.resize(Kept.size() - MaxKeptLineBytes + WithoutCutSequence(Line));
        }
        Kept += '\n';
        LineBytes = 0;
        ++LineCount;
    }

    void CheckUtf8(std::string_view Bytes) {
        if (!Utf8Valid || Bytes.empty())
            return;
        // The decoding runs when its result is taken; the text itself is not needed.
        const QString Decoded =
            Utf8Check.decode(QByteArrayView(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
        Utf8Valid = !Utf8Check.hasError();
    }

    // The kept lines, each followed by one LF, decoded: cut to their first 255 characters.
    static QStringList SplitKeptLines(const QString& Text) {
        QStringList Lines = SplitLines(Text);
        for (QString& Line : Lines)
            Line = FirstCharacters(Line, MaxHelpLineLength);
        return Lines;
    }

    std::string Kept;          // the kept bytes of every line so far, each line followed by one LF
    std::size_t LineBytes = 0; // bytes of the current line, kept or not
    int LineCount = 0;         // lines ended so far
    bool AfterCr = false;      // the last byte was a CR
    bool Ended = false;        // a Ctrl-Z or the last line kept ended the text
    bool Stopped = false;      // ... and it was the last line kept
    bool Utf8Valid = true;
    QStringDecoder Utf8Check{QStringConverter::Utf8}; // keeps a sequence cut between pieces
};

[[noreturn]] void ThrowCannotOpen(const std::string& FileName) {
    throw EInOutError("Cannot open file " + FileName);
}
} // namespace

QString DecodeText(std::string_view Bytes) {
    QString Text;
    if (DecodeUtf8(Bytes, Text))
        return Text;
    return DecodeCp1252(Bytes);
}

QStringList SplitHelpText(std::string_view Bytes) {
    // Line ends and Ctrl-Z are single bytes in both encodings, so lines are split before decoding.
    THelpTextReader Reader;
    Reader.Feed(Bytes);
    return Reader.Lines();
}

QStringList ReadHelpText(const std::string& FileName) {
    TFilePieces File(FileName);
    if (!File.IsOpen())
        ThrowCannotOpen(FileName);
    THelpTextReader Reader;
    for (std::string_view Piece = File.Next(); !Piece.empty() && Reader.Feed(Piece); Piece = File.Next()) {
    }
    if (File.ReadFailed())
        ThrowCannotOpen(FileName);
    return Reader.Lines();
}

} // namespace kelvarn
