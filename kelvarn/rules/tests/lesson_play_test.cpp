// The entry points of every front end: starting a loaded lesson (the playing half, the counters, what the
// window is asked to do and when) and one turn per key press.
#include "board/tests/board_text.h"
#include "rules/game_rules.h"
#include "rules/turn_log.h"
#include "turn_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

// Every marked cell of the matrix, "X,Y" each.
std::vector<std::string> Marked(const TBitVect& Bits) {
    // X is the outer loop, so the cells come out column by column: 2,1 is listed before 3,1, and
    // 2,9 also before 3,1. Expected lists must use this order.
    std::vector<std::string> Cells;
    for (int X = 0; X < TBitVect::Columns; ++X)
        for (int Y = 0; Y < TBitVect::Rows; ++Y)
            if (Bits.GetBit(X, Y))
                Cells.push_back(std::to_string(X) + ',' + std::to_string(Y));
    return Cells;
}

// Records the calls, a run of cell drawings as one "drawing", and what the model looks like when each drawing
// begins.
class TRecordingView : public TTurnLog {
public:
    // Only a reference is kept, so the model must outlive the view. It also lets DrawCell read the
    // state of the moment, not that of construction.
    explicit TRecordingView(const TBoardModel& Watched) : Model(Watched) {}

    struct TDrawing {
        std::string Board;
        std::string Monsters;
        std::vector<std::string> Marked;
        bool Dead = true;
        int Cells = 0;
    };

    void HideDeathLabels() override { Calls.push_back("HideDeathLabels"); }
    void SetDeadText(const std::string& Text) override { Calls.push_back("SetDeadText " + Text); }
    void UpdateLabels() override { Calls.push_back("UpdateLabels"); }
    void PlaySound() override { Calls.push_back("PlaySound"); }
    void DrawCell(int, int, TCellKind) override {
        // Only the first cell of a run opens a new entry; any other recorded call ends the run.
        // Two full drawings with no call between them would count as one, with twice the cells.
        if (Calls.empty() || Calls.back() != "drawing") {
            Calls.push_back("drawing");
            // The snapshot is taken at the first cell, so it shows the marks as they are before
            // the drawing has finished with them. The cell count starts at 0 because the line
            // after the block counts this first cell too.
            Drawings.push_back({BoardToText(Model.Game.Board), MonsterListText(Model.Game.Monsters),
                                Marked(Model.ChangedCells), Model.Game.Dead, 0});
        }
        ++Drawings.back().Cells;
    }

    std::vector<std::string> Calls;
    std::vector<TDrawing> Drawings;

private:
    const TBoardModel& Model;
};

TEST(StartLesson, CallsTheViewInOrderAndDrawsTheCopiedBoardBeforeTheScan) {
    TBoardModel Model;
    LoadBoardFromBytes(LessonFile({"@ M", "  *", "", "", "", "", " S"}, {"0", "A 5 5"}), Model.Game);
    // Leftovers from an earlier game: a dead player, a creature at 9,9 and a mark at 9,9. None of
    // them may show up in the expectations below.
    Model.Game.Dead = true;
    Model.Game.Monsters.Add(9, 9, 0, 0);
    Model.ChangedCells.SetBit(9, 9);

    TRecordingView View(Model);
    TGameRules Rules(Model, View);
    // The callback writes into the same list as the view, so its place among the view's calls can
    // be compared.
    Rules.StartLoadedLesson([&View] { View.Calls.push_back("BeforeDrawing"); });

    EXPECT_EQ(View.Calls, (std::vector<std::string>{"HideDeathLabels", "drawing", "UpdateLabels", "PlaySound",
                                                    "SetDeadText you are not dead.", "BeforeDrawing",
                                                    "drawing", "UpdateLabels", "PlaySound"}));
    // Stops the test here on a wrong count, since the entries are read by index below.
    ASSERT_EQ(View.Drawings.size(), 2u);
    // The copy is drawn whole: the start cell is still a start cell, the arrival-spot step has shown the
    // spot.
    const TRecordingView::TDrawing& Copied = View.Drawings[0];
    EXPECT_EQ(Copied.Cells, BoardWidth * BoardHeight);
    EXPECT_FALSE(Copied.Dead);
    EXPECT_EQ(Copied.Monsters, "{3,1 0,0 ' '} {2,7 0,0 ' '}");
    EXPECT_EQ(Copied.Board, BoardPicture({"& M", "  *", "", "", "    A", "", " S"}));
    // That drawing emptied the marks; the scan then marked the player, and the baby monster has its heading
    // before the last full drawing.
    const TRecordingView::TDrawing& Started = View.Drawings[1];
    EXPECT_EQ(Started.Cells, BoardWidth * BoardHeight);
    EXPECT_EQ(Started.Marked, std::vector<std::string>{"1,1"});
    EXPECT_EQ(Started.Board, BoardPicture({"@ M", "  *", "", "", "    A", "", " S"}));
    EXPECT_EQ(Started.Monsters, "{3,1 0,0 ' '} {2,7 0,-1 ' '}");
    // The last drawing clears the mark at 1,1 which it still saw when it began.
    EXPECT_EQ(Marked(Model.ChangedCells), std::vector<std::string>{});
}

