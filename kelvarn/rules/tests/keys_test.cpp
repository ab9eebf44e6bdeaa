// The key table shared by the window and the replay tool.
#include "rules/game_rules.h"

#include <gtest/gtest.h>

namespace kelvarn {

namespace {

// Checks the key lookups that report success as a bool and write the step through two reference
// arguments. Characters and arrow codes go through separate functions, so a character such as 'h'
// must fail as an arrow code.
struct TKeyCase {
    char Key;
    int DX;
    int DY;
};

TEST(KeyTable, CharacterKeys) {
    const TKeyCase Moves[] = {{' ', 0, 0}, {'h', -1, 0}, {'H', -1, 0}, {'4', -1, 0}, {'j', 0, 1},
                              {'J', 0, 1}, {'2', 0, 1},  {'k', 0, -1}, {'K', 0, -1}, {'8', 0, -1},
                              {'l', 1, 0}, {'L', 1, 0},  {'6', 1, 0}};
    for (const TKeyCase& Case : Moves) {
        // No step contains 9, so an output that the call leaves unwritten fails the comparison,
        // even for the wait, whose step is 0, 0.
        std::int16_t DX = 9;
        std::int16_t DY = 9;
        EXPECT_TRUE(KeyToStep(Case.Key, DX, DY)) << Case.Key;
        EXPECT_EQ(DX, Case.DX) << Case.Key;
        EXPECT_EQ(DY, Case.DY) << Case.Key;
    }
    for (char Key : {'a', 'x', '5', '0', '\n', '\0', '\x7f', static_cast<char>(0xe4)}) {
        std::int16_t DX = 0;
        std::int16_t DY = 0;
        EXPECT_FALSE(KeyToStep(Key, DX, DY)) << static_cast<int>(Key);
    }
}

TEST(KeyTable, ArrowKeys) {
    const int Codes[] = {37, 38, 39, 40};
    const int Steps[][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int I = 0; I < 4; ++I) {
        std::int16_t DX = 9;
        std::int16_t DY = 9;
        EXPECT_TRUE(ArrowKeyToStep(Codes[I], DX, DY));
        EXPECT_EQ(DX, Steps[I][0]);
        EXPECT_EQ(DY, Steps[I][1]);
    }
    // For refused codes only the return value is checked; what DX and DY hold afterwards is left
    // open.
    std::int16_t DX = 0;
    std::int16_t DY = 0;
    EXPECT_FALSE(ArrowKeyToStep(36, DX, DY));
    EXPECT_FALSE(ArrowKeyToStep(41, DX, DY));
    EXPECT_FALSE(ArrowKeyToStep('h', DX, DY));
}

} // namespace

} // namespace kelvarn
