// Names compared without regard to case, as install scripts and program-group commands are written.
#pragma once

#include <algorithm>
#include <string_view>

namespace install {

// C with an ASCII capital made small; every other byte stays, whatever the locale.
constexpr char LowerAscii(char C) {
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

// True when A and B are one character, ASCII letters matching without regard to case.
constexpr bool SameLetter(char A, char B) {
    return LowerAscii(A) == LowerAscii(B);
}

// True when A and B hold the same characters, ASCII letters matching without regard to case.
constexpr bool SameLetters(std::string_view A, std::string_view B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), SameLetter);
}

} // namespace install
