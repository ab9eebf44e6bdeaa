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
// HlpBar, which shares the window's key handlers; the keys act the same on the board, which holds the focus
// from the start, and on HlpBar, when the user gives it the focus.
TEST_P(TKeyTest, OnePressIsOneMove) {
    const TKeyCase& Key = GetParam();
    for (const char* Target : {"Board", "HlpBar"}) {
        SCOPED_TRACE(Target);
        Form.reset(); // one window, and so one media player, at a time
        OpenInTheMiddle();
        ASSERT_EQ(QApplication::focusWidget(), Board());
        QWidget* Focus = Form->findChild<QWidget*>(QString::fromLatin1(Target));
        Focus->setFocus();

        Click(Focus, Key);

        EXPECT_EQ(Game().PlayerX, StartX + Key.DX);
        EXPECT_EQ(Game().PlayerY, StartY + Key.DY);
        EXPECT_EQ(HlpBar()->value(), Key.BarValue);
        EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, TKeyTest, ::testing::ValuesIn(KeyCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Without the focus on the board the keys reach the same handlers through the window itself.
TEST_F(TKeyTest, KeysReachTheWindowWithoutTheFocusOnTheBoard) {
    OpenInTheMiddle();
    Board()->clearFocus();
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

// Left and Right scroll the lesson text of a dead player like Up and Down: Right a line on, Left a line back.
TEST_F(TDeadTest, LeftAndRightScrollTheTextWhileDead) {
    Die();
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(HlpBar()->value(), 2);
    EXPECT_EQ(HelpLabelTexts().front(), "line 3");
    Press(Qt::Key_Left);
    EXPECT_EQ(HlpBar()->value(), 1);
    EXPECT_EQ(HelpLabelTexts().front(), "line 2");
}

namespace {
struct TModifiedKey {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
};

void PrintTo(const TModifiedKey& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const TModifiedKey CommandKeys[] = {
    {"Ctrl_l", Qt::Key_L, Qt::ControlModifier},
    {"Ctrl_h", Qt::Key_H, Qt::ControlModifier},
    {"Ctrl_j", Qt::Key_J, Qt::ControlModifier},
    {"Ctrl_4", Qt::Key_4, Qt::ControlModifier},
    {"Ctrl_space", Qt::Key_Space, Qt::ControlModifier},
    {"Ctrl_Left", Qt::Key_Left, Qt::ControlModifier},
    {"Ctrl_Shift_Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
    {"Alt_l", Qt::Key_L, Qt::AltModifier},
    {"Alt_k", Qt::Key_K, Qt::AltModifier},
    {"Alt_6", Qt::Key_6, Qt::AltModifier},
    {"Alt_Down", Qt::Key_Down, Qt::AltModifier},
    {"Ctrl_Alt_Up", Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier},
    {"Super_l", Qt::Key_L, Qt::MetaModifier},
    {"Super_Shift_J", Qt::Key_J, Qt::MetaModifier | Qt::ShiftModifier},
    {"Super_space", Qt::Key_Space, Qt::MetaModifier},
    {"Super_Right", Qt::Key_Right, Qt::MetaModifier},
    {"Super_keypad_5", Qt::Key_5, Qt::MetaModifier | Qt::KeypadModifier},
};

class TCommandKeyTest : public TFormTest, public ::testing::WithParamInterface<TModifiedKey> {};
} // namespace

// A key held with Ctrl, Alt or Super belongs to the menus, the shortcuts and the desktop: it never makes a
// move, not even a wait.
TEST_P(TCommandKeyTest, MakesNoMove) {
    const TModifiedKey& Case = GetParam();
    Folder.WriteBoard(0, BoardWith({{{StartX, StartY}, '@'}, {{StartX + 1, StartY}, ':'}}), "30");
    Folder.WriteNumberedText(0, 20);
    Open();
    QTest::keyClick(QApplication::focusWidget(), Case.Key, Case.Modifiers);
    EXPECT_EQ(Game().PlayerX, StartX);
    EXPECT_EQ(Game().PlayerY, StartY);
    EXPECT_EQ(Game().TimeLeft, 30) << "no turn ran";
}

INSTANTIATE_TEST_SUITE_P(Keys, TCommandKeyTest, ::testing::ValuesIn(CommandKeys),
                         [](const auto& Info) { return std::string(Info.param.Name); });

namespace {
// A key press as a keyboard layout delivers it: the key, its text and the X key code of its place.
struct TTypedKey {
    const char* Name;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    const char16_t* Text;
    quint32 KeyCode;
    int DX;
    int DY;
    bool Turn; // a turn ran (a move or a wait)
};

void PrintTo(const TTypedKey& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const TTypedKey TypedKeys[] = {
    {"Keypad5", Qt::Key_5, Qt::KeypadModifier, u"5", 84, 0, 0, true},
    {"Keypad5WithoutNumLock", Qt::Key_Clear, Qt::KeypadModifier, u"", 84, 0, 0, true},
    {"Keypad6", Qt::Key_6, Qt::KeypadModifier, u"6", 85, 1, 0, true},
    {"MainKeyboard5", Qt::Key_5, Qt::NoModifier, u"5", 14, 0, 0, false},
    {"LatinH", Qt::Key_H, Qt::NoModifier, u"h", 43, -1, 0, true},
    {"CyrillicAtH", 0x0420, Qt::NoModifier, u"\u0440", 43, -1, 0, true},
    {"CyrillicAtJ", 0x041E, Qt::NoModifier, u"\u043e", 44, 0, 1, true},
    {"CyrillicAtK", 0x041B, Qt::NoModifier, u"\u043b", 45, 0, -1, true},
    {"CyrillicAtL", 0x0414, Qt::NoModifier, u"\u0434", 46, 1, 0, true},
    {"ShiftedCyrillicAtL", 0x0414, Qt::ShiftModifier, u"\u0414", 46, 1, 0, true},
    {"GreekAtH", 0x0397, Qt::NoModifier, u"\u03b7", 43, -1, 0, true},
    {"CyrillicElsewhere", 0x0412, Qt::NoModifier, u"\u0432", 40, 0, 0, false},
    // A Latin layout with other letters there (Dvorak's d at the place of h): the letter counts.
    {"OtherLatinLetterAtH", Qt::Key_D, Qt::NoModifier, u"d", 43, 0, 0, false},
};

class TTypedKeyTest : public TFormTest, public ::testing::WithParamInterface<TTypedKey> {};
} // namespace

// Keypad 5 waits like the space bar, with Num Lock on or off; on a non-Latin layout the keys at the places of
// h, j, k and l move as those letters do.
TEST_P(TTypedKeyTest, MovesOrWaitsByTheKeyTable) {
    const TTypedKey& Case = GetParam();
    Folder.WriteBoard(0, BoardWith({{{StartX, StartY}, '@'}}), "30");
    Open();
    QKeyEvent Event(QEvent::KeyPress, Case.Key, Case.Modifiers, Case.KeyCode, 0, 0,
                    QString::fromUtf16(Case.Text));
    QCoreApplication::sendEvent(QApplication::focusWidget(), &Event);
    EXPECT_EQ(Game().PlayerX, StartX + Case.DX);
    EXPECT_EQ(Game().PlayerY, StartY + Case.DY);
    EXPECT_EQ(Game().TimeLeft, Case.Turn ? 29 : 30);
}

INSTANTIATE_TEST_SUITE_P(Keys, TTypedKeyTest, ::testing::ValuesIn(TypedKeys),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Once the timer has run, the next key handler's drawing replaces the explosion picture by the cleared cells.
// The undo and redo keys with nothing to do, and other keys held with Ctrl or Alt, reach no handler: the
// picture stays until a plain key.
TEST_F(TFormTest, CommandKeysReachNoKeyHandler) {
    Folder.WriteBoard(0, BoardWith({{{3, 4}, 'O'}, {{3, 5}, '@'}, {{3, 8}, 'B'}}));
    Open();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Press('l');
    ASSERT_TRUE(ShowsExplosion(Screen(), 3, 8));
    ASSERT_TRUE(Tick());
    QWidget* Bar = HlpBar();
    QTest::keyClick(Bar, Qt::Key_Y, Qt::ControlModifier);                     // redo, with nothing undone
    QTest::keyClick(Bar, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // the same
    QTest::keyClick(Bar, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(Bar, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(ShowsExplosion(Screen(), 3, 8));
    Press('x');
    EXPECT_FALSE(ShowsExplosion(Screen(), 3, 8));
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

// The buttons' keys: Ctrl+R Reset, Ctrl+PgDown Next, Ctrl+PgUp Prev.
TEST_F(TFormTest, ButtonKeys) {
    Folder.WriteBoard(0, BoardWith({{{3, 3}, '@'}}));
    Folder.WriteText(0, "lesson 0\r\n");
    Folder.WriteBoard(1, BoardWith({{{9, 9}, '@'}}));
    Folder.WriteText(1, "lesson 1\r\n");
    Open();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QWidget* Bar = HlpBar();
    Press('l');
    QTest::keyClick(Bar, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(Game().PlayerX, 3) << "Reset";
    QTest::keyClick(Bar, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 1");
    QTest::keyClick(Bar, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Game().Lesson, 0);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 0");
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

// The menus open with Alt and their letter, and an item's letter then picks it.
TEST_F(TFormTest, MenuAccessKeys) {
    Folder.WriteBoard(0, BoardWith({{{3, 3}, '@'}}));
    Folder.WriteBoard(1, BoardWith({{{9, 9}, '@'}}));
    Folder.WriteText(1, "lesson 1\r\n");
    Open();
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::keyClick(HlpBar(), Qt::Key_T, Qt::AltModifier);
    QWidget* Menu = QApplication::activePopupWidget();
    ASSERT_NE(Menu, nullptr);
    EXPECT_EQ(Menu->objectName(), "Tutorial1");
    QTest::keyClick(Menu, Qt::Key_M);
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::keyClick(HlpBar(), Qt::Key_H, Qt::AltModifier);
    Menu = QApplication::activePopupWidget();
    ASSERT_NE(Menu, nullptr);
    EXPECT_EQ(Menu->objectName(), "Help1");
    QTest::keyClick(Menu, Qt::Key_S);
    EXPECT_TRUE(MenuItem("SoundMItm")->isChecked()) << "the test opened the window with the sound off";
}

// The wheel over the lesson text or its scroll bar scrolls three lines a notch; elsewhere it does nothing,
// and PageDown still scrolls a page.
TEST_F(TKeyTest, WheelScrollsTheLessonText) {
    OpenInTheMiddle();
    QWidget* Client = Form->centralWidget();
    QWidget* Line = Label("HlpLbl2");
    Wheel(Line, QPoint(5, 5), -120);
    EXPECT_EQ(HlpBar()->value(), 3);
    EXPECT_EQ(HelpLabelTexts().front(), "line 4");
    Wheel(Client, QPoint(400, 60), -240); // beside the short lines, still the text
    EXPECT_EQ(HlpBar()->value(), 9);
    Wheel(HlpBar(), QPoint(8, 80), 120);
    EXPECT_EQ(HlpBar()->value(), 6);
    Wheel(Client, QPoint(100, 250), 120); // over the board
    EXPECT_EQ(HlpBar()->value(), 6);
    Wheel(Line, QPoint(5, 5), 60); // half a notch, then the other half
    EXPECT_EQ(HlpBar()->value(), 6);
    Wheel(Line, QPoint(5, 5), 60);
    EXPECT_EQ(HlpBar()->value(), 3);
    EXPECT_EQ(HelpLabelTexts().front(), "line 4");
    Wheel(Line, QPoint(5, 5), 600);
    EXPECT_EQ(HlpBar()->value(), 0);
    Press(Qt::Key_PageDown);
    EXPECT_EQ(HlpBar()->value(), 6);
    EXPECT_EQ(Game().PlayerX, StartX);
}

} // namespace kelvarn
