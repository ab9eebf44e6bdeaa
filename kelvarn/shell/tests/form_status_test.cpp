// The status line beside the board, as the window shows the session's facts: after every key and at every
// lesson start, the end of the tutorial, and where the line stands.
#include "form_fixture.h"

#include <QLabel>

namespace kelvarn {

namespace {

class TStatusTest : public TFormTest {
protected:
    QString Status() const { return Label("StatusLbl")->text(); }
};

// A lesson start shows the new lesson's counters at once, whether a key solved the lesson or a button or menu
// item started one.
TEST_F(TStatusTest, EveryLessonStartShowsItsCounters) {
    Folder.WriteBoard(0, BoardWith({{{3, 3}, '@'}, {{4, 3}, 'X'}}));
    Folder.WriteText(0, "first\r\n");
    Folder.WriteBoard(1, BoardWith({{{5, 5}, '@'}, {{7, 7}, '*'}, {{8, 8}, '*'}, {{9, 9}, '*'}}), "40");
    Folder.WriteText(1, "second\r\n");
    Open();
    EXPECT_EQ(Status(), "Lesson 1 of 8\nMoney: 0 of 0\nMonsters left: 0\nMoves: 0");
    Press('l');
    ASSERT_EQ(Game().Lesson, 1);
    EXPECT_EQ(Status(), "Lesson 1 finished in 1 move\nLesson 2 of 8");
    Press('l');
    EXPECT_EQ(Status(), "Lesson 2 of 8\nMoney: 0 of 3\nMonsters left: 0\nMoves left: 39");
    MenuItem("WelcomeMItm")->trigger();
    EXPECT_EQ(Status(), "Lesson 1 of 8\nMoney: 0 of 0\nMonsters left: 0\nMoves: 0");
    MenuItem("MoneyMItm")->trigger();
    EXPECT_EQ(Status(), "Lesson 2 of 8\nMoney: 0 of 3\nMonsters left: 0\nMoves left: 40");
}

// Solving the last lesson starts it again (there is no next board file); the line says the tutorial is
// complete until the next move.
TEST_F(TStatusTest, AfterTheLastLessonTheTutorialIsComplete) {
    Folder.WriteBoard(0, BoardWith({{{3, 3}, '@'}, {{4, 3}, 'X'}, {{3, 5}, '*'}}));
    Folder.WriteText(0, "only lesson\r\n");
    Open();
    for (char Key : {'j', 'j', 'k', 'k'})
        Press(Key);
    ASSERT_EQ(Status(), "Lesson 1 of 8\nMoney: 1 of 1\nMonsters left: 0\nMoves: 4");
    Press('l');
    EXPECT_EQ(Game().Lesson, 0);
    EXPECT_EQ(Game().PlayerX, 3) << "the lesson started again";
    EXPECT_EQ(Status(), "Lesson 1 finished in 5 moves\nTutorial complete!");
    Press('j');
    EXPECT_EQ(Status(), "Lesson 1 of 8\nMoney: 0 of 1\nMonsters left: 0\nMoves: 1");
}

// The status line stays in the free strip right of the board: it covers none of the window's other parts, and
// its longest text fits inside it.
TEST_F(TStatusTest, StaysInTheFreeStripAndShowsAllItsText) {
    std::vector<std::pair<std::pair<int, int>, char>> Cells = {{{1, 1}, '@'}};
    for (int X = 1; X <= 12; ++X) {
        Cells.push_back({{X, 4}, 'S'});
        Cells.push_back({{X, 6}, '+'});
        Cells.push_back({{X, 8}, 'M'});
        Cells.push_back({{X + 14, 2}, '*'});
    }
    Folder.WriteBoard(0, BoardWith(Cells), "999");
    Folder.WriteNumberedText(0, 20);
    Open();
    const QLabel* Status = Label("StatusLbl");
    ASSERT_EQ(Status->text(),
              "Lesson 1 of 8\nMoney: 0 of 12\nMonsters left: 12\nBabies to cage: 12\nMoves left: 999");

    const QRect Area = Status->geometry();
    EXPECT_TRUE(Form->centralWidget()->rect().contains(Area));
    EXPECT_FALSE(Area.intersects(QRect(30, 180, 480, 200))) << "the board";
    for (const QWidget* Part : Form->centralWidget()->findChildren<QWidget*>()) {
        if (Part != Status && Part->isVisible()) {
            EXPECT_FALSE(Area.intersects(Part->geometry())) << Part->objectName().toStdString();
        }
    }
    // The counters as shown, and the longest finish the line can say.
    TStatusFacts Finished;
    Finished.Lesson = TutorialLessons - 1;
    Finished.Finish = TLessonFinish{TutorialLessons - 1, 99999, 99999};
    for (const QString& Text : {Status->text(), QString::fromStdString(StatusText(Finished))}) {
        const QRect Needed = Status->fontMetrics().boundingRect(QRect(0, 0, Area.width(), 1000),
                                                                Qt::AlignLeft | Qt::TextWordWrap, Text);
        EXPECT_LE(Needed.height(), Area.height()) << "the text runs past the bottom: " << Text.toStdString();
    }
}

} // namespace

} // namespace kelvarn
