// The tutorial session without a window: the lesson sequence over lesson files on disk, a key that solves a
// lesson, undo and redo with their labels, and the facts of the status line.
#include "board/board_file.h"
#include "board/tests/board_text.h"
#include "board/tests/temp_folder.h"
#include "rules/turn_log.h"
#include "session/session.h"

#include <cctype>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

// A case's name as a test name: every character but letters and digits becomes '_'.
std::string TestName(std::string Name) {
    for (char& Ch : Name)
        if (!std::isalnum(static_cast<unsigned char>(Ch)))
            Ch = '_';
    return Name;
}

// The lesson texts the session asked for, as their first lines; a text file that cannot be opened throws, as
// the window's reading does.
class TTextLog : public TLessonView {
public:
    void ClearAroundBoard() override { ++BoardsCleared; }
    void ReadLessonText(const std::string& FileName) override {
        std::ifstream File(FileName, std::ios::binary);
        if (!File)
            throw std::runtime_error("Cannot open file " + FileName);
        std::string Line;
        std::getline(File, Line);
        Read.push_back(Line);
    }

    std::vector<std::string> Read;
    int BoardsCleared = 0;
};

class SessionTest : public ::testing::Test {
protected:
    // tutor/tutor.N with the board rows (missing ones empty) and the time limit, and tutor/tuttxt.N saying
    // "lesson N" unless told otherwise.
    void WriteLesson(int Lesson, const std::vector<std::string>& Rows, const std::string& TimeLimit = "0",
                     bool WithText = true) {
        std::string Bytes;
        for (int Y = 0; Y < BoardHeight; ++Y)
            Bytes +=
                (static_cast<std::size_t>(Y) < Rows.size() ? Rows[static_cast<std::size_t>(Y)] : "") + "\r\n";
        Folder.Write("tutor/tutor." + std::to_string(Lesson), Bytes + TimeLimit + "\r\n");
        if (WithText)
            Folder.Write("tutor/tuttxt." + std::to_string(Lesson), "lesson " + std::to_string(Lesson) + "\n");
    }

    // Key presses as the window's character handler plays them: the key, then the drawing.
    void Keys(std::string_view Pressed) {
        for (const char Key : Pressed) {
            Session.PlayKey(CharacterKeyStep(Key));
            Session.DrawBoard(false);
        }
    }

    // Commands: 'N' Next, 'P' Prev, 'R' Reset, a digit the Tutorial menu's jump to that lesson, 'u' undo,
    // 'y' redo, anything else a key press.
    void Run(std::string_view Commands) {
        for (const char Command : Commands) {
            switch (Command) {
            case 'N':
                Session.Next();
                break;
            case 'P':
                Session.Prev();
                break;
            case 'R':
                Session.Reset();
                break;
            case 'u':
                Session.Undo();
                break;
            case 'y':
                Session.Redo();
                break;
            default:
                if (Command >= '0' && Command <= '9')
                    Session.JumpTo(static_cast<std::int16_t>(Command - '0'));
                else
                    Keys(std::string(1, Command));
                break;
            }
        }
    }

    const TGameRec& Game() const { return Session.Game(); }

    TTempFolder Folder;
    TTurnLog Log;
    TTextLog Texts;
    TSession Session{Log, &Texts, Folder.Dir()};
};

// Three lessons whose player starts in column lesson + 1.
class LessonSequence : public SessionTest {
protected:
    void SetUp() override {
        for (int Lesson = 0; Lesson <= 2; ++Lesson)
            WriteLesson(Lesson, {std::string(static_cast<std::size_t>(Lesson), ' ') + "@  :"});
        Session.Begin(0);
    }
};

struct TSequenceCase {
    const char* Name;
    const char* Commands;
    std::int16_t Lesson;
    std::int16_t PlayerX;
    std::vector<std::string> Texts;
};

