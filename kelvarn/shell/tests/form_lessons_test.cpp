// Lessons and their text: Next, Prev, Reset, the menu's jumps, the scroll bar, and the failures on the way.
#include "board/data_folder.h"
#include "form_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <sys/stat.h>

namespace kelvarn {

namespace {
QStringList Numbered(int From, int To) {
    QStringList Lines;
    for (int Line = From; Line <= To; ++Line)
        Lines.append(QStringLiteral("line %1").arg(Line));
    return Lines;
}

QStringList PadToEight(QStringList Lines) {
    while (Lines.size() < 8)
        Lines.append(QString());
    return Lines;
}

struct TTextCase {
    int Lines;
    bool BarEnabled;
    int BarMaximum;
};

void PrintTo(const TTextCase& Case, std::ostream* Out) {
    *Out << Case.Lines << " lines";
}
} // namespace

class TTextLengthTest : public TFormTest, public ::testing::WithParamInterface<TTextCase> {};

// A text fills the labels from the top; eight or more lines enable the bar with one position per extra line.
TEST_P(TTextLengthTest, LabelsAndScrollBar) {
    const TTextCase& Case = GetParam();
    Folder.WriteBoard(0, BoardWith({{{2, 2}, '@'}}));
    Folder.WriteNumberedText(0, Case.Lines);
    Open();

    EXPECT_EQ(HelpLabelTexts(), PadToEight(Numbered(1, std::min(Case.Lines, 8))));
    EXPECT_EQ(HlpBar()->isEnabled(), Case.BarEnabled);
    EXPECT_EQ(HlpBar()->minimum(), 0);
    EXPECT_EQ(HlpBar()->maximum(), Case.BarMaximum);
    EXPECT_EQ(HlpBar()->value(), 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, TTextLengthTest,
                         ::testing::Values(TTextCase{0, false, 20}, TTextCase{1, false, 20},
                                           TTextCase{7, false, 20}, TTextCase{8, true, 0},
                                           TTextCase{9, true, 1}, TTextCase{20, true, 12},
                                           // only the first 32,767 lines are kept
                                           TTextCase{40000, true, 32767 - 8}),
                         [](const auto& Info) { return std::to_string(Info.param.Lines) + "Lines"; });

TEST_F(TFormTest, ScrollingShowsTheNextWindowOfLines) {
    Folder.WriteNumberedText(0, 9);
    Open();
    HlpBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
    EXPECT_EQ(HelpLabelTexts(), Numbered(2, 9));
    HlpBar()->triggerAction(QScrollBar::SliderSingleStepAdd); // the last position shows the last eight lines
    EXPECT_EQ(HelpLabelTexts(), Numbered(2, 9));
}

TEST_F(TFormTest, ClickInTheTroughMovesSixLines) {
    Folder.WriteNumberedText(0, 20);
    Open();
    QTest::mouseClick(HlpBar(), Qt::LeftButton, {}, QPoint(8, 125));
    EXPECT_EQ(HlpBar()->value(), 6);
    EXPECT_EQ(HelpLabelTexts(), Numbered(7, 14));
}

TEST_F(TFormTest, LongLineShowsItsFirst255Characters) {
    std::string Long;
    for (int I = 0; I < 300; ++I)
        Long += static_cast<char>('a' + I % 26);
    Folder.WriteText(0, "short\r\n" + Long + "\r\n");
    Open();
    EXPECT_EQ(HelpLabelTexts()[1], QString::fromStdString(Long.substr(0, 255)));
}

class TNavigationTest : public TFormTest {
protected:
    // Lessons 0 and 1, each with a 20-line text whose lines name the lesson.
    void OpenTwoLessons() {
        Folder.WriteBoard(0, BoardWith({{{2, 2}, '@'}}));
        Folder.WriteBoard(1, BoardWith({{{5, 5}, '@'}, {{6, 5}, '*'}}));
        for (int Lesson = 0; Lesson <= 1; ++Lesson) {
            std::string Text;
            for (int Line = 1; Line <= 20; ++Line)
                Text += "lesson " + std::to_string(Lesson) + " line " + std::to_string(Line) + "\n";
            Folder.WriteText(Lesson, Text);
        }
        Open();
    }
    // A mouse click on a button; the buttons never take the keyboard focus from the board.
    void Click(const char* Button) {
        QTest::mouseClick(Form->findChild<QPushButton*>(QString::fromLatin1(Button)), Qt::LeftButton);
        EXPECT_EQ(QApplication::focusWidget(), Board());
    }
    void ScrollTo(int Position) {
        HlpBar()->setSliderPosition(Position);
        ASSERT_EQ(Form->HelpPosition(), Position);
    }
};

TEST_F(TNavigationTest, ResetRestartsTheLessonAndKeepsTheText) {
    OpenTwoLessons();
    Press('l');
    ScrollTo(6);
    Click("ResetBtn");
    EXPECT_EQ(Game().Lesson, 0);
    EXPECT_EQ(Game().PlayerX, 2);
    EXPECT_EQ(HlpBar()->value(), 6);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 0 line 7");
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

TEST_F(TNavigationTest, PrevOnTheFirstLessonShowsItAgainFromTheTop) {
    OpenTwoLessons();
    ScrollTo(6);
    Click("PrevBtn");
    EXPECT_EQ(Game().Lesson, 0);
    EXPECT_EQ(HlpBar()->value(), 0);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 0 line 1");
}

TEST_F(TNavigationTest, NextAndPrevMoveBetweenLessons) {
    OpenTwoLessons();
    Click("NextBtn");
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_EQ(Game().PlayerX, 5);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 1 line 1");
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    Click("PrevBtn");
    EXPECT_EQ(Game().Lesson, 0);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 0 line 1");
}

TEST_F(TNavigationTest, NextOnTheLastLessonRestartsItAndKeepsTheText) {
    OpenTwoLessons();
    Click("NextBtn");
    Press('l');
    ScrollTo(3);
    Click("NextBtn");
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_EQ(Game().PlayerX, 5);
    EXPECT_EQ(Game().At(6, 5), ckMoney);
    EXPECT_EQ(HlpBar()->value(), 3);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 1 line 4");
    EXPECT_TRUE(Errors.isEmpty());
}

// The Tutorial menu jumps to its lesson; a jump to a missing lesson restarts the board loaded last.
TEST_F(TFormTest, MenuJumpsToItsLesson) {
    const char* Items[] = {"WelcomeMItm",  "MoneyMItm",   "ArrowsMItm", "BallonMItm",
                           "TeleportMItm", "MonsterMItm", "BabyMItm",   "HistoryMItm"};
    for (int Lesson = 0; Lesson <= 6; ++Lesson) {
        Folder.WriteBoard(Lesson, BoardWith({{{Lesson + 1, 1}, '@'}}));
        Folder.WriteText(Lesson, "lesson " + std::to_string(Lesson) + "\n");
    }
    Open();
    for (int Lesson = 6; Lesson >= 0; --Lesson) {
        MenuItem(Items[Lesson])->trigger();
        EXPECT_EQ(Game().Lesson, Lesson);
        EXPECT_EQ(Game().PlayerX, Lesson + 1);
        EXPECT_EQ(HelpLabelTexts().front(), QStringLiteral("lesson %1").arg(Lesson));
    }
    MenuItem("HistoryMItm")->trigger(); // there is no lesson 7
    EXPECT_EQ(Game().Lesson, 6);
    EXPECT_EQ(Game().PlayerX, 1);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 0");
    EXPECT_TRUE(Errors.isEmpty());
}

// A lesson whose text file is missing: one error box; the new board is shown, the old text stays, and the
// scroll bar no longer changes the labels.
TEST_F(TNavigationTest, MissingTextFileIsReported) {
    OpenTwoLessons();
    ScrollTo(2);
    Folder.WriteBoard(2, BoardWith({{{9, 9}, '@'}}));
    MenuItem("ArrowsMItm")->trigger();

    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors.front().toStdString(), "Cannot open file " + Folder.Path() + "tutor/tuttxt.2");
    EXPECT_EQ(Game().Lesson, 2);
    EXPECT_EQ(Game().PlayerX, 9);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    EXPECT_TRUE(Form->HelpText().isEmpty());
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 0 line 3");
    EXPECT_EQ(HlpBar()->value(), 2);
    HlpBar()->triggerAction(QScrollBar::SliderSingleStepAdd);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 0 line 3");
}

// A FIFO as a lesson text counts as a file that cannot be opened: the window says so and does not wait for a
// writer.
TEST_F(TNavigationTest, FifoAsATextFileIsReportedAsOneThatCannotBeOpened) {
    OpenTwoLessons();
    Folder.WriteBoard(2, BoardWith({{{9, 9}, '@'}}));
    const std::string Text = Folder.Path() + "tutor/tuttxt.2";
    ASSERT_EQ(::mkfifo(Text.c_str(), 0600), 0);
    MenuItem("ArrowsMItm")->trigger();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors.front().toStdString(), "Cannot open file " + Text);
    EXPECT_EQ(Game().Lesson, 2);
}

// With no lesson folder in any of the places searched, one error box names them all, instead of the missing
// text of lesson 0; the window shows the empty board, and Next, Prev and the menu add no further message.
TEST_F(TFormTest, NoLessonFolderIsReportedOnceWithThePlacesSearched) {
    ASSERT_TRUE(QDir(QString::fromStdString(Folder.Path() + "tutor")).removeRecursively());
    Open();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors.front().toStdString(), NoLessonFolderMessage(Folder.Path()));
    EXPECT_TRUE(Errors.front().contains(QString::fromStdString(Folder.Path())));
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    for (const char* Button : {"NextBtn", "PrevBtn", "ResetBtn"})
        QTest::mouseClick(Form->findChild<QPushButton*>(QString::fromLatin1(Button)), Qt::LeftButton);
    MenuItem("HistoryMItm")->trigger();
    EXPECT_EQ(Errors.size(), 1);
}