// The window reads the lesson text just before the last drawing; a text that cannot be read ends the command
// there: the lesson has started, but its last drawing has not run.
TEST(StartLesson, AThrowingStepBeforeTheDrawingLeavesTheDrawingUndone) {
    TBoardModel Model;
    LoadBoardFromBytes(LessonFile({" @"}), Model.Game);
    TRecordingView View(Model);
    TGameRules Rules(Model, View);
    // The throw comes after the first drawing and the scan but before the second drawing. The mark
    // at 2,1 is therefore still set at the end: the scan made it and no drawing has cleared it.
    EXPECT_THROW(Rules.StartLoadedLesson([] { throw std::runtime_error("Cannot open file"); }),
                 std::runtime_error);
    EXPECT_EQ(View.Drawings.size(), 1u);
    EXPECT_EQ(BoardToText(Model.Game.Board), BoardPicture({" @"}));
    EXPECT_EQ(Model.Game.PlayerX, 2);
    EXPECT_EQ(Marked(Model.ChangedCells), std::vector<std::string>{"2,1"});
}

TEST(StartLesson, ResetsThePlayState) {
    TBoardModel Model;
    TGameRec& Game = Model.Game;
    LoadBoardFromBytes(LessonFile({"@"}, {"30"}), Game);
    // Each field gets a value that differs from the one expected after the start, so a field that
    // is not reset is noticed.
    Game.Dead = true;
    Game.Finished = true;
    Game.KilledBy = "a monster";
    Game.MoneyCollected = 5;
    Game.TimeLeft = 3;
    TTurnLog View;
    TGameRules Rules(Model, View);
    Rules.StartLoadedLesson();
    EXPECT_FALSE(Game.Dead);
    EXPECT_FALSE(Game.Finished);
    EXPECT_EQ(Game.KilledBy, "you are not dead.");
    EXPECT_EQ(Game.MoneyCollected, 0);
    // The clock is taken from the lesson's limit of 30, not from the 3 left over.
    EXPECT_EQ(Game.TimeLeft, 30);
}

// One lesson file and the state expected once it has started. TimeLeft -1 stands for no limit, and
// an arrival spot of 0, 0 for none, as playfield cells count from 1.
struct TStartCase {
    const char* Name;
    std::string File;
    std::string Board;
    std::int16_t PlayerX, PlayerY;
    std::int16_t MoneyTotal, MonstersLeft, BabiesToCage, TimeLeft;
    std::int16_t ArrivalX, ArrivalY;
};

