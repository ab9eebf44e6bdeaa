// The length of a text as the 255-character limits count it: characters of UTF-8 text, bytes of any other.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace install {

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
// True when Text holds a control character (below 0x20, or DEL); a TAB counts only when TabAllowed is false.
inline bool HoldsControlCharacter(std::string_view Text, bool TabAllowed = false) {
    for (const char C : Text) {
        const auto U = static_cast<unsigned char>(C);
        if ((U < 0x20 && !(TabAllowed && C == '\t')) || U == 0x7F)
            return true;
    }
    return false;
}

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

} // namespace install
