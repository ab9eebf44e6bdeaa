// Keys on the main window: moves, keys while dead, the focus on HlpBar, a key that solves a lesson, and input
// that arrives while an explosion lets events run.
#include "form_fixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace {
// The player in the middle of an empty board.
constexpr int StartX = 15;
constexpr int StartY = 5;

struct TKeyCase {
    const char* Name;
    char Character; // 0: the case presses Arrow instead
    Qt::Key Arrow;
    int DX;
    int DY;
};

void PrintTo(const TKeyCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const TKeyCase KeyCases[] = {
    {"h", 'h', Qt::Key_unknown, -1, 0},      {"H", 'H', Qt::Key_unknown, -1, 0},
    {"4", '4', Qt::Key_unknown, -1, 0},      {"j", 'j', Qt::Key_unknown, 0, 1},
    {"J", 'J', Qt::Key_unknown, 0, 1},       {"2", '2', Qt::Key_unknown, 0, 1},
    {"k", 'k', Qt::Key_unknown, 0, -1},      {"K", 'K', Qt::Key_unknown, 0, -1},
    {"8", '8', Qt::Key_unknown, 0, -1},      {"l", 'l', Qt::Key_unknown, 1, 0},
    {"L", 'L', Qt::Key_unknown, 1, 0},       {"6", '6', Qt::Key_unknown, 1, 0},
    {"space", ' ', Qt::Key_unknown, 0, 0},   {"x", 'x', Qt::Key_unknown, 0, 0},
    {"Left", 0, Qt::Key_Left, -1, 0},        {"Up", 0, Qt::Key_Up, 0, -1},
    {"Right", 0, Qt::Key_Right, 1, 0},       {"Down", 0, Qt::Key_Down, 0, 1},
    {"PageDown", 0, Qt::Key_PageDown, 0, 0},
};

class TKeyTest : public TFormTest, public ::testing::WithParamInterface<std::tuple<TKeyCase, bool>> {};

std::string KeyCaseName(const ::testing::TestParamInfo<std::tuple<TKeyCase, bool>>& Info) {
    return std::string(std::get<0>(Info.param).Name) + (std::get<1>(Info.param) ? "_OnHlpBar" : "_OnWindow");
}
} // namespace

// One press is one move, whether the focus is on HlpBar or on the window itself, and the screen follows.
TEST_P(TKeyTest, OnePressIsOneMove) {
    const auto& [Key, OnHlpBar] = GetParam();
    Folder.WriteBoard(0, BoardWith({{{StartX, StartY}, '@'}}));
    Folder.WriteNumberedText(0, 20);
    Open();
    ASSERT_EQ(QApplication::focusWidget(), HlpBar());
    if (!OnHlpBar)
        HlpBar()->clearFocus();

    QWidget* Target = OnHlpBar ? static_cast<QWidget*>(HlpBar()) : Form.get();
    if (Key.Character != 0) {
        QTest::keyClick(Target, Key.Character);
    } else {
        QTest::keyClick(Target, Key.Arrow);
    }

    EXPECT_EQ(Game().PlayerX, StartX + Key.DX);
    EXPECT_EQ(Game().PlayerY, StartY + Key.DY);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    // A key that moved the player is not also a scroll command for HlpBar.
    const bool Moved = Key.DX != 0 || Key.DY != 0;
    if (Moved || Key.Character != 0) {
        EXPECT_EQ(HlpBar()->value(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TKeyTest, ::testing::Combine(::testing::ValuesIn(KeyCases), ::testing::Bool()),
                         KeyCaseName);

class TDeadTest : public TFormTest {
protected:
    // The player steps into poison and dies.
    void Die() {
        Folder.WriteBoard(0, BoardWith({{{StartX, StartY}, '@'}, {{StartX + 1, StartY}, '!'}}));
        Folder.WriteNumberedText(0, 20);
        Open();
        ASSERT_TRUE(Label("KilledByLbl")->isHidden());
        Press('l');
        ASSERT_TRUE(Game().Dead);
    }
};

TEST_F(TDeadTest, DeathShowsTheLabelsAndStopsTheMoves) {
    Die();
    EXPECT_TRUE(Label("KilledByLbl")->isVisible());
    EXPECT_TRUE(Label("DeadLbl")->isVisible());
    EXPECT_EQ(Label("KilledByLbl")->text(), "You were killed by");
    EXPECT_EQ(Label("DeadLbl")->text(), "stepping in poison.");
    for (const char Key : {'h', 'j', 'k', 'l', ' '})
        Press(Key);
    Press(Qt::Key_Left);
    EXPECT_EQ(Game().PlayerX, StartX + 1);
    EXPECT_EQ(Game().PlayerY, StartY);
}

// While the player is dead the arrow keys are not used up, so they reach HlpBar and scroll the lesson text.
TEST_F(TDeadTest, ArrowKeysScrollTheTextWhileDead) {
    Die();
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    EXPECT_EQ(HlpBar()->value(), 2);
    EXPECT_EQ(HelpLabelTexts().front(), "line 3");
    Press(Qt::Key_Up);
    EXPECT_EQ(HelpLabelTexts().front(), "line 2");
}

// A move onto the exit solves the lesson: the next lesson is loaded and started within the same key press, so
// the drawing at its end shows the new board.
TEST_F(TFormTest, KeyThatSolvesTheLessonOpensTheNextOne) {
    Folder.WriteBoard(0, BoardWith({{{3, 3}, '@'}, {{4, 3}, 'X'}}));
    Folder.WriteText(0, "first lesson\r\n");
    Folder.WriteBoard(1, BoardWith({{{20, 8}, '@'}, {{10, 2}, '#'}, {{11, 2}, 'O'}, {{3, 3}, '*'}}));
    Folder.WriteText(1, "second lesson\r\n");
    Open();

    Press('l');

    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_FALSE(Game().Finished);
    EXPECT_EQ(Game().PlayerX, 20);
    EXPECT_EQ(Game().At(3, 3), ckMoney);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    EXPECT_EQ(HelpLabelTexts().front(), "second lesson");
}

// Input that arrives while an explosion lets the window handle its waiting events is held back until the turn
// has ended, and then runs in order.
TEST_F(TFormTest, InputDuringAnExplosionWaitsForTheEndOfTheTurn) {
    // Stepping right lets the stone fall from above the player's old cell onto the bomb below.
    Folder.WriteBoard(0, BoardWith({{{3, 4}, 'O'}, {{3, 5}, '@'}, {{3, 8}, 'B'}}));
    Open();
    QCoreApplication::postEvent(HlpBar(), new QKeyEvent(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l"));
    QCoreApplication::postEvent(HlpBar(), new QKeyEvent(QEvent::KeyPress, Qt::Key_J, Qt::NoModifier, "j"));

    Press('l');

    ASSERT_EQ(Game().At(3, 8), ckEmpty) << "the bomb went off";
    EXPECT_EQ(Game().PlayerX, 4) << "the waiting keys did not move the player inside the turn";
    EXPECT_EQ(Game().PlayerY, 5);
    QCoreApplication::processEvents();
    EXPECT_EQ(Game().PlayerX, 5);
    EXPECT_EQ(Game().PlayerY, 6);
}
