// Reads the bytes of a lesson file as text, a piece at a time: whole lines, single characters and
// blank-separated tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kelvarn {

// The most bytes read of a lesson file (board or text); what follows is ignored, as after a Ctrl-Z. A file
// that grows while it is read thus ends as well.
inline constexpr std::uint64_t MaxLessonFileBytes = std::uint64_t{4} << 30;

// A text read from pieces of bytes, never held whole: memory stays the same whatever the length of the text
// or of one of its lines. A Ctrl-Z character ends the text early. CR LF, a lone CR and a lone LF each end a
// line and all read as CR LF, so a file reads the same whichever way its lines were saved.
class TLineSource {
public:
    // The longest text ReadLine returns; the rest of a longer line is skipped.
    static constexpr std::size_t MaxLineLength = 255;
    // The longest text ReadToken returns; the rest of a longer token is skipped and TokenCut() tells.
    static constexpr std::size_t MaxTokenLength = 255;

    // The next piece of the bytes, empty at their end. The view stays valid until the next call.
    using TPieceReader = std::function<std::string_view()>;

    explicit TLineSource(TPieceReader Reader);
    // Over bytes in memory; the source keeps its own copy.
    explicit TLineSource(std::string_view Bytes);
    TLineSource(const TLineSource&) = delete;
    TLineSource& operator=(const TLineSource&) = delete;

    bool AtEnd() { return Peek() < 0; }
    // The next character, the CR and LF of a line end included. At the end it answers Ctrl-Z and stays there.
    char ReadChar();
    // The characters up to the next CR (at most 255 of them), then moves past that line end. A read that
    // starts on the LF of a line end therefore takes the LF and runs on into the following line. Empty at the
    // end.
    std::string ReadLine();
    // Moves past the next line end, or to the end of the text.
    void SkipLine();
    // Skips every character up to and including the space (blanks, line ends, control characters), then reads
    // the run of characters above the space that follows (at most 255 of them). Empty at the end of the text.
    std::string ReadToken();
    // True when the last token read was longer than MaxTokenLength.
    bool TokenCut() const { return LastTokenCut; }

private:
    // The next character of the text with its line ends as CR LF, or -1 at its end. Inline, with Take and
    // PeekByte: they run once for every byte of a file.
    int Peek() {
        if (PendingLf)
            return '\n';
        const int Byte = PeekByte();
        return Byte == '\n' ? '\r' : Byte; // a lone LF reads as CR LF too
    }
    // Moves past that character.
    void Take() {
        if (PendingLf) {
            PendingLf = false;
            return;
        }
        const int Byte = PeekByte();
        if (Byte < 0)
            return;
        ++PiecePos;
        if (Byte == '\r' || Byte == '\n')
            TakeLineEnd(Byte);
    }
    // The next byte as read, or -1 at the end of the bytes or at a Ctrl-Z.
    int PeekByte() {
        if (PiecePos < Piece.size() && Piece[PiecePos] != '\x1a')
            return static_cast<unsigned char>(Piece[PiecePos]);
        return PeekByteOfNextPiece();
    }
    int PeekByteOfNextPiece();
    // After the CR or LF byte Byte: its LF comes next, and the LF byte of a CR LF is taken.
    void TakeLineEnd(int Byte);
    // Moves over the bytes up to the next CR, LF or Ctrl-Z, a whole piece at a time.
    void SkipToLineEnd();

    std::string OwnBytes; // the bytes given in memory, if any
    TPieceReader Reader;
    std::string_view Piece;
    std::size_t PiecePos = 0;
    bool BytesEnded = false; // the reader ran out, or a Ctrl-Z came
    bool PendingLf = false;  // a line end was read: its LF comes next
    bool LastTokenCut = false;
};

} // namespace kelvarn
