// Hint and Solve in the window: their items and keys, the moves they make, what stops Solve, and the status
// line when no way finishes the lesson, also said by itself after a move.
#include "form_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kelvarn {

namespace {

class THintTest : public TFormTest {
protected:
    // Rows of lesson 0 (lesson 1 is a board of its own), opened with the window active, so that the menu
    // items' keys work.
    void OpenLesson(const std::vector<std::pair<std::pair<int, int>, char>>& Cells) {
        Folder.WriteBoard(0, BoardWith(Cells));
        Folder.WriteText(0, "lesson 0\n");
        Folder.WriteBoard(1, BoardWith({{{9, 9}, '@'}}));
        Folder.WriteText(1, "lesson 1\n");
        Open();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void Key(Qt::Key Pressed, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QWidget* Target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Form.get();
        QTest::keyClick(Target, Pressed, Modifiers);
    }
    QString Status() const { return Label("StatusLbl")->text(); }
    QTimer* SolveTimer() const { return Form->findChild<QTimer*>(QStringLiteral("SolveTimer")); }
};

// The player at (2, 2), money three cells right of it, the exit below the money: four moves.
const std::vector<std::pair<std::pair<int, int>, char>> Short = {{{2, 2}, '@'}, {{5, 2}, '*'}, {{5, 3}, 'X'}};
// The same far away: the exit 24 cells right of the player.
const std::vector<std::pair<std::pair<int, int>, char>> Long = {{{2, 2}, '@'}, {{26, 2}, 'X'}};

TEST_F(THintTest, TheTutorialMenuHasHintAndSolveWithTheirKeys) {
    OpenLesson(Short);
    EXPECT_EQ(MenuItem("HintMItm")->text(), "H&int");
    EXPECT_EQ(MenuItem("HintMItm")->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(MenuItem("SolveMItm")->text(), "&Solve");
    EXPECT_EQ(MenuItem("SolveMItm")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F2));
}

// A hint is an ordinary move: drawn, counted and undone like one.
TEST_F(THintTest, HintMakesTheNextMoveAndUndoTakesItBack) {
    OpenLesson(Short);
    Key(Qt::Key_F2);
    EXPECT_EQ(Game().PlayerX, 3);
    EXPECT_EQ(Status(), "Lesson 1 of 8\nMoney: 0 of 1\nMonsters left: 0\nMoves: 1");
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Game().PlayerX, 2);
    for (int Hint = 0; Hint < 4; ++Hint)
        Key(Qt::Key_F2);
    EXPECT_EQ(Game().Lesson, 1) << "the fourth hint finished the lesson";
    EXPECT_EQ(Status(), "Lesson 1 finished in 4 moves\nLesson 2 of 8");
}

// Solve plays the way's moves on its timer, about six a second, to the finish.
TEST_F(THintTest, SolvePlaysTheWayToTheFinish) {
    OpenLesson(Short);
    Key(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(Game().PlayerX, 3) << "the first move at once";
    ASSERT_TRUE(SolveTimer()->isActive());
    EXPECT_EQ(SolveTimer()->interval(), TQuelForm::SolveStepMs);
    ASSERT_TRUE(WaitUntil([this] { return Game().Lesson == 1; }));
    EXPECT_FALSE(SolveTimer()->isActive());
    EXPECT_EQ(Status(), "Lesson 1 finished in 4 moves\nLesson 2 of 8");
}

// A key or a click while Solve plays stops it and does nothing else.
TEST_F(THintTest, AKeyOrAClickStopsSolveAndDoesNothingElse) {
    OpenLesson(Long);
    Key(Qt::Key_F2, Qt::ShiftModifier);
    Press('j');
    EXPECT_FALSE(SolveTimer()->isActive());
    const int StoppedAt = Game().PlayerX;
    EXPECT_EQ(Game().PlayerY, 2) << "the key made no move";
    QTest::qWait(3 * TQuelForm::SolveStepMs);
    EXPECT_EQ(Game().PlayerX, StoppedAt);

    Key(Qt::Key_F2, Qt::ShiftModifier);
    QTest::mouseClick(Form->findChild<QPushButton*>(QStringLiteral("ResetBtn")), Qt::LeftButton);
    EXPECT_FALSE(SolveTimer()->isActive());
    EXPECT_EQ(Game().PlayerX, StoppedAt + 1) << "the click did not reset the lesson";
    Press('j');
    EXPECT_EQ(Game().PlayerY, 3) << "keys move again";
}

// Money that stone walls shut in: a hint moves nothing and the status line says why.
TEST_F(THintTest, WithoutAWayHintAndSolveMoveNothing) {
    OpenLesson({{{2, 2}, '@'},
                {{5, 2}, '*'},
                {{4, 1}, '#'},
                {{5, 1}, '#'},
                {{6, 1}, '#'},
                {{4, 2}, '#'},
                {{6, 2}, '#'},
                {{4, 3}, '#'},
                {{5, 3}, '#'},
                {{6, 3}, '#'},
                {{9, 9}, 'X'}});
    Key(Qt::Key_F2);
    Key(Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_EQ(Game().PlayerX, 2);
    EXPECT_FALSE(SolveTimer()->isActive());
    EXPECT_EQ(Status(), "Lesson 1 of 8\nNo way to finish from here: undo or reset");
}

// A move into poison: the search after it, on its own thread, proves that no way is left, and the status line
// says so without being asked; undo brings the counters back.
TEST_F(THintTest, AMoveThatLosesTheLessonIsSaidByItself) {
    OpenLesson({{{2, 2}, '@'}, {{3, 2}, '!'}, {{9, 9}, 'X'}});
    Press('l');
    ASSERT_TRUE(Game().Dead);
    EXPECT_TRUE(WaitUntil([this] { return Status().contains(QLatin1String("No way to finish")); }))
        << Status().toStdString();
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Status(), "Lesson 1 of 8\nMoney: 0 of 0\nMonsters left: 0\nMoves: 0");
}

} // namespace

} // namespace kelvarn
