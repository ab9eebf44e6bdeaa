// The player's step: refusals, digging and collecting, pushes, teleporters, the clock and the exit.
#include "rules/rule_texts.h"
#include "turn_fixture.h"

#include <string>
#include <vector>

namespace kelvarn {

namespace {

// Plays key presses on small boards drawn as text and compares the resulting board, clock,
// creature list and sounds. Three tables carry most cases: steps that are refused, steps that go
// ahead, and the facts a board picture can't show. The single tests that follow set up what a
// picture can't express, such as a creature hidden under an object or an arrival spot under
// another cell. SetBoard comes first in each test, and changes made by hand to the game follow it,
// before the keys. Coordinates count from 1, column before row.
class PlayerMove : public TurnFixture {};
class Teleporter : public TurnFixture {};

struct TStepCase {
    const char* Name;
    std::vector<std::string> Before;
    char Key;
    std::vector<std::string> After; // empty: the board must not change
};

void PrintTo(const TStepCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

// The boards hold a creature with room to move wherever possible, so a refused step that still
// gave the creatures their turn would show.
class RefusedStep : public TurnFixture, public ::testing::WithParamInterface<TStepCase> {};

// A refused step is no turn: board, clock and creatures stay, no sound is asked for.
TEST_P(RefusedStep, ChangesNothing) {
    const TStepCase& Case = GetParam();
    // A limit is needed here: without one the clock stays at -1 and could not tell a refused step
    // from a turn.
    SetBoard(Case.Before, 50);
    const std::string Before = Shown();
    // A copy of the whole list, taken before the key is pressed.
    const TMonsterStk Creatures = Game.Monsters;

    Press(Case.Key);

    EXPECT_EQ(Shown(), Before);
    EXPECT_EQ(Game.TimeLeft, 50);
    EXPECT_FALSE(Game.Dead);
    EXPECT_FALSE(Game.Finished);
    EXPECT_EQ(Sounds(), "");
    // Must stop on a mismatch, because the loop reads both lists up to the old count.
    ASSERT_EQ(Game.Monsters.Count, Creatures.Count);
    for (int I = 0; I < Creatures.Count; ++I) {
        EXPECT_EQ(Game.Monsters.Items[static_cast<std::size_t>(I)].X,
                  Creatures.Items[static_cast<std::size_t>(I)].X);
        EXPECT_EQ(Game.Monsters.Items[static_cast<std::size_t>(I)].Y,
                  Creatures.Items[static_cast<std::size_t>(I)].Y);
    }
}

// Behind one leading character these 27 blanks put the next one in column 29, so an object after
// the player stands in column 30, the last.
const std::string Column29 = std::string(27, ' ');

// Each of the three exit cases leaves exactly one goal open: money, a monster or a baby monster to
// cage. One open goal is enough to keep the exit shut.
INSTANTIATE_TEST_SUITE_P(Cells, RefusedStep,
                         ::testing::Values(TStepCase{"BrickWall", {"@=    M"}, 'l', {}},
                                           TStepCase{"StoneWall", {"@#    M"}, 'l', {}},
                                           TStepCase{"Cage", {"@+    M"}, 'l', {}},
                                           TStepCase{"RightSlider", {"@/    M"}, 'l', {}},
                                           TStepCase{"LeftSlider", {"@\\    M"}, 'l', {}},
                                           TStepCase{"StartCell", {"@&    M"}, 'l', {}},
                                           TStepCase{"OutsideCell", {"@.    M"}, 'l', {}},
                                           TStepCase{"LeftBorder", {"@     M"}, 'h', {}},
                                           TStepCase{"TopBorder", {"@     M"}, 'k', {}},
                                           TStepCase{"ExitWithMoneyLeft", {"@X   *"}, 'l', {}},
                                           TStepCase{"ExitWithMonsterLeft", {"@X    M"}, 'l', {}},
                                           TStepCase{"ExitWithBabyToCage", {"@X  #S+#"}, 'l', {}},
                                           TStepCase{"TeleporterWithoutArrivalSpot", {"@T    M"}, 'l', {}}));

// Stones and balloons can be pushed only sideways and arrows only up or down, while a rug goes all
// four ways. A push also needs an empty cell beyond the object, so borders, walls, dirt, money and
// other objects stop it.
INSTANTIATE_TEST_SUITE_P(
    Pushes, RefusedStep,
    ::testing::Values(
        TStepCase{"StoneUp", {" O    M", " @"}, 'k', {}}, TStepCase{"StoneDown", {" @    M", " O"}, 'j', {}},
        TStepCase{"BalloonUp", {" ^    M", " @"}, 'k', {}},
        TStepCase{"ArrowSideways", {"      M", "@<"}, 'l', {}},
        TStepCase{"RightArrowSideways", {"      M", " >@"}, 'h', {}},
        TStepCase{"StoneInFirstColumn", {"O@    M"}, 'h', {}},
        TStepCase{"StoneInLastColumn", {"M" + Column29 + "@O"}, 'l', {}},
        TStepCase{"ArrowInFirstRow", {"<    M", "@"}, 'k', {}},
        TStepCase{"ArrowInLastRow", {"M", "", "", "", "", "", "", "", "@", "<"}, 'j', {}},
        TStepCase{"RugAgainstBorder", {"~@    M"}, 'h', {}}, TStepCase{"StoneIntoWall", {"@O=   M"}, 'l', {}},
        TStepCase{"StoneIntoStone", {"@OO   M"}, 'l', {}}, TStepCase{"BalloonIntoDirt", {"@^:   M"}, 'l', {}},
        TStepCase{"RugIntoMoney", {"@~*   M"}, 'l', {}}));

class GoneAheadStep : public TurnFixture, public ::testing::WithParamInterface<TStepCase> {};

// Only the board is compared, so a step that kills the player counts as gone ahead too.
TEST_P(GoneAheadStep, GivesBoard) {
    const TStepCase& Case = GetParam();
    SetBoard(Case.Before);
    Press(Case.Key);
    EXPECT_EQ(Shown(), Rows(Case.After));
}

// A pushed object settles within the same turn. In StoneDropsAtOnce the stone goes from 2,1 to 3,1
// and then falls two rows to 3,3, where the wall below holds it. A monster beyond the object is
// crushed and does not block the push.
INSTANTIATE_TEST_SUITE_P(
    Pushes, GoneAheadStep,
    ::testing::Values(
        TStepCase{"StoneRight", {"@O ", "==="}, 'l', {" @O", "==="}},
        TStepCase{"StoneLeft", {" O@", "==="}, 'h', {"O@ ", "==="}},
        TStepCase{"StoneDropsAtOnce", {"@O ", "== ", "== ", "==="}, 'l', {" @ ", "== ", "==O", "==="}},
        TStepCase{"BalloonRight", {"@^ "}, 'l', {" @^"}},
        TStepCase{"BalloonRisesAtOnce", {"== ", "@^ "}, 'l', {"==^", " @ "}},
        // A pushed arrow flies at once when the cell beside its new place is free.
        TStepCase{"LeftArrowUp", {"  ", " <", " @"}, 'k', {"< ", " @", "  "}},
        TStepCase{"RightArrowDown", {" @  ", " >  ", "   #", "####"}, 'j', {"    ", " @  ", "  >#", "####"}},
        TStepCase{"RugRight", {"@~ "}, 'l', {" @~"}},
        TStepCase{"RugUp", {"  ", "~ ", "@ "}, 'k', {"~ ", "@ ", "  "}},
        TStepCase{"RugDown", {"@", "~", " "}, 'j', {" ", "@", "~"}},
        TStepCase{"StoneCrushesMonster", {"@OM", "==="}, 'l', {" @O", "==="}},
        TStepCase{"RugCrushesMonster", {"@~M"}, 'l', {" @~"}}));

// Walking into a creature empties the player's old cell but leaves the creature visible, whereas
// on poison the dead player is still drawn. A stone fills the cell a player leaves beneath it, yet
// it doesn't fall onto a player who steps under it.
INSTANTIATE_TEST_SUITE_P(
    Cells, GoneAheadStep,
    ::testing::Values(TStepCase{"Empty", {"@ "}, 'l', {" @"}}, TStepCase{"Dirt", {"@:"}, 'l', {" @"}},
                      TStepCase{"FunkyDirt", {"@%"}, 'l', {" @"}}, TStepCase{"Money", {"@*"}, 'l', {" @"}},
                      TStepCase{"TimeCapsule", {"@C"}, 'l', {" @"}}, TStepCase{"Poison", {"@!"}, 'l', {" @"}},
                      TStepCase{"ArrivalSpot", {"@A"}, 'l', {" @"}},
                      TStepCase{"Monster", {"@M "}, 'l', {" M "}},
                      TStepCase{"BabyMonster", {"@S#"}, 'l', {" S#"}},
                      TStepCase{"Wait", {" @ "}, ' ', {" @ "}},
                      TStepCase{"DownFromUnderStone", {"O", "@", " ", "="}, 'j', {" ", "O", "@", "="}},
                      TStepCase{"UnderRestingStone", {" O", "@ ", "=="}, 'l', {" O", " @", "=="}}));

// The start is at 2,1: one key goes onto the spot and the next one back. The spot's position is
// kept while the player covers it, so it can be drawn again.
TEST_F(PlayerMove, LeavingTheArrivalSpotShowsItAgain) {
    SetBoard({"A@ "});
    Keys("hl");
    EXPECT_EQ(Shown(), "A@ ");
    EXPECT_EQ(Game.ArrivalX, 1);
}

// A TimeLimit of 0 means none, and TimeLeft then stays at -1. Sounds is the full list in order, so
// an extra or missing sound fails as well.
struct TFactCase {
    const char* Name;
    std::vector<std::string> Board;
    int TimeLimit;
    std::string Keys;
    bool Dead;
    std::string KilledBy;
    int TimeLeft;
    std::string Sounds;
};

void PrintTo(const TFactCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class StepFacts : public TurnFixture, public ::testing::WithParamInterface<TFactCase> {};

TEST_P(StepFacts, DeathClockAndSounds) {
    const TFactCase& Case = GetParam();
    SetBoard(Case.Board, Case.TimeLimit);
    Keys(Case.Keys);
    EXPECT_EQ(Game.Dead, Case.Dead);
    EXPECT_EQ(Game.KilledBy, Case.KilledBy);
    EXPECT_EQ(Game.TimeLeft, Case.TimeLeft);
    EXPECT_EQ(Sounds(), Case.Sounds);
}

// The text KilledBy holds while the player lives; it is compared in the surviving cases too.
const std::string Alive = "you are not dead.";

// The step takes effect before the clock is checked: with one move left the money is still
// collected, and running out of time replaces poison as the cause. The capsule case ends at 259,
// which is 10 plus 250 less 1 for the turn itself. The teleporter sound depends on the booth's
// column: column 2 and column 3 give different files.
INSTANTIATE_TEST_SUITE_P(
    Table, StepFacts,
    ::testing::Values(
        TFactCase{"WaitCountsDown", {" @ "}, 50, " ", false, Alive, 49, ""},
        TFactCase{"NoLimitStaysMinusOne", {" @ "}, 0, "  ", false, Alive, -1, ""},
        TFactCase{"LastMoveCollectsThenTimesOut", {"@*"}, 1, "l", true, KilledByTime, 0, "sound/ching.wav 0"},
        TFactCase{"TimeOutOverwritesPoison", {"@!"}, 1, "l", true, KilledByTime, 0, ""},
        TFactCase{"CapsuleAddsTime", {"@C"}, 10, "l", false, Alive, 259, ""},
        TFactCase{"CapsuleWithoutLimit", {"@C"}, 0, "l", false, Alive, -1, ""},
        TFactCase{"DigThenMoney", {"@:*"}, 0, "ll", false, Alive, -1, "sound/dig.wav 0, sound/ching.wav 0"},
        TFactCase{"IntoMonster", {"@M "}, 0, "l", true, KilledByMonster, -1, "sound/mons.wav 1"},
        TFactCase{"IntoBabyMonster", {"@S#"}, 0, "l", true, KilledByBabies, -1, ""},
        TFactCase{"IntoPoison", {"@!"}, 0, "l", true, KilledByPoison, -1, ""},
        TFactCase{"OntoBomb", {"@B "}, 0, "l", true, KilledByBomb, -1, "sound/boom.wav 1"},
        // A dead player's keys make no move: the clock stops.
        TFactCase{"DeadPlayerStays", {"@!  "}, 20, "lll", true, KilledByPoison, 19, ""},
        TFactCase{"Exit", {"@X"}, 0, "l", false, Alive, -1, "sound/tada.wav 1"},
        TFactCase{"TeleportEvenColumn", {"@T   A"}, 0, "l", false, Alive, -1, "sound/teleprt2.wav 1"},
        TFactCase{"TeleportOddColumn", {" @T  A"}, 0, "l", false, Alive, -1, "sound/teleprt3.wav 1"}));

// Board and list must agree: the monster is drawn in column 5 and its entry says 5.
TEST_F(PlayerMove, WaitingMovesTheMonsters) {
    SetBoard({"@    M"}, 50);
    Press(' ');
    EXPECT_EQ(Shown(), "@   M ");
    EXPECT_EQ(Game.Monsters.Items[0].X, 5);
}

// The second monster has a free path but stays in column 6. PlayerX is 2 all the same, the cell of
// the monster that ate the player.
TEST_F(PlayerMove, SteppingIntoAMonsterKeepsTheMonstersStill) {
    SetBoard({"@M   M"});
    Press('l');
    EXPECT_EQ(Shown(), " M   M");
    EXPECT_EQ(Game.PlayerX, 2);
}

TEST_F(PlayerMove, CrushingAMonsterCountsIt) {
    SetBoard({"@OM  M", "======"});
    Press('l');
    EXPECT_EQ(Game.MonstersLeft, 1);
    ASSERT_EQ(Game.Monsters.Count, 1);
    EXPECT_EQ(Game.Monsters.Items[0].X, 5); // the other monster, one step nearer
}

// The monster beyond the stone is crushed before the push is tried; if the cell it leaves is not free, the
// push fails but the monster stays dead.
TEST_F(PlayerMove, MonsterCrushedByAFailedPushStaysDead) {
    // Dirt under the monster makes the cell not free once the monster is gone, so the stone cannot
    // move in. The clock stays at 30 because the step is refused.
    SetBoard({"@OM"}, 30);
    Game.Monsters.SetUnder(3, 1, ckDirt);
    Press('l');
    EXPECT_EQ(Shown(), "@O:");
    EXPECT_EQ(Game.MonstersLeft, 0);
    EXPECT_EQ(Game.Monsters.Count, 0);
    EXPECT_EQ(Game.TimeLeft, 30);
}

// A baby monster covered by an object stays in the list. The player who pushes the object away, or lands on
// it by teleporter, meets the baby monster there and dies, as on a visible one; the object is not put back
// over the player when the baby monster walks on.
TEST_F(PlayerMove, PushingAnObjectOffABabyMonsterMeetsIt) {
    // The added creature is the baby monster hidden below the stone at 2,1, with the stone as the
    // cell content it would put back.
    SetBoard({"@O ", "# #"});
    AddCreature(2, 1, ckStone, 0, 1);
    Press('l');
    EXPECT_TRUE(Game.Dead);
    EXPECT_EQ(Game.KilledBy, KilledByBabies);
    EXPECT_EQ(Shown(), Rows({" @O", "# #"}));
    Press(' ');
    EXPECT_EQ(Shown(), Rows({" @O", "# #"}));
}

TEST_F(Teleporter, TeleportingOntoACoveredBabyMonsterMeetsIt) {
    SetBoard({"@T   O", "     ="});
    AddCreature(6, 1, ckStone, -1, 0);
    // Set by hand, since the stone occupies the cell and the picture can't show an arrival spot
    // there.
    Game.ArrivalX = 6;
    Game.ArrivalY = 1;
    Press('l');
    EXPECT_TRUE(Game.Dead);
    EXPECT_EQ(Game.KilledBy, KilledByBabies);
    EXPECT_EQ(Shown(), Rows({"     @", "     ="}));
}

TEST_F(PlayerMove, ExitFinishesOnlyWithAllGoalsMet) {
    SetBoard({"@*X"});
    // The first key collects the money, the second enters the exit at 3,1, and the third no longer
    // moves the player.
    Keys("lll");
    EXPECT_TRUE(Game.Finished);
    EXPECT_EQ(Game.MoneyCollected, 1);
    EXPECT_EQ(Game.PlayerX, 3);
    EXPECT_EQ(Shown(), "  @");
}

TEST_F(Teleporter, TeleporterSendsThePlayerToTheArrivalSpot) {
    SetBoard({" O   ", "@T  A", "====="});
    Press('l');
    // The booth is used up and its cell settles: the stone above it drops in.
    EXPECT_EQ(Shown(), Rows({"     ", " O  @", "====="}));
    EXPECT_EQ(Game.PlayerX, 5);
    EXPECT_EQ(Game.PlayerY, 2);
}

TEST_F(Teleporter, TwoTeleportersLeadToTheSameSpot) {
    SetBoard({"@TT  A"});
    // The first key enters the booth in column 2 and lands in column 6. Three steps left then
    // reach the booth in column 3, which leads back to column 6, so the spot is not used up by an
    // arrival.
    Keys("lhhh");
    EXPECT_EQ(Shown(), "     @");
    EXPECT_EQ(Sounds(), "sound/teleprt2.wav 1, sound/teleprt3.wav 1");
}

TEST_F(Teleporter, TeleportingOntoAMonsterKillsTheMonster) {
    SetBoard({"@T   M"});
    Game.ArrivalX = 6; // the spot lies under the monster
    Game.ArrivalY = 1;
    Press('l');
    // Walking into a monster is deadly, but arriving on one by teleporter removes it from both the
    // list and the count of monsters left.
    EXPECT_FALSE(Game.Dead);
    EXPECT_EQ(Shown(), "     @");
    EXPECT_EQ(Game.MonstersLeft, 0);
    EXPECT_EQ(Game.Monsters.Count, 0);
}

TEST_F(Teleporter, TeleportingOntoABabyMonsterKillsThePlayer) {
    SetBoard({"@T  #S#", "    ###"});
    Game.ArrivalX = 6;
    Game.ArrivalY = 1;
    Press('l');
    EXPECT_TRUE(Game.Dead);
    EXPECT_EQ(Game.KilledBy, KilledByBabies);
    // The player is drawn over the baby monster here, unlike after walking into one, where the
    // baby monster stays visible.
    EXPECT_EQ(Shown(), Rows({"    #@#", "    ###"}));
}

TEST_F(Teleporter, TeleportingOntoARestingStoneTakesItsPlace) {
    SetBoard({"@T   O", "     ="});
    Game.ArrivalX = 6;
    Game.ArrivalY = 1;
    Press('l');
    // With no creature under it the stone is simply replaced, and nothing kills the player.
    EXPECT_EQ(Shown(), Rows({"     @", "     ="}));
}

// An arrival spot outside the playfield (given by a lesson file) closes the booth as well.
TEST_F(Teleporter, TeleporterToASpotOutsideThePlayfieldIsClosed) {
    SetBoard({"@T"});
    // Column 35 lies beyond the last column, 30, although row 4 would be valid.
    Game.ArrivalX = 35;
    Game.ArrivalY = 4;
    Press('l');
    EXPECT_EQ(Shown(), "@T");
    EXPECT_EQ(Game.PlayerX, 1);
}

TEST_F(PlayerMove, PlayerWithoutAStartCellCannotMove) {
    SetBoard({"   "});
    // With no start cell the position stays 0, 0, which is outside the playfield; none of the five
    // keys may draw a player there.
    EXPECT_EQ(Game.PlayerX, 0);
    Keys("hjkl ");
    EXPECT_EQ(Shown(), "   ");
    EXPECT_EQ(At(0, 0), ckOutside);
}

} // namespace

} // namespace kelvarn
