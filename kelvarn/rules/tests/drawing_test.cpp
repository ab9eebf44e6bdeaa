// The model side of painting: what Update and DrawBoard paint, held-back explosion cells, the arrival spot.
#include "turn_fixture.h"

#include <set>
#include <tuple>

namespace kelvarn {

namespace {

class DeathLabels : public TurnFixture {};

class Painting : public TurnFixture {
protected:
    struct TPaintLog : TTurnLog {
        std::vector<std::tuple<int, int, TCellKind>> Painted;
        std::vector<std::string> Calls;
        void DrawCell(int X, int Y, TCellKind Kind) override {
            Painted.emplace_back(X, Y, Kind);
            Calls.push_back("cell");
        }
        void UpdateLabels() override { Calls.push_back("labels"); }
        void PlaySound() override { Calls.push_back("play"); }
    };
    TPaintLog Paint;
    TGameRules PaintRules{Model, Paint};

    std::set<std::pair<int, int>> PaintedCells() const {
        std::set<std::pair<int, int>> Cells;
        for (const auto& [X, Y, Kind] : Paint.Painted)
            Cells.emplace(X, Y);
        return Cells;
    }
};

TEST_F(Painting, UpdatePaintsOnlyMarkedCellsOfTheBlock) {
    SetBoard({"     "});
    Model.ChgPt(2, 2, ckStone);
    Model.ChgPt(4, 4, ckDirt);
    Model.ChgPt(7, 7, ckMoney); // outside the block: stays marked
    PaintRules.Update(3, 3);
    EXPECT_EQ(PaintedCells(), (std::set<std::pair<int, int>>{{2, 2}, {4, 4}}));
    EXPECT_FALSE(Model.ChangedCells.GetBit(2, 2));
    EXPECT_TRUE(Model.ChangedCells.GetBit(7, 7));
    EXPECT_EQ(Paint.Calls, (std::vector<std::string>{"cell", "cell", "labels", "play"}));
}

TEST_F(Painting, CellChangedTwiceIsPaintedOnceWithItsLastKind) {
    SetBoard({"     "});
    Model.ChgPt(3, 3, ckStone);
    Model.ChgPt(3, 3, ckMoney);
    PaintRules.DrawBoard(false);
    ASSERT_EQ(Paint.Painted.size(), 1u);
    EXPECT_EQ(Paint.Painted[0], std::make_tuple(3, 3, ckMoney));
}

TEST_F(Painting, FullDrawingPaintsEveryCellAndLeavesHeldBackCells) {
    SetBoard({"     "});
    Model.ChgPt(3, 3, ckStone);
    PaintRules.ChgPtLtr(5, 5, ckEmpty);
    PaintRules.DrawBoard(true);
    EXPECT_EQ(Paint.Painted.size(), 300u);
    EXPECT_FALSE(Model.ChangedCells.GetBit(3, 3));
    EXPECT_TRUE(Model.LaterCells.GetBit(5, 5));
    EXPECT_EQ(Paint.Calls.back(), "play");
}

// The explosion picture stays until the timer has run: the drawing at the end of the move leaves the block,
// the timer releases it, the next drawing paints it.
TEST_F(Painting, ExplodedCellsWaitForTheTimer) {
    SetBoard({"@B ", "   "});
    PaintRules.MovePlayer(1, 0);
    PaintRules.DrawBoard(false);
    EXPECT_TRUE(PaintedCells().empty());
    PaintRules.TimerTimer();
    EXPECT_FALSE(Model.LaterCells.GetBit(2, 1));
    PaintRules.DrawBoard(false);
    EXPECT_EQ(PaintedCells(),
              (std::set<std::pair<int, int>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}));
}

// Cells under the explosion picture that the blast leaves as they were (the player beside the bomb, a baby
// monster, a stone wall, a cage) are held back with the rest of the block and painted once the timer has run.
TEST_F(Painting, CellsTheBlastLeavesAreHeldWithTheBlock) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Board;
        int DX, DY;
        int BombX, BombY;
    };
    const TCase Cases[] = {
        {"player beside the bomb", {" O ", " @ ", " B ", "   "}, 1, 0, 2, 3},
        {"baby monster, stone wall and cage", {"@B#", "S+ "}, 1, 0, 2, 1},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SetBoard(Case.Board);
        Model.ChangedCells.ClearAll();
        Paint.Painted.clear();
        PaintRules.MovePlayer(static_cast<std::int16_t>(Case.DX), static_cast<std::int16_t>(Case.DY));
        PaintRules.DrawBoard(false);
        std::set<std::pair<int, int>> Block;
        for (int X = Case.BombX - 1; X <= Case.BombX + 1; ++X)
            for (int Y = Case.BombY - 1; Y <= Case.BombY + 1; ++Y)
                if (InsidePlayfield(X, Y)) {
                    Block.emplace(X, Y);
                    EXPECT_TRUE(Model.LaterCells.GetBit(X, Y)) << X << "," << Y;
                }
        Paint.Painted.clear();
        PaintRules.TimerTimer();
        PaintRules.DrawBoard(false);
        const auto Painted = PaintedCells();
        for (const auto& Cell : Block)
            EXPECT_EQ(Painted.count(Cell), 1u) << Cell.first << "," << Cell.second;
    }
}

// A cell changed again after the explosion is painted at the next drawing, and stays held back as well.
TEST_F(Painting, ChgPtAfterChgPtLtrPaintsAtTheNextDrawing) {
    SetBoard({"     "});
    PaintRules.ChgPtLtr(2, 2, ckEmpty);
    Model.ChgPt(2, 2, ckStone);
    PaintRules.DrawBoard(false);
    EXPECT_EQ(Paint.Painted, (std::vector<std::tuple<int, int, TCellKind>>{{2, 2, ckStone}}));
    EXPECT_TRUE(Model.LaterCells.GetBit(2, 2));
}

TEST_F(Painting, DrawingPutsTheArrivalSpotBack) {
    SetBoard({"A@"});
    Model.ChgPt(1, 1, ckEmpty);
    PaintRules.Update(10, 10); // far from the spot: the step still runs, and the spot waits for its drawing
    EXPECT_EQ(At(1, 1), ckArrivalSpot);
    EXPECT_TRUE(Paint.Painted.empty());
    PaintRules.DrawBoard(false);
    EXPECT_EQ(Paint.Painted, (std::vector<std::tuple<int, int, TCellKind>>{{1, 1, ckArrivalSpot}}));
}

TEST_F(Painting, ArrivalSpotStepIgnoresAnOccupiedSpot) {
    SetBoard({"AO"});
    Model.ChgPt(1, 1, ckStone);
    PaintRules.DrawBoard(false);
    EXPECT_EQ(At(1, 1), ckStone);
}

TEST_F(DeathLabels, EndMoveShowsTheLabelsOnlyForADeadPlayer) {
    SetBoard({"@ !"});
    Press('l');
    EXPECT_FALSE(Log.DeathLabelsShown);
    Press('l');
    EXPECT_TRUE(Log.DeathLabelsShown);
}

} // namespace

} // namespace kelvarn
