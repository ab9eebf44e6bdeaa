// Explosions: what a blast destroys and spares, chain reactions, killed-by texts, what the window is asked.
#include "rules/rule_texts.h"
#include "turn_fixture.h"

namespace kelvarn {

namespace {

class Explosion : public TurnFixture {};

using ExplosionTurn = TurnTable;
TEST_P(ExplosionTurn, GivesBoard) {
    Run();
}

const std::string Boom = "sound/boom.wav 1";

INSTANTIATE_TEST_SUITE_P(
    Blasts, ExplosionTurn,
    ::testing::Values(
        // The player who steps onto a bomb is gone with it: the bomb's cell is emptied before the block is.
        TTurnCase{.Name = "BombAtTheEdge",
                  .Before = {"B@:", "=::"},
                  .Keys = "h",
                  .After = {"  :", "  :"},
                  .KilledBy = KilledByBomb,
                  .Sounds = Boom,
                  .Bangs = "1 1"},
        TTurnCase{.Name = "TwoBombsSideBySide",
                  .Before = {"@BB ", "::::"},
                  .Keys = "l",
                  .After = {"    ", "    "},
                  .KilledBy = KilledByBomb,
                  .Sounds = Boom + ", " + Boom,
                  .Bangs = "2 1, 3 1"},
        // Stone walls and cages survive, the baby monster survives; money, monster, brick wall, exit do not.
        TTurnCase{.Name = "WhatSurvives",
                  .Before = {"#=+", "*B@", "MSX"},
                  .Keys = "h",
                  .After = {"# +", "   ", " S "},
                  .KilledBy = KilledByBomb,
                  .Sounds = Boom,
                  .Bangs = "2 2"},
        // Beside the bomb the player dies too, but stays on the board.
        TTurnCase{.Name = "PlayerBesideTheBomb",
                  .Before = {" O ", " @ ", " B ", "   "},
                  .Keys = "l",
                  .After = {"   ", "  @", "   ", "   "},
                  .KilledBy = KilledByExplosion,
                  .Sounds = Boom,
                  .Bangs = "2 3"},
        // The clock runs out after the blast: the last text set wins.
        TTurnCase{.Name = "TimeOutAfterTheBlast",
                  .Before = {" O ", " @ ", " B ", "   "},
                  .Keys = "l",
                  .After = {"   ", "  @", "   ", "   "},
                  .KilledBy = KilledByTime,
                  .Sounds = Boom,
                  .Bangs = "2 3",
                  .TimeLimit = 1},
        // The checks after the blast let a stone resting above the block fall in.
        TTurnCase{.Name = "StoneAboveFallsIn",
                  .Before = {" O    ", " @    ", "  O   ", "  :   ", " B    ", "######"},
                  .Keys = "h",
                  .After = {"      ", "@     ", "      ", "      ", "  O   ", "######"},
                  .Sounds = Boom,
                  .Bangs = "2 5"}));

TEST_F(Explosion, BlastCountsMonstersAndKeepsMoneyTotal) {
    SetBoard({"#=+", "*B@", "MSX"});
    Press('h');
    EXPECT_EQ(Game.MonstersLeft, 0);
    EXPECT_EQ(Game.MoneyTotal, 1); // the money is gone, but still counts: the exit cannot open any more
    ASSERT_EQ(Game.Monsters.Count, 1);
    EXPECT_EQ(Game.Monsters.Items[0].X, 2);
    EXPECT_EQ(Game.Monsters.Items[0].Under, ckEmpty);
}

TEST_F(Explosion, BlastLeavesTheBorderAlone) {
    SetBoard({"B@", "::"});
    Press('h');
    for (int X = 0; X < GridColumns; ++X)
        for (int Y = 0; Y < GridRows; ++Y)
            if (!InsidePlayfield(X, Y)) {
                EXPECT_EQ(At(X, Y), ckOutside) << X << "," << Y;
                EXPECT_FALSE(Model.LaterCells.GetBit(X, Y)) << X << "," << Y;
            }
}

// A baby monster in the blast survives, but the dirt it stood on is gone when it walks away.
TEST_F(Explosion, BabyMonsterInTheBlastLosesItsDirt) {
    SetBoard({" O    ", " @    ", "      ", "      ", " BS   ", "######"});
    Game.Monsters.SetUnder(3, 5, ckDirt);
    Press('h');
    EXPECT_EQ(Shown(), Rows({"      ", "@     ", "      ", "      ", " S    ", "######"}));
}

// A covered baby monster's cell is emptied; the baby monster keeps its Under and puts the stone back when it
// walks out.
TEST_F(Explosion, CoveredBabyMonsterInTheBlastBringsItsStoneBack) {
    SetBoard({" O    ", " @    ", "      ", "      ", " BO   ", "######"});
    AddCreature(3, 5, ckStone, -1, 0);
    Press('h');
    EXPECT_EQ(Shown(), Rows({"      ", "@     ", "      ", "      ", " SO   ", "######"}));
}

// What the window is asked, in order: each bomb shows its picture and starts its bang before the loop goes
// on; a chained bomb finishes before the outer one lets events run and starts the timer.
class BangCalls : public TurnFixture {
protected:
    struct TOrderLog : TTurnLog {
        std::vector<std::string> Calls;
        void ShowExplosion(int X, int Y) override {
            Calls.push_back("explosion " + std::to_string(X) + " " + std::to_string(Y));
        }
        void SetSound(const std::string& Name, bool Replace) override {
            Calls.push_back(Name + (Replace ? " 1" : " 0"));
        }
        void PlaySound() override { Calls.push_back("play"); }
        void ProcessPendingEvents() override { Calls.push_back("events"); }
        void EnableTimer() override { Calls.push_back("timer"); }
    };
    TOrderLog Order;
    TGameRules OrderedRules{Model, Order};
};

TEST_F(BangCalls, ChainRunsInsideTheOuterBang) {
    SetBoard({"@BB"});
    OrderedRules.MovePlayer(1, 0);
    EXPECT_EQ(Order.Calls,
              (std::vector<std::string>{"explosion 2 1", "sound/boom.wav 1", "play", "explosion 3 1",
                                        "sound/boom.wav 1", "play", "events", "timer", "events", "timer"}));
}

// A bomb that lies in the blast of another explodes once: the first blast empties its cell.
TEST_F(Explosion, EachBombExplodesOnce) {
    SetBoard({"@BBB", "BBBB"});
    Press('l');
    EXPECT_EQ(Log.Explosions.size(), 7u);
    EXPECT_EQ(Shown(), Rows({"    ", "    "}));
}

} // namespace

} // namespace kelvarn