TEST(StartLesson, Counters) {
    // BabiesToCage is the smaller of the two counts: three baby monsters and one cage give 1, two
    // baby monsters and three cages give 2. The limit is cut to 16 bits, so 65536 becomes 0 and is
    // then treated as no limit, while -5 is kept. For starts and visible arrival spots the last
    // one in reading order wins, even over a spot given by a record.
    const TStartCase Cases[] = {
        {"several starts: a player on each, the last one counts", LessonFile({"@  @", " @"}),
         BoardPicture({"@  @", " @"}), 2, 2, 0, 0, 0, -1, 0, 0},
        {"money, monsters, baby monsters and cages", LessonFile({"**M S+", "*  SS  M"}, {"0"}),
         BoardPicture({"**M S+", "*  SS  M"}), 0, 0, 3, 2, 1, -1, 0, 0},
        {"baby monsters without cages", LessonFile({"SS"}), BoardPicture({"SS"}), 0, 0, 0, 0, 0, -1, 0, 0},
        {"cages without baby monsters", LessonFile({"++"}), BoardPicture({"++"}), 0, 0, 0, 0, 0, -1, 0, 0},
        {"more cages than baby monsters", LessonFile({"+S+S+"}), BoardPicture({"+S+S+"}), 0, 0, 0, 0, 2, -1,
         0, 0},
        {"a time limit", LessonFile({}, {"25"}), BoardPicture({}), 0, 0, 0, 0, 0, 25, 0, 0},
        {"a negative time limit", LessonFile({}, {"-5"}), BoardPicture({}), 0, 0, 0, 0, 0, -5, 0, 0},
        {"a time limit cut to 0 is none", LessonFile({}, {"65536"}), BoardPicture({}), 0, 0, 0, 0, 0, -1, 0,
         0},
        {"the last visible arrival spot", LessonFile({"A", "   A"}), BoardPicture({"A", "   A"}), 0, 0, 0, 0,
         0, -1, 4, 2},
        {"an arrival spot under a monster", LessonFile({"M"}, {"0", "A 1 1"}), BoardPicture({"M"}), 0, 0, 0,
         1, 0, -1, 1, 1},
        {"an arrival spot on an empty cell is shown", LessonFile({}, {"0", "A 7 3"}),
         BoardPicture({"", "", "      A"}), 0, 0, 0, 0, 0, -1, 7, 3},
        {"a visible spot later in reading order wins", LessonFile({"", "", "", "A"}, {"0", "A 7 3"}),
         BoardPicture({"", "", "      A", "A"}), 0, 0, 0, 0, 0, -1, 1, 4},
        {"an arrival spot record on a covered cell", LessonFile({"", "", "      #", "A"}, {"0", "A 7 3"}),
         BoardPicture({"", "", "      #", "A"}), 0, 0, 0, 0, 0, -1, 1, 4},
    };
    for (const TStartCase& C : Cases) {
        // The names streamed into the checks tell which row failed, as all rows share one test.
        const TBoardModel Model = StartedLesson(C.File);
        const TGameRec& Game = Model.Game;
        EXPECT_EQ(BoardToText(Game.Board), C.Board) << C.Name;
        EXPECT_EQ(Game.PlayerX, C.PlayerX) << C.Name;
        EXPECT_EQ(Game.PlayerY, C.PlayerY) << C.Name;
        EXPECT_EQ(Game.MoneyTotal, C.MoneyTotal) << C.Name;
        EXPECT_EQ(Game.MonstersLeft, C.MonstersLeft) << C.Name;
        EXPECT_EQ(Game.BabiesToCage, C.BabiesToCage) << C.Name;
        EXPECT_EQ(Game.TimeLeft, C.TimeLeft) << C.Name;
        EXPECT_EQ(Game.ArrivalX, C.ArrivalX) << C.Name;
        EXPECT_EQ(Game.ArrivalY, C.ArrivalY) << C.Name;
    }
}

TEST(StartLesson, ABoardWithoutAStartLeavesThePlayerWhereItWas) {
    // The inner lesson puts the player at 4,1 and its model is handed on to the second start. That
    // board has no start cell, so the scan finds nothing to overwrite the old position with.
    const TBoardModel Model = StartedLesson(LessonFile({"#"}), StartedLesson(LessonFile({"   @"})));
    EXPECT_EQ(Model.Game.PlayerX, 4);
    EXPECT_EQ(Model.Game.PlayerY, 1);
    EXPECT_EQ(BoardToText(Model.Game.Board), BoardPicture({"#"}));
}

TEST(StartLesson, CopiesOnlyThePlayfield) {
    TBoardModel Loaded;
    // Boards are indexed X first, then Y. The playfield is columns 1 to 30 and rows 1 to 10, so
    // these three cells lie just beyond its left, right and bottom edges.
    Loaded.Game.LoadedBoard[0][1] = ckStone;
    Loaded.Game.LoadedBoard[31][10] = ckStone;
    Loaded.Game.LoadedBoard[5][11] = ckStone;
    const TBoardModel Model = StartedLesson(LessonFile({"#"}), Loaded);
    EXPECT_EQ(Model.Game.Board[0][1], ckOutside);
    EXPECT_EQ(Model.Game.Board[31][10], ckOutside);
    EXPECT_EQ(Model.Game.Board[5][11], ckOutside);
}

