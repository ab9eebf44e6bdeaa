// The script's strings and errors: the 255-character limit and the two errors a script can raise.
#pragma once

#include "text/text_length.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace install {

// Every string of the script machinery (operands, variable names and values) holds at most this many
// characters.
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

// A text that the 255-character limit would cut where the cut would change what a statement acts on.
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

// A run of digits in the script whose value does not fit a 32-bit signed integer.
class EScriptConvertError : public std::runtime_error {
public:
    explicit EScriptConvertError(std::string_view Digits)
        : std::runtime_error("'" + std::string(Digits) + "' is not a valid integer value") {}
};

// Reading the open script failed. An install that went on as if the script had ended would report success for
// a partial install, so this is an error.
class EScriptReadError : public std::runtime_error {
public:
    explicit EScriptReadError(std::string_view Path)
        : std::runtime_error("Error reading script file \"" + std::string(Path) + "\"") {}
};

} // namespace install
