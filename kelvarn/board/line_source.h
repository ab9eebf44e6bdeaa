// Reads the bytes of a lesson file as text: whole lines, single characters and blank-separated tokens.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvarn {

// A text file held in memory. A Ctrl-Z character ends the text early. CR LF, a lone CR and a lone LF each end
// a line and all read as CR LF, so a file reads the same whichever way its lines were saved.
class TLineSource {
public:
    // The longest text ReadLine returns; the rest of a longer line is skipped.
    static constexpr std::size_t MaxLineLength = 255;

    explicit TLineSource(std::string_view Bytes);

    bool AtEnd() const { return Pos >= Text.size(); }
    // The next character, the CR and LF of a line end included. At the end it answers Ctrl-Z and stays there.
    char ReadChar();
    // The characters up to the next CR (at most 255 of them), then moves past that line end. A read that
    // starts on the LF of a line end therefore takes the LF and runs on into the following line. Empty at the
    // end.
    std::string ReadLine();
    // Moves past the next line end, or to the end of the text.
    void SkipLine();
    // Skips every character up to and including the space (blanks, line ends, control characters), then reads
    // the run of characters above the space that follows. Empty at the end of the text.
    std::string ReadToken();

private:
    std::string Text; // line ends as CR LF, cut at the first Ctrl-Z
    std::size_t Pos = 0;
};

} // namespace kelvarn
