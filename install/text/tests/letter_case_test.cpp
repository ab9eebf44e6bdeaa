// Names compared without regard to case: ASCII letters fold, every other byte must match exactly.
#include "text/letter_case.h"

#include <gtest/gtest.h>
#include <string_view>

namespace install {

namespace {

struct TLettersCase {
    std::string_view A;
    std::string_view B;
    bool Same;
};

constexpr TLettersCase LettersCases[] = {
    {"", "", true},
    {"progman", "PROGMAN", true},
    {"Groups", "gROUPS", true},
    {"Manifest", "manifest", true},
    {"AddItem", "additem", true},
    {"progman", "progma", false}, // a prefix is not the name
    {"progma", "progman", false},
    {"item1", "ITEM1", true}, // digits match themselves
    {"a_b", "A_B", true},
    {"[", "{", false}, // 0x5B and 0x7B differ by the case bit but are no letters
    {"@", "`", false},
    {"caf\xc9", "caf\xe9", false},         // bytes above ASCII are never folded
    {"caf\xc3\x89", "caf\xc3\xa9", false}, // nor are UTF-8 letters
};

TEST(LetterCase, SameLettersFoldsOnlyAsciiLetters) {
    for (const TLettersCase& Case : LettersCases) {
        EXPECT_EQ(SameLetters(Case.A, Case.B), Case.Same) << Case.A << " / " << Case.B;
        EXPECT_EQ(SameLetters(Case.B, Case.A), Case.Same) << Case.B << " / " << Case.A;
    }
}

TEST(LetterCase, LowerAsciiChangesOnlyCapitals) {
    for (int Code = 0; Code < 256; ++Code) {
        const char C = static_cast<char>(Code);
        const char Want = Code >= 'A' && Code <= 'Z' ? static_cast<char>(Code + ('a' - 'A')) : C;
        EXPECT_EQ(LowerAscii(C), Want) << Code;
    }
}

} // namespace

} // namespace install
