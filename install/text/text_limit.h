// The 255-character limit of the installer's strings: the cut, and the error where a cut would change what a
// statement or a command acts on.
#pragma once

#include "text/text_length.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace install {

// Every string of the script machinery (operands, variable names and values), every path and every
// program-group command text holds at most this many characters.
inline constexpr std::size_t MaxStringLength = 255;

// Text cut at MaxStringLength characters.
inline std::string CutText(std::string_view Text) {
    return std::string(Text.substr(0, PrefixBytes(Text, MaxStringLength)));
}

// Appends Piece to Text, cutting the result at MaxStringLength characters.
inline void AppendCut(std::string& Text, std::string_view Piece) {
    Text.append(Piece);
    Text.resize(PrefixBytes(Text, MaxStringLength));
}

// A text that the 255-character limit would cut where the cut would change what is acted on.
class ETextTooLong : public std::runtime_error {
public:
    explicit ETextTooLong(std::string_view Text)
        : std::runtime_error("The text \"" + std::string(Text) + "\" is longer than 255 characters") {}
};

// Throws ETextTooLong when Text is longer than MaxStringLength characters.
inline void RequireUncut(std::string_view Text) {
    if (TextLength(Text) > MaxStringLength)
        throw ETextTooLong(Text);
}

} // namespace install