// A bad number in lesson 0's board file: one error box, and the window starts with the empty board.
TEST_F(TFormTest, BadFirstLessonShowsTheEmptyBoard) {
    Folder.WriteBoard(0, BoardWith({{{2, 2}, '@'}, {{3, 3}, 'O'}}), "abc");
    Folder.WriteNumberedText(0, 3);
    Open();
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors.front(), "Invalid numeric input");
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            ASSERT_EQ(Game().At(X, Y), ckEmpty);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    EXPECT_TRUE(Label("KilledByLbl")->isHidden());
    EXPECT_TRUE(Label("DeadLbl")->isHidden());
    Press('l'); // the window keeps working
    EXPECT_EQ(Errors.size(), 1);
}

// The shipped lessons' texts: each line fits beside the scroll bar in the window's font, and each thing has
// the legend's name (not rock or boulder for a stone, not booth for a teleporter).
TEST_F(TFormTest, ShippedLessonTextsFitAndUseTheLegendsNames) {
    Folder.WriteBoard(0, BoardWith({{{1, 1}, '@'}}));
    Open();
    const QFontMetrics Metrics = Label("HlpLbl0")->fontMetrics();
    const int Room = HlpBar()->x() - Label("HlpLbl0")->x();
    const QRegularExpression OtherNames(QStringLiteral("\\b(rocks?|boulders?|booths?)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    for (int Lesson = 0; Lesson < 8; ++Lesson) {
        const QStringList Lines = ReadHelpText(KELVARN_DATA_DIR "tutor/tuttxt." + std::to_string(Lesson));
        ASSERT_FALSE(Lines.isEmpty()) << "lesson " << Lesson;
        for (const QString& Line : Lines) {
            EXPECT_LE(Metrics.horizontalAdvance(Line), Room)
                << "lesson " << Lesson << ": " << Line.toStdString();
            EXPECT_FALSE(OtherNames.match(Line).hasMatch())
                << "lesson " << Lesson << ": " << Line.toStdString();
        }
    }
}

} // namespace kelvarn