void PrintTo(const TSequenceCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class LessonCommands : public LessonSequence, public ::testing::WithParamInterface<TSequenceCase> {};

TEST_P(LessonCommands, StartTheirLessonWithItsText) {
    const TSequenceCase& Case = GetParam();
    Run(Case.Commands);
    EXPECT_EQ(Game().Lesson, Case.Lesson);
    EXPECT_EQ(Game().PlayerX, Case.PlayerX);
    EXPECT_EQ(Game().At(Case.PlayerX, 1), ckPlayer);
    EXPECT_EQ(Texts.Read, Case.Texts);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LessonCommands,
    ::testing::Values(
        TSequenceCase{"the start", "", 0, 1, {"lesson 0"}},
        TSequenceCase{"next and prev", "NNP", 1, 2, {"lesson 0", "lesson 1", "lesson 2", "lesson 1"}},
        TSequenceCase{"prev on the first lesson shows it again", "lP", 0, 1, {"lesson 0", "lesson 0"}},
        TSequenceCase{"next on the last lesson restarts it and keeps its text",
                      "NNlN",
                      2,
                      3,
                      {"lesson 0", "lesson 1", "lesson 2"}},
        TSequenceCase{"reset restarts the lesson and keeps its text", "NllR", 1, 2, {"lesson 0", "lesson 1"}},
        TSequenceCase{"the menu jumps to its lesson", "2", 2, 3, {"lesson 0", "lesson 2"}},
        TSequenceCase{"a jump to a missing lesson restarts the board loaded last",
                      "1l7",
                      6,
                      2,
                      {"lesson 0", "lesson 1"}},
        TSequenceCase{
            "after a jump to a missing lesson, next tries it again", "17N", 6, 2, {"lesson 0", "lesson 1"}}),
    [](const auto& Info) { return TestName(Info.param.Name); });

// A start of the lesson being played is a step of the move list: undo brings back the position before it,
// with its moves and the move it could redo. After "ll" and an undo the player stands one cell right of its
// start, with one move to redo.
struct TRestartCase {
    const char* Name;
    const char* Before; // up to the position before the restart
    const char* Restart;
    bool Undoable;
    std::int16_t Lesson;  // the lesson before the restart
    std::int16_t PlayerX; // where the player starts after it
};

void PrintTo(const TRestartCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class LessonRestarts : public LessonSequence, public ::testing::WithParamInterface<TRestartCase> {};

TEST_P(LessonRestarts, AreUndoneWithTheListBeforeThem) {
    const TRestartCase& Case = GetParam();
    Run(Case.Before);
    const TGameRec Before = Game();
    ASSERT_EQ(Before.PlayerX, Case.Lesson + 2);
    Run(Case.Restart);
    ASSERT_EQ(Game().PlayerX, Case.PlayerX);
    EXPECT_EQ(Session.CanUndo(), Case.Undoable);
    if (!Case.Undoable)
        return;
    EXPECT_FALSE(Session.CanRedo());
    ASSERT_TRUE(Session.Undo());
    EXPECT_TRUE(Game() == Before);
    EXPECT_EQ(Game().Lesson, Case.Lesson);
    ASSERT_TRUE(Session.CanRedo());
    ASSERT_TRUE(Session.Redo());
    EXPECT_EQ(Game().PlayerX, Case.Lesson + 3);
    EXPECT_TRUE(Session.CanUndo());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LessonRestarts,
    ::testing::Values(TRestartCase{"reset", "Nllu", "R", true, 1, 2},
                      TRestartCase{"prev on the first lesson", "llu", "P", true, 0, 1},
                      TRestartCase{"next on the last lesson", "NNllu", "N", true, 2, 3},
                      TRestartCase{"a jump to a missing lesson", "Nllu", "7", true, 1, 2},
                      TRestartCase{"a jump to the lesson being played", "Nllu", "1", true, 1, 2},
                      TRestartCase{"next onto another lesson begins a new list", "Nllu", "N", false, 1, 3}),
    [](const auto& Info) { return TestName(Info.param.Name); });

// After Reset, the moves made and undone: the next undo goes back before the Reset.
TEST_F(LessonSequence, UndoGoesBackPastTheMovesAfterAReset) {
    Run("lRll");
    EXPECT_TRUE(Session.Undo());
    EXPECT_TRUE(Session.Undo());
    EXPECT_EQ(Game().PlayerX, 1);
    EXPECT_TRUE(Session.Undo());
    EXPECT_EQ(Game().PlayerX, 2);
    EXPECT_TRUE(Session.Undo());
    EXPECT_EQ(Game().PlayerX, 1);
    EXPECT_FALSE(Session.CanUndo());
}

TEST_F(LessonSequence, EveryStartClearsAroundTheBoard) {
    Session.Next();
    Session.Reset();
    EXPECT_EQ(Texts.BoardsCleared, 3);
}

TEST_F(SessionTest, AKeyThatSolvesTheLessonStartsTheNextOne) {
    WriteLesson(0, {"@X"});
    WriteLesson(1, {"  @", "", "*"});
    Session.Begin(0);
    EXPECT_TRUE(Session.PlayKey(TStep{1, 0}));
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_FALSE(Game().Finished);
    EXPECT_EQ(Game().PlayerX, 3);
    EXPECT_EQ(Texts.Read, (std::vector<std::string>{"lesson 0", "lesson 1"}));
    EXPECT_FALSE(Session.CanUndo()) << "the new lesson has no moves yet";
}

// Solving the last lesson starts it again (there is no next board file); the tutorial is complete until the
// next move.
TEST_F(SessionTest, SolvingTheLastLessonCompletesTheTutorial) {
    WriteLesson(0, {"@X", "*"});
    Session.Begin(0);
    Keys("jkl");
    EXPECT_EQ(Game().Lesson, 0);
    EXPECT_EQ(Game().PlayerX, 1) << "the lesson started again";
    EXPECT_TRUE(Session.Status().TutorialComplete);
    EXPECT_EQ(StatusText(Session.Status()), "Lesson 1 finished in 3 moves\nTutorial complete!");
    Keys("x");
    EXPECT_TRUE(Session.Status().TutorialComplete) << "a key that makes no move";
    Keys("j");
    EXPECT_FALSE(Session.Status().TutorialComplete);
}

// The solved last lesson started again at once; undo goes back to the position before the finishing move,
// and redoing that move finishes the lesson again.
TEST_F(SessionTest, UndoAfterTheLastLessonGoesBackBeforeTheFinishingMove) {
    WriteLesson(0, {"@X", "*"});
    Session.Begin(0);
    Keys("jkl");
    ASSERT_TRUE(Session.Status().TutorialComplete);
    ASSERT_TRUE(Session.Undo());
    EXPECT_FALSE(Game().Finished);
    EXPECT_EQ(Game().PlayerX, 1);
    EXPECT_EQ(Game().MoneyCollected, 1);
    EXPECT_FALSE(Session.Status().TutorialComplete);
    ASSERT_TRUE(Session.Redo());
    EXPECT_FALSE(Game().Finished);
    EXPECT_EQ(Game().MoneyCollected, 0) << "the lesson started again";
    EXPECT_TRUE(Session.Status().TutorialComplete);
}

// A lesson whose text cannot be opened: the command ends there, with the new lesson started and its moves
// kept from its start.
TEST_F(SessionTest, AMissingTextEndsTheCommandWithTheLessonStarted) {
    WriteLesson(0, {"@"});
    WriteLesson(1, {" @  "}, "0", false);
    Session.Begin(0);
    EXPECT_THROW(Session.Next(), std::runtime_error);
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_EQ(Game().PlayerX, 2);
    Keys("l");
    EXPECT_TRUE(Session.Undo());
    EXPECT_EQ(Game().PlayerX, 2);
}

// The loaded half of a fresh record is all outside cells, and so is the board started from it.
TEST_F(SessionTest, WithoutTheFirstBoardFileTheFreshBoardStartsAndTheTextIsRead) {
    Folder.Write("tutor/tuttxt.0", "welcome\n");
    Session.Begin(0);
    EXPECT_EQ(Texts.Read, std::vector<std::string>{"welcome"});
    EXPECT_EQ(BoardToText(Game().Board), BoardToText(TGameRec{}.Board));
    EXPECT_EQ(Game().TimeLeft, -1);
}

TEST_F(SessionTest, ABadNumberInTheFirstBoardFileStartsNothing) {
    WriteLesson(0, {"@ O"}, "abc");
    EXPECT_THROW(Session.Begin(0), EConvertError);
    EXPECT_TRUE(Texts.Read.empty());
    EXPECT_EQ(BoardToText(Game().Board), BoardPicture({}));
    Keys("l");
    EXPECT_FALSE(Session.CanUndo());
}

TEST_F(SessionTest, ABoardFileOfAnyNameStartsWithoutAText) {
    Folder.Write("elsewhere", LessonFile({" @"}));
    EXPECT_FALSE(Session.BeginFile(Folder.Dir() + "missing"));
    EXPECT_TRUE(Session.BeginFile(Folder.Dir() + "elsewhere"));
    EXPECT_EQ(Game().PlayerX, 2);
    EXPECT_TRUE(Texts.Read.empty());
    Keys("l");
    EXPECT_TRUE(Session.CanUndo());
}

// Undo and redo put the position's labels up: a death shows them, the move before it hides them again.
TEST_F(SessionTest, UndoAndRedoShowThePositionsLabels) {
    WriteLesson(0, {"@ !"});
    Session.Begin(0);
    Keys("ll");
    ASSERT_TRUE(Game().Dead);
    ASSERT_TRUE(Log.DeathLabelsShown);
    ASSERT_TRUE(Session.Undo());
    EXPECT_FALSE(Game().Dead);
    EXPECT_FALSE(Log.DeathLabelsShown);
    ASSERT_TRUE(Session.Redo());
    EXPECT_TRUE(Log.DeathLabelsShown);
    EXPECT_FALSE(Session.CanRedo());
}

// The cells an explosion held back belong to the position undone: none waits for the timer.
TEST_F(SessionTest, UndoForgetsTheCellsHeldBackByAnExplosion) {
    WriteLesson(0, {"", "", "  O", "  @", "", "", "  B"});
    Session.Begin(0);
    Keys("l");
    ASSERT_EQ(Log.Explosions.size(), 1u);
    ASSERT_TRUE(Session.Undo());
    EXPECT_EQ(Game().At(3, 7), ckBomb);
    for (int X = 0; X < TBitVect::Columns; ++X)
        for (int Y = 0; Y < TBitVect::Rows; ++Y)
            ASSERT_FALSE(Session.Model().LaterCells.GetBit(X, Y)) << X << "," << Y;
}

// After a finish the status line says so, with the lesson now on the board, until the next move or command.
TEST_F(SessionTest, AFinishIsShownUntilTheNextMove) {
    WriteLesson(0, {"@ X"});
    WriteLesson(1, {"@ X"});
    WriteLesson(2, {"@ X"});
    Session.Begin(0);
    Keys("ll");
    const TStatusFacts Finished = Session.Status();
    ASSERT_TRUE(Finished.Finish);
    EXPECT_EQ(*Finished.Finish, (TLessonFinish{0, 2, std::nullopt}));
    EXPECT_EQ(StatusText(Finished), "Lesson 1 finished in 2 moves\nLesson 2 of 8");
    Keys("x");
    EXPECT_TRUE(Session.Status().Finish) << "a key that makes no move";
    Keys("l");
    EXPECT_FALSE(Session.Status().Finish);
    Keys("l");
    EXPECT_TRUE(Session.Status().Finish);
    Session.Reset();
    EXPECT_FALSE(Session.Status().Finish);
}

// Every finish goes into the progress; a lesson finished before shows its fewest moves in the finish line.
TEST_F(SessionTest, FinishesKeepTheFewestMoves) {
    WriteLesson(0, {"@ X"});
    TProgress Remembered;
    Remembered.Finish(0, 4);
    Session.SetProgress(Remembered);
    Session.Begin(0);
    Keys("ll");
    EXPECT_EQ(Session.Status().Finish, (TLessonFinish{0, 2, 2}));
    EXPECT_EQ(Session.Progress().FewestMoves(), (std::map<std::int16_t, std::size_t>{{0, 2}}));
    Keys("j lk hl l"); // a wait that changes nothing is no move
    EXPECT_EQ(Session.Status().Finish, (TLessonFinish{0, 6, 2}));
    EXPECT_EQ(Session.Progress().FewestMoves().at(0), 2u);
}

TEST(Progress, KeepsTheFewestMovesOfEachLesson) {
    TProgress Progress;
    EXPECT_EQ(Progress.Finish(3, 50), std::nullopt) << "the first finish";
    EXPECT_EQ(Progress.Finish(3, 60), 50u);
    EXPECT_EQ(Progress.Finish(3, 41), 41u);
    EXPECT_EQ(Progress.Finish(1, 9), std::nullopt);
    EXPECT_TRUE(Progress.Finished(1));
    EXPECT_FALSE(Progress.Finished(0));
    EXPECT_EQ(Progress.FewestMoves(), (std::map<std::int16_t, std::size_t>{{1, 9}, {3, 41}}));
}

// Hints play a way to the finish, the first one searched and the rest kept; the last one starts the next
// lesson. Every hint is an ordinary move, undone like any other.
TEST_F(SessionTest, HintsPlayAWayToTheFinish) {
    WriteLesson(0, {"@ *", "", "  X"});
    WriteLesson(1, {" @"});
    Session.Begin(0);
    EXPECT_EQ(Session.Hint({}), hoMoved);
    EXPECT_EQ(Session.MovesPlayed(), 1u);
    ASSERT_TRUE(Session.Undo());
    EXPECT_EQ(Session.MovesPlayed(), 0u);
    int Hints = 1;
    THintOutcome Outcome = hoMoved;
    while (Outcome == hoMoved && Hints < 20) {
        Outcome = Session.Hint({});
        ++Hints;
    }
    EXPECT_EQ(Outcome, hoFinished);
    EXPECT_EQ(Hints, 5) << "one undone, then the four moves of the shortest way";
    EXPECT_EQ(Game().Lesson, 1);
    EXPECT_EQ(Session.Status().Finish, (TLessonFinish{0, 4, std::nullopt}));
}

// A hint from where the player went off the way searches again.
TEST_F(SessionTest, AHintAfterOtherMovesSearchesAgain) {
    WriteLesson(0, {"@   ", " :::", "   X"});
    Session.Begin(0);
    ASSERT_EQ(Session.Hint({}), hoMoved);
    Keys("hh");
    THintOutcome Outcome = hoMoved;
    for (int Hint = 0; Hint < 20 && Outcome == hoMoved; ++Hint)
        Outcome = Session.Hint({});
    EXPECT_EQ(Outcome, hoFinished);
}

// Money that stone walls shut in: no way, the status line says so, and nothing moves.
TEST_F(SessionTest, WithoutAWayAHintMovesNothingAndTheStatusLineSaysSo) {
    WriteLesson(0, {"   ###", "@  #*#", "   ###", "X"});
    Session.Begin(0);
    EXPECT_EQ(Session.Hint({}), hoNoWay);
    EXPECT_EQ(Session.MovesPlayed(), 0u);
    EXPECT_EQ(StatusText(Session.Status()), "Lesson 1 of 8\nNo way to finish from here: undo or reset");
    EXPECT_EQ(Session.Hint({}), hoNoWay);
    Keys("l");
    EXPECT_EQ(Session.Status().Way, wnNone) << "a move forgets what the search found";
}

// Lesson 6's start takes some 23,000 positions to solve, far more than a millisecond.
TEST_F(SessionTest, AHintThatRunsOutOfTimeMovesNothing) {
    std::ifstream Lesson6(KELVARN_LESSON_FOLDER "/tutor.6", std::ios::binary);
    Session.BeginBoard(std::string(std::istreambuf_iterator<char>(Lesson6), {}));
    TSolveLimits Short;
    Short.Time = std::chrono::milliseconds(1);
    EXPECT_EQ(Session.Hint(Short), hoNotFound);
    EXPECT_EQ(Session.MovesPlayed(), 0u);
    EXPECT_EQ(StatusText(Session.Status()), "Lesson 1 of 8\nNo way found in time");
    EXPECT_EQ(Session.Hint({}), hoMoved) << "with time enough";
}

// Positions for a search in the background: those that moves, undos and redos make, each once; what the
// search found holds only while its position is on the board.
TEST_F(SessionTest, PositionsToCheckComeFromMovesAndEachOnce) {
    WriteLesson(0, {"@  ", " #", "X"});
    Session.Begin(0);
    EXPECT_FALSE(Session.TakePositionToCheck()) << "a lesson start is no move";
    Keys("l");
    const auto First = Session.TakePositionToCheck();
    ASSERT_TRUE(First);
    EXPECT_TRUE(First->Game == Game());
    EXPECT_FALSE(Session.TakePositionToCheck());
    Keys("l");
    const auto Second = Session.TakePositionToCheck();
    ASSERT_TRUE(Second);
    Session.NoWayFound(First->Number);
    EXPECT_EQ(Session.Status().Way, wnNone) << "the position searched is gone";
    Session.NoWayFound(Second->Number);
    EXPECT_EQ(Session.Status().Way, wnNoWay);
    ASSERT_TRUE(Session.Undo());
    EXPECT_EQ(Session.Status().Way, wnNone);
    EXPECT_TRUE(Session.TakePositionToCheck());
    Session.Reset();
    EXPECT_FALSE(Session.TakePositionToCheck());
}

struct TStatusTextCase {
    const char* Name;
    TStatusFacts Facts;
    const char* Text;
};

void PrintTo(const TStatusTextCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StatusLineText : public ::testing::TestWithParam<TStatusTextCase> {};

TEST_P(StatusLineText, SaysWhatTheFactsSay) {
    EXPECT_EQ(StatusText(GetParam().Facts), GetParam().Text);
}

TStatusFacts FactsOf(std::int16_t Lesson, std::optional<TLessonFinish> Finish = std::nullopt,
                     bool Complete = false) {
    TStatusFacts Result;
    Result.Lesson = Lesson;
    Result.Finish = Finish;
    Result.TutorialComplete = Complete;
    Result.MovesPlayed = 7;
    return Result;
}

INSTANTIATE_TEST_SUITE_P(
    Facts, StatusLineText,
    ::testing::Values(TStatusTextCase{"the last lesson", FactsOf(7),
                                      "Lesson 8 of 8\nMoney: 0 of 0\nMonsters left: 0\nMoves: 7"},
                      TStatusTextCase{"a lesson after the tutorial's", FactsOf(8),
                                      "Lesson 9\nMoney: 0 of 0\nMonsters left: 0\nMoves: 7"},
                      TStatusTextCase{"a lesson before the first", FactsOf(-1),
                                      "Lesson 0\nMoney: 0 of 0\nMonsters left: 0\nMoves: 7"},
                      TStatusTextCase{"a finish in one move", FactsOf(3, TLessonFinish{2, 1, std::nullopt}),
                                      "Lesson 3 finished in 1 move\nLesson 4 of 8"},
                      TStatusTextCase{"a finish of a lesson finished before",
                                      FactsOf(2, TLessonFinish{1, 48, 45}),
                                      "Lesson 2 finished in 48 moves (best 45)\nLesson 3 of 8"},
                      TStatusTextCase{"the tutorial complete", FactsOf(7, TLessonFinish{7, 43, 43}, true),
                                      "Lesson 8 finished in 43 moves (best 43)\nTutorial complete!"}),
    [](const auto& Info) { return TestName(Info.param.Name); });

struct TStatusCase {
    const char* Name;
    std::vector<std::string> Rows;
    const char* TimeLimit;
    const char* Keys;
    const char* Status;
};

void PrintTo(const TStatusCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// The player at (2, 2); a monster walled in at the far corner, where it cannot reach the player.
std::vector<std::string> Corner(const std::string& SecondRow) {
    return {"",
            " @" + SecondRow,
            "",
            "",
            "",
            "",
            "",
            "",
            std::string(28, ' ') + "==",
            std::string(28, ' ') + "=M"};
}

class StatusLine : public SessionTest, public ::testing::WithParamInterface<TStatusCase> {};

TEST_P(StatusLine, ShowsTheCountersAfterEveryKey) {
    const TStatusCase& Case = GetParam();
    WriteLesson(0, Case.Rows, Case.TimeLimit);
    Session.Begin(0);
    Keys(Case.Keys);
    EXPECT_EQ(StatusText(Session.Status()), Case.Status);
}

INSTANTIATE_TEST_SUITE_P(
    Lessons, StatusLine,
    ::testing::Values(TStatusCase{"at the start", Corner("  **"), "0", "",
                                  "Lesson 1 of 8\nMoney: 0 of 2\nMonsters left: 1\nMoves: 0"},
                      TStatusCase{"after collecting money", Corner("*  *"), "0", "l",
                                  "Lesson 1 of 8\nMoney: 1 of 2\nMonsters left: 1\nMoves: 1"},
                      TStatusCase{"a key that makes no move", Corner("*"), "0", "x",
                                  "Lesson 1 of 8\nMoney: 0 of 1\nMonsters left: 1\nMoves: 0"},
                      TStatusCase{"a timed lesson at its start", Corner(""), "20", "",
                                  "Lesson 1 of 8\nMoney: 0 of 0\nMonsters left: 1\nMoves left: 20"},
                      TStatusCase{"a timed lesson after three moves and a wait", Corner(""), "20", "lj h",
                                  "Lesson 1 of 8\nMoney: 0 of 0\nMonsters left: 1\nMoves left: 16"},
                      TStatusCase{
                          "baby monsters to cage",
                          {" @", "", "", "", "         S", "", "           +"},
                          "0",
                          "l",
                          "Lesson 1 of 8\nMoney: 0 of 0\nMonsters left: 0\nBabies to cage: 1\nMoves: 1"},
                      TStatusCase{"baby monsters without a cage",
                                  {" @", "", "", "", "         S"},
                                  "0",
                                  "",
                                  "Lesson 1 of 8\nMoney: 0 of 0\nMonsters left: 0\nMoves: 0"}),
    [](const auto& Info) { return TestName(Info.param.Name); });

} // namespace

} // namespace kelvarn
