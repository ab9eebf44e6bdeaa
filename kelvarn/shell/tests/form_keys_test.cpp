// Keys on the main window: moves, keys while dead, the focus on HlpBar, a key that solves a lesson, and input
// that arrives while an explosion lets events run.
#include "form_fixture.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

namespace kelvarn {

namespace {
// The player in the middle of an empty board.
constexpr int StartX = 15;
constexpr int StartY = 5;

struct TKeyCase {
    const char* Name;
    char Character; // 0: the case presses Key instead
    Qt::Key Key;
    int DX;
    int DY;
    int BarValue; // HlpBar's position afterwards
};

void PrintTo(const TKeyCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const TKeyCase KeyCases[] = {
    {"h", 'h', Qt::Key_unknown, -1, 0, 0},
    {"H", 'H', Qt::Key_unknown, -1, 0, 0},
    {"4", '4', Qt::Key_unknown, -1, 0, 0},
    {"j", 'j', Qt::Key_unknown, 0, 1, 0},
    {"J", 'J', Qt::Key_unknown, 0, 1, 0},
    {"2", '2', Qt::Key_unknown, 0, 1, 0},
    {"k", 'k', Qt::Key_unknown, 0, -1, 0},
    {"K", 'K', Qt::Key_unknown, 0, -1, 0},
    {"8", '8', Qt::Key_unknown, 0, -1, 0},
    {"l", 'l', Qt::Key_unknown, 1, 0, 0},
    {"L", 'L', Qt::Key_unknown, 1, 0, 0},
    {"6", '6', Qt::Key_unknown, 1, 0, 0},
    {"space", ' ', Qt::Key_unknown, 0, 0, 0},
    {"x", 'x', Qt::Key_unknown, 0, 0, 0},
    {"Left", 0, Qt::Key_Left, -1, 0, 0},
    {"Up", 0, Qt::Key_Up, 0, -1, 0},
    {"Right", 0, Qt::Key_Right, 1, 0, 0},
    {"Down", 0, Qt::Key_Down, 0, 1, 0},
    // No move: the key is left to HlpBar, which scrolls a page.
    {"PageDown", 0, Qt::Key_PageDown, 0, 0, 6},
};

void Click(QWidget* Target, const TKeyCase& Case) {
    if (Case.Character != 0) {
        QTest::keyClick(Target, Case.Character);
    } else {
        QTest::keyClick(Target, Case.Key);
    }
}

class TKeyTest : public TFormTest, public ::testing::WithParamInterface<TKeyCase> {
protected:
    void OpenInTheMiddle() {
        Folder.WriteBoard(0, BoardWith({{{StartX, StartY}, '@'}}));
        Folder.WriteNumberedText(0, 20);
        Open();
    }
};
} // namespace

// One press is one move, and the screen follows. A key that moved the player is not also a scroll command for
// HlpBar, which holds the focus and shares the window's key handlers.
TEST_P(TKeyTest, OnePressIsOneMove) {
    const TKeyCase& Key = GetParam();
    OpenInTheMiddle();
    ASSERT_EQ(QApplication::focusWidget(), HlpBar());

    Click(HlpBar(), Key);

    EXPECT_EQ(Game().PlayerX, StartX + Key.DX);
    EXPECT_EQ(Game().PlayerY, StartY + Key.DY);
    EXPECT_EQ(HlpBar()->value(), Key.BarValue);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Keys, TKeyTest, ::testing::ValuesIn(KeyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Without the focus on HlpBar the keys reach the same handlers through the window itself.
TEST_F(TKeyTest, KeysReachTheWindowWithoutTheFocusOnHlpBar) {
    OpenInTheMiddle();
    HlpBar()->clearFocus();
    const TKeyCase Right = {"l", 'l', Qt::Key_unknown, 1, 0, 0};
    const TKeyCase Down = {"Down", 0, Qt::Key_Down, 0, 1, 0};
    for (const TKeyCase& Key : {Right, Down, Right})
        Click(Form.get(), Key);
    EXPECT_EQ(Game().PlayerX, StartX + 2);
    EXPECT_EQ(Game().PlayerY, StartY + 1);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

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

} // namespace kelvarn
