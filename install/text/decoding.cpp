// Windows-1252 read as UTF-8, and UTF-8 taken apart into its characters.
#include "text/decoding.h"

#include "text/text_length.h"

#include <array>

namespace install {

namespace {

// Windows-1252 characters 0x80 to 0x9F; the five unassigned codes become U+FFFD, as in Kelvarn.
constexpr std::array<char32_t, 32> Cp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Outside 0x80 to 0x9F the byte value is already the code point, as in Latin-1. 0x80 takes index 0
// of the table, U+20AC.
char32_t Cp1252Character(unsigned char Byte) {
    return Byte >= 0x80 && Byte < 0xA0 ? Cp1252High[Byte - 0x80U] : static_cast<char32_t>(Byte);
}

// Writes one to three bytes, so C must be below 0x10000; the table and the Latin-1 bytes stay
// within that. U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

} // namespace

std::string Utf8FromLegacyText(std::string_view Text) {
    if (IsUtf8Text(Text))
        return std::string(Text);
    std::string Out;
    for (const char Byte : Text)
        AppendUtf8(Out, Cp1252Character(static_cast<unsigned char>(Byte)));
    return Out;
}

std::u32string CodePoints(std::string_view Text) {
    std::u32string Characters;
    // A single malformed sequence turns the reading of the whole text to Windows-1252, one
    // character per byte.
    if (!IsUtf8Text(Text)) {
        for (const char Byte : Text)
            Characters += Cp1252Character(static_cast<unsigned char>(Byte));
        return Characters;
    }
    for (std::size_t I = 0; I < Text.size();) {
        // Length is at least 1 here because IsUtf8Text accepted the text, so the loop moves on and
        // the reads below stay inside it.
        const std::size_t Length = Utf8SequenceLength(Text, I);
        const auto Lead = static_cast<unsigned char>(Text[I]);
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3
        // and 4. C3 BC gives 3, then 3 << 6 | 0x3C = 0xFC.
        char32_t C = Length == 1 ? Lead : Lead & (0x7FU >> Length);
        for (std::size_t K = 1; K < Length; ++K)
            C = (C << 6) | (static_cast<unsigned char>(Text[I + K]) & 0x3FU);
        Characters += C;
        I += Length;
    }
    return Characters;
}

} // namespace install
