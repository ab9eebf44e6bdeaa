// Falling, rolling and flying objects: stones, arrows, balloons, sliders, rugs, covered baby monsters, bombs.
#include "rules/rule_texts.h"
#include "turn_fixture.h"

#include <stdexcept>

namespace kelvarn {

namespace {

class Falling : public TurnFixture {};

using FallingTurn = TurnTable;
TEST_P(FallingTurn, GivesBoard) {
    Run();
}

const std::string Thud = "sound/thud2.wav 0";
const std::string Dig = "sound/dig.wav 0";
const std::string Pop = "sound/pop.wav 0";
const std::string Boom = "sound/boom.wav 1";

INSTANTIATE_TEST_SUITE_P(
    Stones, FallingTurn,
    ::testing::Values(
        // Stepping down from under a resting stone: it follows one cell and stops on the player.
        TTurnCase{.Name = "FallsOntoPlayerSteppingDown",
                  .Before = {"O", "@", " ", "="},
                  .Keys = "j",
                  .After = {" ", "O", "@", "="},
                  .KilledBy = KilledByBoulder,
                  .Sounds = Thud},
        TTurnCase{.Name = "CrushesMonster",
                  .Before = {" O", " @", " M", "##"},
                  .Keys = "h",
                  .After = {"  ", "@ ", " O", "##"},
                  .Sounds = Thud},
        TTurnCase{.Name = "RollsLeftOffStone",
                  .Before = {" O  ", " O@:", "####"},
                  .Keys = "l",
                  .After = {"    ", "OO @", "####"},
                  .Sounds = Dig},
        TTurnCase{.Name = "RollsRightWhenLeftIsClosed",
                  .Before = {"=O  ", "=O@:", "####"},
                  .Keys = "l",
                  .After = {"=   ", "=OO@", "####"},
                  .Sounds = Dig},
        TTurnCase{.Name = "FallingStoneSetsOffBomb",
                  .Before = {" O ", " @ ", "   ", "   ", " B ", "###"},
                  .Keys = "h",
                  .After = {"   ", "@  ", "   ", "   ", "   ", "###"},
                  .Sounds = Boom,
                  .Bangs = "2 5"},
        TTurnCase{.Name = "RestingOnBombStays",
                  .Before = {" O ", "@B ", "## "},
                  .Keys = "k",
                  .After = {"@O ", " B ", "## "}},
        // Rolling off a slider the landing test admits a bomb; rolling off a stone needs a vacant cell.
        TTurnCase{.Name = "RollsOffSliderOntoBomb",
                  .Before = {" O  ", "B/@:", "####"},
                  .Keys = "l",
                  .After = {"    ", "   @", "####"},
                  .Sounds = Dig + ", " + Boom,
                  .Bangs = "1 2"},
        TTurnCase{.Name = "DoesNotRollOffStoneOntoBomb",
                  .Before = {" O  ", "BO@:", "####"},
                  .Keys = "l",
                  .After = {"    ", "BOO@", "####"},
                  .Sounds = Dig},
        // The stone covers the baby monster, which then walks out from under it.
        TTurnCase{.Name = "CoversBabyMonster",
                  .Before = {" O ", " @ ", " S ", "###"},
                  .Keys = "h",
                  .After = {"   ", "@  ", "SO ", "###"}}));

INSTANTIATE_TEST_SUITE_P(
    Arrows, FallingTurn,
    ::testing::Values(TTurnCase{.Name = "FliesUntilBlocked",
                                .Before = {"#  @<", "   : "},
                                .Keys = "j",
                                .After = {"#<   ", "   @ "},
                                .Sounds = Dig},
                      // A baby monster steps out of the arrow's way; the arrow stops beside the player.
                      TTurnCase{.Name = "StopsBesidePlayer",
                                .Before = {"@  S<", "     "},
                                .Keys = " ",
                                .After = {"@<   ", "   S "},
                                .KilledBy = KilledByArrow},
                      TTurnCase{.Name = "KillsMonster",
                                .Before = {"#M  @<", "    : "},
                                .Keys = "j",
                                .After = {"#<    ", "    @ "},
                                .Sounds = Dig + ", " + Pop},
                      TTurnCase{.Name = "ReplacesBalloon",
                                .Before = {"#^  @<", "    : "},
                                .Keys = "j",
                                .After = {"#<    ", "    @ "},
                                .Sounds = Dig + ", " + Pop},
                      TTurnCase{.Name = "SetsOffBombInItsPath",
                                .Before = {"#B  @<", "    : "},
                                .Keys = "j",
                                .After = {"#     ", "    @ "},
                                .Sounds = Dig + ", " + Boom,
                                .Bangs = "2 1"},
                      TTurnCase{.Name = "PushedBesideBombStays",
                                .Before = {"B ", " <", " @"},
                                .Keys = "k",
                                .After = {"B<", " @", "  "}},
                      TTurnCase{.Name = "TurnsDownAtRightSlider",
                                .Before = {"    /  @<", "#        "},
                                .Keys = "j",
                                .After = {"    /    ", "#<     @ "}},
                      // The arrow covers the baby monster; when it walks on, the arrow shows again.
                      TTurnCase{.Name = "CoversBabyMonster",
                                .Before = {"#S  @<", "#   : "},
                                .Keys = "j",
                                .After = {"#<S   ", "#   @ "},
                                .Sounds = Dig}));

INSTANTIATE_TEST_SUITE_P(
    BalloonsAndRugs, FallingTurn,
    ::testing::Values(
        TTurnCase{.Name = "BalloonRises", .Before = {" @ ", " ^ "}, .Keys = "l", .After = {" ^@", "   "}},
        TTurnCase{.Name = "BalloonStopsUnderDirt",
                  .Before = {" : ", "   ", " @ ", " ^ "},
                  .Keys = "l",
                  .After = {" : ", " ^ ", "  @", "   "}},
        TTurnCase{.Name = "RugUnderStoneMovesDown",
                  .Before = {" O ", " ~ ", "@  ", "###"},
                  .Keys = "k",
                  .After = {"   ", "@O ", " ~ ", "###"}},
        // A Fall on a rug settles its vacant neighbours, and the stone on the rug shoves it down.
        TTurnCase{.Name = "RugPassesTheCallOn",
                  .Before = {" O ", "@~ ", "   ", "###"},
                  .Keys = "j",
                  .After = {"   ", " O ", "@~ ", "###"}},
        TTurnCase{
            .Name = "RightArrowInFirstColumnShovesRug", .Before = {">~@ "}, .Keys = "l", .After = {" >~@"}},
        TTurnCase{.Name = "LeftArrowInLastColumnCannotShoveRug",
                  .Before = {std::string(26, ' ') + " @~<"},
                  .Keys = "h",
                  .After = {std::string(26, ' ') + "@ ~<"}},
        TTurnCase{.Name = "LeftArrowInColumn29ShovesRug",
                  .Before = {std::string(25, ' ') + " @~< "},
                  .Keys = "h",
                  .After = {std::string(25, ' ') + "@~<  "}},
        // Each shove names the next free cell, so the balloon takes the rug all the way up.
        TTurnCase{.Name = "BalloonInRow9ShovesRug",
                  .Before = {"", "", "", "", "", "", "@ ", "~", "^", "="},
                  .Keys = "l",
                  .After = {"~ ", "^ ", "  ", "  ", "  ", "  ", " @", "  ", "  ", "= "}},
        TTurnCase{.Name = "BalloonInLastRowCannotShoveRug",
                  .Before = {"", "", "", "", "", "", "", "@ ", "~", "^"},
                  .Keys = "l",
                  .After = {"  ", "  ", "  ", "  ", "  ", "  ", "  ", " @", "~ ", "^ "}}));

TEST_F(Falling, BabyMonsterOnDirtBlocksAStone) {
    SetBoard({" O ", " @ ", " S ", "###"});
    Game.Monsters.SetUnder(2, 3, ckDirt);
    Press('h');
    EXPECT_EQ(Shown(), Rows({"   ", "@O ", "S: ", "###"}));
}

// The stone leaves; the baby monster hidden under it shows again and, shut in, stays.
TEST_F(Falling, StoneLeavingACoveredBabyMonsterShowsIt) {
    SetBoard({"###", "#O#", " @ ", "###"});
    AddCreature(2, 2, ckStone, 1, 0);
    Press('l');
    EXPECT_EQ(Shown(), Rows({"###", "#S#", " O@", "###"}));
    EXPECT_EQ(Game.Monsters.Items[0].Under, ckEmpty);
    EXPECT_EQ(Game.Monsters.Items[0].DX, 1);
}

// InFlight is cleared after a stone sets off a bomb, so a stone merely resting on another bomb stays quiet.
TEST_F(Falling, InFlightEndsWithTheBang) {
    SetBoard({" O    ", " @   O", "     B", "      ", " B   #", "######"});
    Press('h');
    EXPECT_EQ(Bangs(), "2 5");
    EXPECT_FALSE(Rules.InFlight);
    Rules.Fall(6, 3);
    EXPECT_EQ(Bangs(), "2 5");
    EXPECT_EQ(At(6, 2), ckStone);
    EXPECT_EQ(At(6, 3), ckBomb);
}

// The window's sound output may throw in the middle of a fall; the next turn must not find a stone in flight.
TEST_F(Falling, FailingSoundLeavesNothingInFlight) {
    struct TFailingSound : TTurnLog {
        void PlaySound() override { throw std::runtime_error("no wave device"); }
    } Failing;
    TGameRules FailingRules{Model, Failing};
    SetBoard({" O ", " @ ", "   ", "   "});
    EXPECT_THROW(FailingRules.MovePlayer(-1, 0), std::runtime_error);
    EXPECT_FALSE(FailingRules.InFlight);
}

TEST_F(Falling, FallIgnoresCellsOutsideThePlayfield) {
    SetBoard({"O"});
    for (const auto& [X, Y] : {std::pair{0, 1}, {1, 0}, {31, 5}, {5, 11}, {-3, -3}, {40, 18}, {100, 100}})
        Rules.Fall(X, Y);
    EXPECT_EQ(Shown(), "O");
    EXPECT_EQ(Rules.DeepestFall(), 0);
}

} // namespace

} // namespace kelvarn
