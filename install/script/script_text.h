// The script's strings and errors: the 255-character limit and the two errors a script can raise.
#pragma once

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace install {

// Every string of the script machinery (operands, variable names and values) holds at most this many
// characters.
inline constexpr std::size_t MaxStringLength = 255;

// The length of a UTF-8 sequence that starts at Text[I] and is well-formed, or 0.
inline std::size_t Utf8SequenceLength(std::string_view Text, std::size_t I) {
    const auto Lead = static_cast<unsigned char>(Text[I]);
    std::size_t Length = 0;
    unsigned char Min = 0x80, Max = 0xBF; // the range of the second byte
    if (Lead < 0x80)
        return 1;
    if (Lead >= 0xC2 && Lead <= 0xDF)
        Length = 2;
    else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        Min = Lead == 0xE0 ? 0xA0 : 0x80;
        Max = Lead == 0xED ? 0x9F : 0xBF;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        Min = Lead == 0xF0 ? 0x90 : 0x80;
        Max = Lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    if (Text.size() - I < Length)
        return 0;
    for (std::size_t K = 1; K < Length; ++K) {
        const auto Next = static_cast<unsigned char>(Text[I + K]);
        if (Next < (K == 1 ? Min : 0x80) || Next > (K == 1 ? Max : 0xBF))
            return 0;
    }
    return Length;
}

// True when Text is well-formed UTF-8.
inline bool IsUtf8Text(std::string_view Text) {
    for (std::size_t I = 0; I < Text.size();) {
        const std::size_t Length = Utf8SequenceLength(Text, I);
        if (Length == 0)
            return false;
        I += Length;
    }
    return true;
}

// The byte length of Text's first Count characters. A text that is valid UTF-8 counts its characters (a name
// of 200 accented letters is 200 characters long); any other text counts its bytes.
inline std::size_t PrefixBytes(std::string_view Text, std::size_t Count) {
    if (!IsUtf8Text(Text))
        return std::min(Text.size(), Count);
    std::size_t Bytes = 0;
    for (std::size_t Chars = 0; Chars < Count && Bytes < Text.size(); ++Chars)
        Bytes += Utf8SequenceLength(Text, Bytes);
    return Bytes;
}

// The number of characters of Text, counted as PrefixBytes counts them.
inline std::size_t TextLength(std::string_view Text) {
    if (!IsUtf8Text(Text))
        return Text.size();
    std::size_t Chars = 0;
    for (std::size_t I = 0; I < Text.size(); ++Chars)
        I += Utf8SequenceLength(Text, I);
    return Chars;
}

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
