// The text file read a piece at a time: line ends made uniform as the bytes go by, so that reading needs to
// know only CR LF.
#include "line_source.h"

#include <utility>

namespace kelvarn {

namespace {
// Turns the pieces a reader callback hands over into characters, tokens and lines. A new piece is
// fetched only when the last one is used up, and an empty piece or a Ctrl-Z ends the text.
// Overlong lines and tokens are cut, but their excess is still consumed, so the next read starts
// after them.
constexpr int CR = '\r';
constexpr int LF = '\n';
constexpr char CtrlZ = '\x1a';

bool IsBlank(int Ch) {
    return Ch <= ' ';
}

bool EndsLineOrText(char Ch) {
    return Ch == '\r' || Ch == '\n' || Ch == CtrlZ;
}
} // namespace

TLineSource::TLineSource(TPieceReader PieceReader) : Reader(std::move(PieceReader)) {}

TLineSource::TLineSource(std::string_view Bytes) : OwnBytes(Bytes) {
    Reader = [this, Given = false]() mutable {
        // The whole text goes out once; the empty view after it is what marks the end.
        const std::string_view All = Given ? std::string_view() : std::string_view(OwnBytes);
        Given = true;
        return All;
    };
}

int TLineSource::PeekByteOfNextPiece() {
    while (!BytesEnded && PiecePos >= Piece.size()) {
        Piece = Reader();
        PiecePos = 0;
        BytesEnded = Piece.empty();
    }
    if (BytesEnded)
        return -1;
    const char Byte = Piece[PiecePos];
    if (Byte == CtrlZ) {
        BytesEnded = true;
        return -1;
    }
    // Unsigned, so that byte 0xFF reads as 255 and not as -1, the end mark.
    return static_cast<unsigned char>(Byte);
}

void TLineSource::TakeLineEnd(int Byte) {
    PendingLf = true;
    // The peek may fetch the next piece, so a CR LF split between two pieces still counts once.
    if (Byte == CR && PeekByte() == LF)
        ++PiecePos; // CR LF: one line end
}

void TLineSource::SkipToLineEnd() {
    while (!PendingLf && PeekByte() >= 0) {
        while (PiecePos < Piece.size() && !EndsLineOrText(Piece[PiecePos]))
            ++PiecePos;
        // Stops on the line end without taking it; otherwise the piece is used up and the loop
        // goes on into the next.
        if (PiecePos < Piece.size())
            return;
    }
}

char TLineSource::ReadChar() {
    const int Ch = Peek();
    if (Ch < 0)
        return CtrlZ;
    Take();
    return static_cast<char>(Ch);
}

std::string TLineSource::ReadLine() {
    std::string Line;
    for (int Ch = Peek(); Ch >= 0 && Ch != CR; Ch = Peek()) {
        if (Line.size() == MaxLineLength) {
            Take();
            SkipToLineEnd();
            continue;
        }
        Line += static_cast<char>(Ch);
        Take();
    }
    SkipLine();
    return Line;
}

void TLineSource::SkipLine() {
    for (int Ch = Peek(); Ch >= 0; Ch = Peek()) {
        Take();
        if (Ch == CR) {
            Take(); // its LF
            return;
        }
        SkipToLineEnd();
    }
}

std::string TLineSource::ReadToken() {
    LastTokenCut = false;
    // The end mark -1 also passes IsBlank, so without the first test this loop would never finish
    // at the end of the text.
    while (Peek() >= 0 && IsBlank(Peek()))
        Take();
    std::string Token;
    for (int Ch = Peek(); Ch >= 0 && !IsBlank(Ch); Ch = Peek()) {
        if (Token.size() < MaxTokenLength)
            Token += static_cast<char>(Ch);
        else
            LastTokenCut = true;
        Take();
    }
    return Token;
}

} // namespace kelvarn
