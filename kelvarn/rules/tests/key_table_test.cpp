// The key table shared by the window and the replay tool.
#include "rules/key_table.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvarn {

namespace {

// Checks the key table in both directions: characters and arrow codes are turned into steps, and
// steps back into characters. Each lookup gives an optional, so tests check it holds a step before
// they read DX or DY.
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
        const std::optional<TStep> Step = CharacterKeyStep(Case.Key);
        ASSERT_TRUE(Step.has_value()) << Case.Key;
        EXPECT_EQ(Step->DX, Case.DX) << Case.Key;
        EXPECT_EQ(Step->DY, Case.DY) << Case.Key;
    }
    // Digits 5 and 0 make no step although 2, 4, 6 and 8 do. The cast keeps 0xe4 legal in a braced
    // list where char is signed and the value turns negative.
    for (char Key : {'a', 'x', '5', '0', '\n', '\0', '\x7f', static_cast<char>(0xe4)})
        EXPECT_FALSE(CharacterKeyStep(Key).has_value()) << static_cast<int>(Key);
}

// The replay alphabet's key of each step gives the step back; the five steps are all different.
TEST(KeyTable, StepKeysGiveTheirStepsBack) {
    std::string Keys;
    for (const TStep& Step : AllSteps) {
        const char Key = StepKey(Step);
        Keys += Key;
        EXPECT_EQ(CharacterKeyStep(Key), Step) << Key;
    }
    // Joining the keys pins the order of AllSteps too: left, down, up, right, wait.
    EXPECT_EQ(Keys, "hjkl ");
    // A diagonal is none of the five steps and gets '?'.
    EXPECT_EQ(StepKey(TStep{1, 1}), '?');
}

TEST(KeyTable, ArrowKeys) {
    const int Codes[] = {37, 38, 39, 40};
    const int Steps[][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int I = 0; I < 4; ++I) {
        const std::optional<TStep> Step = ArrowKeyStep(Codes[I]);
        ASSERT_TRUE(Step.has_value()) << Codes[I];
        EXPECT_EQ(Step->DX, Steps[I][0]);
        EXPECT_EQ(Step->DY, Steps[I][1]);
    }
    // 36 and 41 are the direct neighbours of the range 37 to 40.
    EXPECT_FALSE(ArrowKeyStep(36).has_value());
    EXPECT_FALSE(ArrowKeyStep(41).has_value());
    EXPECT_FALSE(ArrowKeyStep('h').has_value());
}

} // namespace

} // namespace kelvarn
