// What the window remembers from one run to the next: the lessons finished, with check marks in the Tutorial
// menu and their fewest moves in the finish line, and the Sound switch; the first lesson asked for.
#include "form_fixture.h"
#include "shell/settings_store.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>

namespace kelvarn {

namespace {

const char* const LessonItems[] = {"WelcomeMItm",  "MoneyMItm",   "ArrowsMItm", "BallonMItm",
                                   "TeleportMItm", "MonsterMItm", "BabyMItm",   "HistoryMItm"};

class TProgressTest : public TFormTest {
protected:
    // Lessons 0 and 1: the exit two cells right of the player.
    void WriteLessons() {
        for (int Lesson = 0; Lesson <= 1; ++Lesson) {
            Folder.WriteBoard(Lesson, BoardWith({{{2, 2}, '@'}, {{4, 2}, 'X'}}));
            Folder.WriteText(Lesson, "lesson " + std::to_string(Lesson) + "\n");
        }
    }
    // The window closes and a new one opens, as at the next run.
    void Reopen() {
        Form.reset();
        Open();
    }
    std::vector<bool> CheckMarks() const {
        std::vector<bool> Checked;
        for (const char* Item : LessonItems)
            Checked.push_back(MenuItem(Item)->isChecked());
        return Checked;
    }
    QString Status() const { return Label("StatusLbl")->text(); }
};

TEST_F(TProgressTest, FinishedLessonsAreCheckedInTheMenuAndKeptForTheNextRun) {
    WriteLessons();
    Open();
    EXPECT_EQ(CheckMarks(), std::vector<bool>(8, false));
    for (const char* Item : LessonItems)
        EXPECT_TRUE(MenuItem(Item)->isCheckable()) << Item;
    Press('l');
    Press('l');
    ASSERT_EQ(Game().Lesson, 1);
    EXPECT_EQ(CheckMarks(), (std::vector<bool>{true, false, false, false, false, false, false, false}));
    MenuItem("MoneyMItm")->trigger(); // choosing a lesson does not check it
    EXPECT_EQ(CheckMarks()[1], false);

    Reopen();
    EXPECT_EQ(CheckMarks()[0], true);
    Press('j');
    Press('l');
    Press('l');
    Press('k');
    EXPECT_EQ(Status(), "Lesson 1 finished in 4 moves (best 2)\nLesson 2 of 8");
}

TEST_F(TProgressTest, TheSoundSwitchIsKeptForTheNextRun) {
    WriteLessons();
    Open(true);
    MenuItem("SoundMItm")->trigger();
    ASSERT_FALSE(MenuItem("SoundMItm")->isChecked());
    Form.reset();
    Form = std::make_unique<TQuelForm>(Folder.Path());
    EXPECT_FALSE(MenuItem("SoundMItm")->isChecked());
    EXPECT_FALSE(Form->SoundQueue().SoundChecked());
}

// A settings file that cannot be used never stops the game: it plays, remembers nothing and says nothing.
TEST_F(TProgressTest, ADamagedSettingsFilePlaysWithoutRemembering) {
    WriteLessons();
    QDir().mkpath(QString::fromStdString(Folder.Path() + "config/kelvarn"));
    QFile File(TSettingsStore::FileName());
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    const QByteArray Damaged = "[FewestMoves\n[[x]]]\nLesson1=4\n";
    File.write(Damaged);
    File.close();
    Open();
    Press('l');
    Press('l');
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_TRUE(Errors.isEmpty());
    EXPECT_TRUE(MenuItem("WelcomeMItm")->isChecked()) << "the run itself keeps its progress";
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), Damaged);
}

TEST_F(TProgressTest, TheTutorialStartsWithTheLessonAskedFor) {
    WriteLessons();
    Form = std::make_unique<TQuelForm>(Folder.Path(), 1);
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_EQ(HelpLabelTexts().front(), "lesson 1");
    EXPECT_EQ(Status(), "Lesson 2 of 8\nMoney: 0 of 0\nMonsters left: 0\nMoves: 0");
}

} // namespace

} // namespace kelvarn
