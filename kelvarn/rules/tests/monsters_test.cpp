// Creatures: monsters' choice of step, baby monsters' wall following, caging, the pass over the list.
#include "rules/rule_texts.h"
#include "turn_fixture.h"

namespace kelvarn {

namespace {

class Monsters : public TurnFixture {};
class BabyMonsters : public TurnFixture {};

struct TChaseCase {
    const char* Name;
    std::vector<std::string> Board;
    int X; // where the monster is after one wait
    int Y;
};

void PrintTo(const TChaseCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class MonsterChase : public TurnFixture, public ::testing::WithParamInterface<TChaseCase> {};

TEST_P(MonsterChase, StepsTowardsThePlayer) {
    const TChaseCase& Case = GetParam();
    SetBoard(Case.Board);
    Press(' ');
    const TMonsterRec& Monster = Game.Monsters.Items[static_cast<std::size_t>(Game.Monsters.Count - 1)];
    EXPECT_EQ(Monster.X, Case.X);
    EXPECT_EQ(Monster.Y, Case.Y);
    EXPECT_EQ(At(Case.X, Case.Y), ckMonster);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MonsterChase,
    ::testing::Values(
        // In the player's column but blocked vertically: it tries left, even with the right side open.
        TChaseCase{"SameColumnBlockedGoesLeft", {"  @  ", "  #  ", "  M  "}, 2, 3},
        // In the player's row but blocked sideways: it tries down.
        TChaseCase{"SameRowBlockedGoesDown", {"@#M", "   "}, 3, 2},
        TChaseCase{"EqualDistancesGoVerticallyFirst", {"@  ", "   ", "  M"}, 3, 2},
        TChaseCase{"LongerDistanceFirst", {"@   ", "   M"}, 3, 2},
        TChaseCase{"NeverOntoDirtOrMoney", {"@   ", "  : ", " *M ", "  O "}, 3, 3},
        TChaseCase{"NeverOntoAnotherCreature", {"@   ", "  S#", " OM#", "  ##"}, 3, 3},
        TChaseCase{"OntoTheArrivalSpot", {"@ ", " A", " M"}, 2, 2}));

TEST_F(Monsters, MonsterEatsThePlayer) {
    SetBoard({"@M"});
    Press(' ');
    EXPECT_TRUE(Game.Dead);
    EXPECT_EQ(Game.KilledBy, KilledByMonster);
    EXPECT_EQ(Shown(), "M ");
}

TEST_F(Monsters, MonsterLeavingTheArrivalSpotShowsItAgain) {
    SetBoard({"@ ", " A", " M"});
    Keys("  ");
    EXPECT_EQ(Shown(), Rows({"@M", " A", "  "}));
}

// A monster never settles the cell it leaves: the stone above waits for a later rule.
TEST_F(Monsters, StoneDoesNotFollowAMonster) {
    SetBoard({"  O", "@ M", "  #"});
    Press(' ');
    EXPECT_EQ(Shown(), Rows({"  O", "@M ", "  #"}));
}

TEST_F(BabyMonsters, BabyMonsterInTheOpenWalksASmallCircle) {
    SetBoard({"", "", "  S", "", "", "", "", "", "", "@"});
    ASSERT_EQ(Game.Monsters.Items[0].DX, 0);
    ASSERT_EQ(Game.Monsters.Items[0].DY, -1);
    std::vector<std::pair<int, int>> Path;
    for (int Step = 0; Step < 4; ++Step) {
        Press(' ');
        Path.emplace_back(Game.Monsters.Items[0].X, Game.Monsters.Items[0].Y);
    }
    EXPECT_EQ(Path, (std::vector<std::pair<int, int>>{{2, 3}, {2, 4}, {3, 4}, {3, 3}}));
}

// Wall on the left: along the corridor, up the open side, and never onto funky dirt.
TEST_F(BabyMonsters, BabyMonsterFollowsTheWallAndPutsDirtBack) {
    SetBoard({"#####", "S:: %", "### #", "", "@"});
    Keys("   ");
    EXPECT_EQ(Shown(3, 3), Rows({"###", " ::", "###"}));
    EXPECT_EQ(Game.Monsters.Items[0].X, 4);
    EXPECT_EQ(Game.Monsters.Items[0].Y, 2);
    Keys(" ");
    EXPECT_EQ(Game.Monsters.Items[0].X, 4);
    EXPECT_EQ(Game.Monsters.Items[0].Y, 3);
}

TEST_F(BabyMonsters, TwoBabyMonstersOnOneCellPutItBackWhenBothHaveLeft) {
    SetBoard({"#####", "S    ", "#####", "", "@"});
    Game.Monsters.Items[0].Under = ckDirt;
    AddCreature(1, 2, ckDirt, 1, 0);
    Press(' ');
    EXPECT_EQ(Shown(5, 2), Rows({"#####", ":S   "}));
    EXPECT_EQ(Game.Monsters.Items[0].X, 2);
    EXPECT_EQ(Game.Monsters.Items[1].X, 2);
}

TEST_F(BabyMonsters, BabyMonsterWalkingIntoThePlayerKillsIt) {
    SetBoard({"S@"});
    Press(' ');
    EXPECT_TRUE(Game.Dead);
    EXPECT_EQ(Game.KilledBy, KilledByBabies);
    EXPECT_EQ(Shown(), " S");
}

TEST_F(BabyMonsters, ShutInBabyMonsterStaysWithItsHeading) {
    SetBoard({"###", "#O#", "###", "", "@"});
    AddCreature(2, 2, ckStone, 0, 1);
    Press(' ');
    EXPECT_EQ(Shown(3, 3), Rows({"###", "#S#", "###"}));
    EXPECT_EQ(Game.Monsters.Items[0].DX, 0);
    EXPECT_EQ(Game.Monsters.Items[0].DY, 1);
    EXPECT_EQ(Game.Monsters.Items[0].Under, ckStone);
}

TEST_F(BabyMonsters, CagedBabyMonsterBecomesMoney) {
    SetBoard({"S+  ", "    @"});
    ASSERT_EQ(Game.BabiesToCage, 1);
    Press(' ');
    EXPECT_EQ(Shown(4, 1), " *  ");
    EXPECT_EQ(Game.Monsters.Count, 0);
    EXPECT_EQ(Game.MoneyTotal, 1);
    EXPECT_EQ(Game.BabiesToCage, 0);
}

// Caging lowers BabiesToCage, so a lesson with baby monsters and cages can be finished: cage, collect, exit.
TEST_F(BabyMonsters, LessonWithCagesCanBeFinished) {
    SetBoard({"S+@X"});
    Keys(" hll");
    EXPECT_TRUE(Game.Finished);
    EXPECT_EQ(Game.MoneyCollected, 1);
}

// A covered baby monster is no baby monster cell at the start, so BabiesToCage starts at 0 and stays there.
TEST_F(BabyMonsters, BabiesToCageNeverDropsBelowZero) {
    SetBoard({"O+  ", "    @"});
    AddCreature(1, 1, ckStone, 1, 0);
    ASSERT_EQ(Game.BabiesToCage, 0);
    Press(' ');
    EXPECT_EQ(Shown(4, 1), "O*  ");
    EXPECT_EQ(Game.BabiesToCage, 0);
    EXPECT_EQ(Game.MoneyTotal, 1);
}

// The last entry has already moved when it fills a caged entry's slot; it does not move again in this pass.
TEST_F(BabyMonsters, EntryFillingACagedSlotDoesNotMoveAgain) {
    SetBoard({"S+      ", "        ", "       S", "", "", "@"});
    ASSERT_EQ(Game.Monsters.Count, 2);
    Press(' ');
    ASSERT_EQ(Game.Monsters.Count, 1);
    EXPECT_EQ(Game.Monsters.Items[0].Index, 0);
    EXPECT_EQ(Game.Monsters.Items[0].X, 7);
    EXPECT_EQ(Game.Monsters.Items[0].Y, 3);
}

// One baby monster's step drops a stone through two monsters: two entries go, the list shrinks past the
// pass's next index, which then holds no creature. The baby monster, moved into slot 0, steps again.
TEST_F(BabyMonsters, PassSkipsSlotsBeyondTheShrunkenList) {
    SetBoard({"#O#  @", " S#", " M ", " M ", "###"});
    Game.Monsters.Clear();
    AddCreature(2, 3, ckEmpty);
    AddCreature(2, 4, ckEmpty);
    AddCreature(2, 2, ckEmpty, 1, 0);
    Press(' ');
    EXPECT_EQ(Shown(), Rows({"# #  @", "  #   ", "S     ", " O    ", "###   "}));
    EXPECT_EQ(Game.MonstersLeft, 0);
    ASSERT_EQ(Game.Monsters.Count, 1);
    EXPECT_EQ(Game.Monsters.Items[0].X, 1);
    EXPECT_EQ(Game.Monsters.Items[0].Y, 3);
    EXPECT_EQ(Sounds(), "sound/thud2.wav 0, sound/thud2.wav 0");
}

struct THeadingCase {
    const char* Name;
    std::vector<std::string> Board; // the baby monster at (2, 2)
    int DX;
    int DY;
};

void PrintTo(const THeadingCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class FirstHeading : public TurnFixture, public ::testing::WithParamInterface<THeadingCase> {};

// The first closed neighbour, looking up, right, down, ends up on the baby monster's left.
TEST_P(FirstHeading, PutsAClosedNeighbourOnTheLeft) {
    SetBoard(GetParam().Board);
    EXPECT_EQ(Game.Monsters.Items[0].DX, GetParam().DX);
    EXPECT_EQ(Game.Monsters.Items[0].DY, GetParam().DY);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstHeading,
                         ::testing::Values(THeadingCase{"WallAbove", {" # ", " S#", " # "}, 1, 0},
                                           THeadingCase{"WallRight", {" : ", " S#", " # "}, 0, 1},
                                           THeadingCase{"WallBelow", {" + ", " S ", " O "}, -1, 0},
                                           THeadingCase{"FunkyDirtIsAWall", {"   ", " S%", "   "}, 0, 1},
                                           THeadingCase{"AllOpen", {" @ ", " S ", " S "}, 0, -1}));

TEST_F(BabyMonsters, FirstHeadingsLeaveMonstersAndGivenHeadings) {
    SetBoard({" # ", " S ", "   ", "M  "});
    Game.Monsters.Items[0].DX = 0; // as a lesson file's record gives it
    Game.Monsters.Items[0].DY = 1;
    SetBabyDirections(Game);
    EXPECT_EQ(Game.Monsters.Items[0].DX, 0);
    EXPECT_EQ(Game.Monsters.Items[0].DY, 1);
    EXPECT_EQ(Game.Monsters.Items[1].DX, 0);
    EXPECT_EQ(Game.Monsters.Items[1].DY, 0);
}

} // namespace

} // namespace kelvarn
