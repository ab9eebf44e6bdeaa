// The solver: ways from lesson starts and later positions, proofs that none exists, its limits; every way
// found is played back through the rules.
#include "board/board_file.h"
#include "rules/game_rules.h"
#include "rules/quiet_view.h"
#include "session/solver.h"
#include "session/solver_bounds.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace kelvarn {

namespace {

using namespace std::chrono_literals;

// One key press as the window plays it.
void Press(TGameRules& Rules, TStep Step) {
    Rules.PlayTurn(Step);
    Rules.DrawBoard(false);
}

// A lesson started from its board file as the window starts it, then Keys pressed (up to the one that
// finishes it).
TGameRec Played(std::string_view BoardFile, std::string_view Keys) {
    TBoardModel Model = StartedLesson(BoardFile);
    TQuietView View;
    TGameRules Rules(Model, View);
    for (char Key : Keys) {
        if (Model.Game.Finished)
            break;
        Rules.PlayTurn(CharacterKeyStep(Key));
        Rules.DrawBoard(false);
    }
    return Model.Game;
}

// The board file of a shipped lesson.
std::string LessonFile(int Lesson) {
    std::ifstream File(KELVARN_LESSON_FOLDER "/tutor." + std::to_string(Lesson), std::ios::binary);
    EXPECT_TRUE(File.is_open()) << "lesson " << Lesson;
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// A board file of rows (missing rows and the rest of a row stay empty), then its time limit and records.
std::string Board(const std::vector<std::string>& Rows, int TimeLimit = 0, const std::string& Records = "") {
    std::string Bytes;
    for (std::size_t Y = 0; Y < BoardHeight; ++Y)
        Bytes += (Y < Rows.size() ? Rows[Y] : "") + "\r\n";
    return Bytes + std::to_string(TimeLimit) + "\r\n" + Records;
}

std::string KeysOf(const std::vector<TStep>& Steps) {
    std::string Keys;
    for (const TStep& Step : Steps)
        Keys += StepKey(Step);
    return Keys;
}

TSolveLimits Limits(std::chrono::milliseconds Time) {
    TSolveLimits Result;
    Result.Time = Time;
    return Result;
}

std::map<int, std::size_t> KnownSolutionLengths() {
    std::map<int, std::size_t> Lengths;
    std::ifstream File(KELVARN_SOLUTIONS_FILE);
    for (std::string Line; std::getline(File, Line);)
        if (const std::size_t Blank = Line.find(' '); Blank != std::string::npos && Blank > 0)
            Lengths[std::stoi(Line.substr(0, Blank))] = Line.size() - Blank - 1;
    return Lengths;
}

class SolverLessonStart : public ::testing::TestWithParam<int> {};

TEST_P(SolverLessonStart, FindsAWayNoLongerThanTheKnownSolution) {
    const int Lesson = GetParam();
    const TGameRec Start = Played(LessonFile(Lesson), "");
    const TSolveResult Result = Solve(Start, Limits(60s));
    ASSERT_EQ(Result.Outcome, soFound);
    EXPECT_LE(Result.Steps.size(), KnownSolutionLengths().at(Lesson));
    EXPECT_TRUE(FinishesLesson(Start, Result.Steps)) << KeysOf(Result.Steps);
    EXPECT_EQ(FindLoss(Start), lsNone);
    EXPECT_GT(Result.Figures.Positions, 0u);
    EXPECT_GT(Result.Figures.PeakBytes, 0u);
}

INSTANTIATE_TEST_SUITE_P(Lessons, SolverLessonStart, ::testing::Range(0, 8));

struct TPositionCase {
    const char* Name;
    std::string Lesson; // the board file
    std::string Keys;   // pressed after the start
    TSolveOutcome Outcome;
    TLoss Loss = lsNone;      // the cheap test's, and the search's for soNone
    std::size_t MostKeys = 0; // for soFound: the shortest way's length, when known
};

void PrintTo(const TPositionCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// A stone in a corridor (row 2) before the only cell that leads to the money above it. Dug from below, it
// drops out of the way; pushed to the end of the corridor, it stays there for good.
const std::vector<std::string> StoneBeforeMoney = {
    "#####*#",
    "#X@ O #",
    "### :##",
    "#######",
};

// A stone to push into a shaft, where it falls onto a bomb beside the money (or the exit).
const std::vector<std::string> StoneOverBombByMoney = {" @O    X", "### ####", "###B*###", "########"};
const std::vector<std::string> StoneOverBombByExit = {" @O     ", "### ####", "###BX###", "########"};

class SolverPosition : public ::testing::TestWithParam<TPositionCase> {};

TEST_P(SolverPosition, DecidesAsExpected) {
    const TPositionCase& Case = GetParam();
    const TGameRec Position = Played(Case.Lesson, Case.Keys);
    const TSolveResult Result = Solve(Position, Limits(60s));
    EXPECT_EQ(Result.Outcome, Case.Outcome) << KeysOf(Result.Steps);
    EXPECT_EQ(FindLoss(Position), Case.Loss);
    if (Result.Outcome == soFound) {
        EXPECT_TRUE(FinishesLesson(Position, Result.Steps)) << KeysOf(Result.Steps);
        if (Case.MostKeys > 0) {
            EXPECT_LE(Result.Steps.size(), Case.MostKeys) << KeysOf(Result.Steps);
        }
    } else {
        EXPECT_TRUE(Result.Steps.empty());
        EXPECT_EQ(Result.Loss, Case.Loss);
        EXPECT_EQ(Result.StoppedBy, srNone);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SolverPosition,
    ::testing::Values(
        TPositionCase{"AfterAFallingBoulder", LessonFile(5), "lklllj", soNone, lsDead},
        TPositionCase{"AfterAHungryMonster", LessonFile(5), "hlljhlll", soNone, lsDead},
        TPositionCase{"AfterABoulderWithBabyMonsters", LessonFile(6), "hhlhhhkhhhjjh", soNone, lsDead},
        TPositionCase{"AfterTheClockRanOut", LessonFile(4), std::string(30, ' '), soNone, lsDead},
        TPositionCase{"AfterStepsAway", LessonFile(7), "jjjjjhhkk", soFound},
        TPositionCase{"LastMomentForTheCapsule", LessonFile(4), std::string(26, ' '), soFound},
        TPositionCase{"TooLateForTheCapsule", LessonFile(4), std::string(27, ' '), soNone, lsTooLittleTime},
        TPositionCase{"ExitOnTheLastTick", Board({"@   X"}, 4), "", soFound, lsNone, 4},
        TPositionCase{"ExitOneStepBeyondTheClock", Board({"@    X"}, 4), "", soNone, lsTooLittleTime},
        TPositionCase{"StoneDugOutOfTheWay", Board(StoneBeforeMoney), "", soFound, lsNone, 13},
        TPositionCase{"ArrivingOnTheExitReplacesIt", Board({"*:X", "@TX"}, 0, "A 3 1\r\n"), "", soFound,
                      lsNone, 3},
        TPositionCase{"StonePushedIntoTheCorner", Board(StoneBeforeMoney), "ll", soNone, lsWalledOff},
        TPositionCase{"TwoStonesSideBySideBlockEachOther", Board({"@ OO*X", "######"}), "", soNone,
                      lsWalledOff},
        TPositionCase{"MoneyBlownUp", Board(StoneOverBombByMoney), "l", soNone, lsMoneyGone},
        TPositionCase{"ExitBlownUp", Board(StoneOverBombByExit), "l", soNone, lsExitGone},
        TPositionCase{"MonsterComesUpTheShaft", LessonFile(5), "llh ", soNone},
        TPositionCase{"EveryPositionTried", Board({"@ O*X", "#####"}), "", soNone}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct TIdleCase {
    const char* Name;
    std::vector<std::string> Rows;
    std::string Records;
    std::vector<std::string> Idle; // the rows with idle dirt as '.', idle funky dirt as ','
};

void PrintTo(const TIdleCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SolverIdleDirt : public ::testing::TestWithParam<TIdleCase> {};

// Dirt is idle only where no object and no monster can ever come: positions that differ there are merged.
TEST_P(SolverIdleDirt, IsTheDirtNothingButThePlayerMeets) {
    const TIdleCase& Case = GetParam();
    const TGameRec Start = Played(Board(Case.Rows, 0, Case.Records), "");
    const TWalkBound Bound(Start);
    std::vector<std::string> Shown = Case.Rows;
    for (const TIdleDirt& Dirt : Bound.IdleDirt()) {
        const std::size_t X = static_cast<std::size_t>(Dirt.Cell / BoardHeight);
        const std::size_t Y = static_cast<std::size_t>(Dirt.Cell % BoardHeight);
        if (Y < Shown.size() && X < Shown[Y].size() && CharToCell(Case.Rows[Y][X]) == Dirt.Kind)
            Shown[Y][X] = Dirt.Kind == ckDirt ? '.' : ',';
    }
    EXPECT_EQ(Shown, Case.Idle);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SolverIdleDirt,
    ::testing::Values(
        TIdleCase{"StonesFallAndArePushedButNeverRise",
                  {":::::", "::O::", ":::::"},
                  "",
                  {".....", "::O::", ":::::"}},
        TIdleCase{"BalloonsRiseAndArePushedButNeverFall",
                  {":::::", "::^::", ":::::"},
                  "",
                  {":::::", "::^::", "....."}},
        TIdleCase{"ArrowsAndRugsGoEveryWay",
                  {":::", ":<:", ":::", "   ", ":::", ":~:", ":::"},
                  "",
                  {":::", ":<:", ":::", "   ", ":::", ":~:", ":::"}},
        TIdleCase{"EachObjectGoesItsOwnWaysWhereAnotherWent", {": ", "O#", " ^"}, "", {": ", "O#", " ^"}},
        TIdleCase{"StoneWallsStopTheReach", {"::#::", "O:#::"}, "", {"..#..", "O:#.."}},
        TIdleCase{"MonstersReachTheirWholeRegion", {"M::#::", "####"}, "", {"M::#..", "####"}},
        TIdleCase{"BabyMonstersWalkOverDirtButNotFunkyDirt", {"S:%#%", "#####"}, "", {"S.%#,", "#####"}},
        TIdleCase{"TheArrivalSpotIsNeverIdle", {":::"}, "A 2 1\r\n", {".:."}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// From positions that random key runs reach in every lesson: a way found finishes the lesson, and the cheap
// test never calls such a position lost.
TEST(Solver, WaysFromRandomPositionsFinishAndAreNeverCalledLost) {
    std::mt19937 Rng(2026);
    std::uniform_int_distribution<int> RunLength(0, 60);
    std::uniform_int_distribution<std::size_t> AnyStep(0, AllSteps.size() - 1);
    for (int Lesson = 0; Lesson < 8; ++Lesson) {
        for (int Run = 0; Run < 12; ++Run) {
            std::string Keys;
            for (int Key = RunLength(Rng); Key > 0; --Key)
                Keys += StepKey(AllSteps[AnyStep(Rng)]);
            const TGameRec Position = Played(LessonFile(Lesson), Keys);
            const TSolveResult Result = Solve(Position, Limits(60s));
            ASSERT_NE(Result.Outcome, soNotFound) << Lesson << " '" << Keys << "'";
            if (Result.Outcome == soFound) {
                EXPECT_TRUE(FinishesLesson(Position, Result.Steps)) << Lesson << " '" << Keys << "'";
                EXPECT_EQ(FindLoss(Position), lsNone) << Lesson << " '" << Keys << "'";
            }
        }
    }
}

// Everything a turn reads and changes, as bytes: two records with the same key are the same position.
std::string PositionKey(const TGameRec& Game) {
    std::string Key;
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            Key += static_cast<char>(Game.At(X, Y));
    for (int Value : {int{Game.PlayerX}, int{Game.PlayerY}, int{Game.TimeLeft}, int{Game.MoneyCollected},
                      int{Game.MoneyTotal}, int{Game.MonstersLeft}, int{Game.BabiesToCage}, int{Game.Dead}})
        Key += std::to_string(Value) + ',';
    for (int I = 0; I < Game.Monsters.Count; ++I) {
        const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
        for (int Value :
             {int{Creature.X}, int{Creature.Y}, int{Creature.DX}, int{Creature.DY}, int{Creature.Under}})
            Key += std::to_string(Value) + ',';
    }
    return Key;
}

// The plain search the solver must agree with: breadth first over whole positions, so the first way found is
// a shortest one. The number of key presses, -1 when every position was tried, -2 when there were too many.
int ShortestWay(const TGameRec& Start, std::size_t MostPositions) {
    std::unordered_set<std::string> Seen{PositionKey(Start)};
    std::vector<TGameRec> Level{Start};
    TQuietView View;
    for (int Moves = 1; !Level.empty(); ++Moves) {
        std::vector<TGameRec> Next;
        for (const TGameRec& From : Level) {
            for (const TStep& Step : AllSteps) {
                TBoardModel Model;
                Model.Game = From;
                TGameRules Rules(Model, View);
                Press(Rules, Step);
                if (Model.Game.Finished)
                    return Moves;
                if (!Model.Game.Dead && Seen.insert(PositionKey(Model.Game)).second)
                    Next.push_back(Model.Game);
                if (Seen.size() > MostPositions)
                    return -2;
            }
        }
        Level = std::move(Next);
    }
    return -1;
}

// A small lesson of random cells in the top left corner, walled in, with a clock now and then and creature
// records of every kind a lesson file can hold.
std::string RandomSmallLesson(std::mt19937& Rng) {
    const auto Below = [&Rng](int N) { return std::uniform_int_distribution<int>(0, N - 1)(Rng); };
    const std::string Common = "       ::::OO**#MS+=^<>~BTC!/\\X";
    std::vector<std::string> Rows(BoardHeight, std::string(BoardWidth, '#'));
    const int Width = 3 + Below(4);
    const int Height = 2 + Below(2);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Rows[static_cast<std::size_t>(Y)][static_cast<std::size_t>(X)] =
                Common[static_cast<std::size_t>(Below(static_cast<int>(Common.size())))];
    Rows[static_cast<std::size_t>(Below(Height))][static_cast<std::size_t>(Below(Width))] = 'X';
    Rows[static_cast<std::size_t>(Below(Height))][static_cast<std::size_t>(Below(Width))] = '@';
    std::string Records;
    if (Below(3) == 0)
        Records += "A " + std::to_string(1 + Below(Width)) + ' ' + std::to_string(1 + Below(Height)) + "\r\n";
    if (Below(4) == 0)
        Records +=
            "d " + std::to_string(1 + Below(Width)) + ' ' + std::to_string(1 + Below(Height)) + " 1 0\r\n";
    return Board(Rows, Below(3) == 0 ? 3 + Below(12) : 0, Records);
}

// On hundreds of small random lessons the solver agrees with the plain search: it finds a way no longer than
// the shortest one, says none only when there is none, and the loss test never calls a lesson lost that can
// be finished.
TEST(Solver, AgreesWithAPlainSearchOnSmallRandomLessons) {
    std::mt19937 Rng(26);
    int Ways = 0, Nones = 0;
    for (int Trial = 0; Trial < 400; ++Trial) {
        const std::string Lesson = RandomSmallLesson(Rng);
        const TGameRec Start = Played(Lesson, "");
        const int Shortest = ShortestWay(Start, 20000);
        if (Shortest == -2)
            continue;
        const TSolveResult Result = Solve(Start, Limits(60s));
        const std::string Picture = BoardToText(Start.Board).substr(0, 4 * (BoardWidth + 1));
        if (Shortest > 0) {
            ++Ways;
            ASSERT_EQ(Result.Outcome, soFound) << Picture;
            EXPECT_LE(Result.Steps.size(), static_cast<std::size_t>(Shortest)) << Picture;
            EXPECT_TRUE(FinishesLesson(Start, Result.Steps)) << Picture;
            EXPECT_EQ(FindLoss(Start), lsNone) << Picture;
        } else {
            ++Nones;
            EXPECT_EQ(Result.Outcome, soNone) << Picture;
        }
    }
    // The lessons must try both sides.
    EXPECT_GT(Ways, 20);
    EXPECT_GT(Nones, 20);
}

// Dirt under a row of stones, and money under a stone in a shaft: lost, which only an exhausted search could
// prove, and every cell dug under the stones makes new positions, more than any limit allows.
TGameRec EndlessPosition() {
    std::vector<std::string> Rows(BoardHeight, std::string(BoardWidth, ':'));
    Rows[0] = "@X" + std::string(BoardWidth - 2, 'O');
    Rows[8][28] = '#';
    Rows[8][29] = 'O';
    Rows[9][28] = '#';
    Rows[9][29] = '*';
    return Played(Board(Rows), "");
}

TEST(SolverLimits, TimeEndsTheSearch) {
    const TSolveResult Result = Solve(EndlessPosition(), Limits(50ms));
    EXPECT_EQ(Result.Outcome, soNotFound);
    EXPECT_EQ(Result.StoppedBy, srTime);
    EXPECT_GE(Result.Figures.Time, 50ms);
    EXPECT_GT(Result.Figures.Positions, 0u);
}

TEST(SolverLimits, MemoryEndsTheSearch) {
    TSolveLimits Small = Limits(60s);
    Small.MemoryBytes = std::size_t{1} << 20;
    const TSolveResult Result = Solve(EndlessPosition(), Small);
    EXPECT_EQ(Result.Outcome, soNotFound);
    EXPECT_EQ(Result.StoppedBy, srMemory);
    EXPECT_LE(Result.Figures.PeakBytes, Small.MemoryBytes);
    EXPECT_GT(Result.Figures.PeakBytes, Small.MemoryBytes / 2);
}

TEST(SolverLimits, AnotherThreadStopsTheSearch) {
    std::stop_source Stopper;
    TSolveLimits Stoppable = Limits(60s);
    Stoppable.Stop = Stopper.get_token();
    TSolveResult Result;
    std::thread Search([&] { Result = Solve(EndlessPosition(), Stoppable); });
    std::this_thread::sleep_for(20ms);
    Stopper.request_stop();
    Search.join();
    EXPECT_EQ(Result.Outcome, soNotFound);
    EXPECT_EQ(Result.StoppedBy, srStopped);
    EXPECT_LT(Result.Figures.Time, 10s);
}

// A way counts only when its last key finishes the lesson: not one that stops short, nor one with keys left.
TEST(Solver, FinishesLessonOnlyWithTheLastKey) {
    const TGameRec Start = Played(Board({"@:*X"}), "");
    const auto Steps = [](std::string_view Keys) {
        std::vector<TStep> Result;
        for (char Key : Keys)
            Result.push_back(*CharacterKeyStep(Key));
        return Result;
    };
    EXPECT_TRUE(FinishesLesson(Start, Steps("lll")));
    EXPECT_TRUE(FinishesLesson(Start, Steps(" lll")));
    EXPECT_FALSE(FinishesLesson(Start, Steps("ll")));
    EXPECT_FALSE(FinishesLesson(Start, Steps("llll")));
    EXPECT_FALSE(FinishesLesson(Start, Steps("")));
}

// The window searches in the background while its own thread plays: searches at once share nothing.
TEST(Solver, SearchesOnSeveralThreadsGiveWhatOneGives) {
    std::vector<TGameRec> Positions;
    for (int Lesson : {1, 5, 6, 7})
        Positions.push_back(Played(LessonFile(Lesson), ""));
    std::vector<TSolveResult> Alone;
    for (const TGameRec& Position : Positions)
        Alone.push_back(Solve(Position, Limits(60s)));
    std::vector<TSolveResult> Together(Positions.size());
    {
        std::vector<std::jthread> Threads;
        for (std::size_t I = 0; I < Positions.size(); ++I)
            Threads.emplace_back([&, I] { Together[I] = Solve(Positions[I], Limits(60s)); });
    }
    for (std::size_t I = 0; I < Positions.size(); ++I) {
        EXPECT_EQ(Together[I].Outcome, Alone[I].Outcome);
        EXPECT_EQ(Together[I].Steps, Alone[I].Steps);
        EXPECT_EQ(Together[I].Figures.Positions, Alone[I].Figures.Positions);
    }
}

TEST(Solver, FinishedPositionNeedsNoKeys) {
    const TGameRec Finished = Played(Board({"@X"}), "l");
    ASSERT_TRUE(Finished.Finished);
    const TSolveResult Result = Solve(Finished);
    EXPECT_EQ(Result.Outcome, soFound);
    EXPECT_TRUE(Result.Steps.empty());
}

} // namespace

} // namespace kelvarn