TEST(StartLesson, WithoutAnyLessonFileTheBoardIsAllOutside) {
    // No file is loaded into this model, so the start copies the loaded half as it was
    // constructed.
    TBoardModel Model;
    TTurnLog View;
    TGameRules Rules(Model, View);
    Rules.StartLoadedLesson();
    std::string AllOutside;
    for (int Y = 1; Y <= BoardHeight; ++Y)
        AllOutside += std::string(BoardWidth, '.') + '\n';
    EXPECT_EQ(BoardToText(Model.Game.Board), AllOutside);
    EXPECT_EQ(Model.Game.PlayerX, 0);
    EXPECT_EQ(Model.Game.TimeLeft, -1);
}

TEST(StartLesson, RestartsFromTheLoadedHalf) {
    // The record gives the baby monster at 2,2 the heading 1,0 and puts it first in the list. The
    // start keeps that heading and adds no second entry for the same cell.
    TBoardModel Model = StartedLesson(LessonFile({"@ M  *", " S"}, {"0", "d 2 2 1 0"}));
    const std::string Board = BoardToText(Model.Game.Board);
    const std::string Monsters = MonsterListText(Model.Game.Monsters);

    // Spoils the playing half in several ways: the player is moved onto the money at 6,1, one
    // creature is deleted and another gets money under it. The second start must rebuild all of it
    // without reading the file again.
    Model.ChgPt(1, 1, ckEmpty);
    Model.ChgPt(6, 1, ckPlayer);
    Model.Game.Monsters.Delete(0);
    Model.Game.Monsters.SetUnder(3, 1, ckMoney);
    TTurnLog View;
    TGameRules Rules(Model, View);
    Rules.StartLoadedLesson();
    EXPECT_EQ(BoardToText(Model.Game.Board), Board);
    EXPECT_EQ(MonsterListText(Model.Game.Monsters), Monsters);
    // Fixes the actual list as well, since the comparison above would also hold for two equally
    // wrong lists.
    EXPECT_EQ(Monsters, "{2,2 1,0 ' '} {3,1 0,0 ' '}");
}

// One key press: the step is taken unless the player is dead or the key makes none; EndMove runs always.
struct TPlayTurnCase {
    const char* Name;
    bool Dead;
    std::optional<TStep> Step;
    // What PlayTurn must return. It is true for a wait as well, because standing still uses up a
    // turn.
    bool Moved;
    int PlayerX;
    int TimeLeft;
};

// googletest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const TPlayTurnCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class PlayTurn : public TurnFixture, public ::testing::WithParamInterface<TPlayTurnCase> {};

TEST_P(PlayTurn, MovesUnlessDeadAndEndsTheMove) {
    const TPlayTurnCase& Case = GetParam();
    // The limit of 10 makes a turn visible: the clock reads 9 after a step or a wait and stays at
    // 10 when no move was made.
    SetBoard({"@  "}, 10);
    Game.Dead = Case.Dead;
    EXPECT_EQ(Rules.PlayTurn(Case.Step), Case.Moved);
    EXPECT_EQ(Game.PlayerX, Case.PlayerX);
    EXPECT_EQ(Game.TimeLeft, Case.TimeLeft);
    // The labels must appear for a dead player although no step was taken, which shows that the
    // end of the move still ran.
    EXPECT_EQ(Log.DeathLabelsShown, Case.Dead);
    EXPECT_EQ(Log.CellsDrawn, 0) << "the caller draws";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PlayTurn,
    ::testing::Values(TPlayTurnCase{"a step", false, TStep{1, 0}, true, 2, 9},
                      TPlayTurnCase{"a wait", false, TStep{0, 0}, true, 1, 9},
                      TPlayTurnCase{"a key without a step", false, std::nullopt, false, 1, 10},
                      TPlayTurnCase{"a step while dead", true, TStep{1, 0}, false, 1, 10},
                      TPlayTurnCase{"a key without a step while dead", true, std::nullopt, false, 1, 10}),
    [](const auto& Info) {
        // googletest accepts only letters, digits and underscores in parameterized test names, so
        // the spaces of the case names are replaced.
        std::string Name = Info.param.Name;
        std::replace(Name.begin(), Name.end(), ' ', '_');
        return Name;
    });

} // namespace

} // namespace kelvarn
