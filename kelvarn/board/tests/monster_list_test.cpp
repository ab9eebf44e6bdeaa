// The creature list: its order rules for Delete and RemoveAt, the lookups by cell, copies and the full list.
#include "board/monster_list.h"
#include "board_text.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

// Exercises TMonsterStk and compares the text MonsterListText makes of it, so one comparison
// covers cells, steps, Under and order together. ListOf builds a list of resting creatures from
// plain cells; a test then changes that list and checks the text, the counts or the lookups. Order
// matters in these texts, because Delete fills a gap with the last entry instead of shifting the
// rest down. Each test builds its own lists, so none depends on another.
struct TPlace {
    std::int16_t X;
    std::int16_t Y;
};

TMonsterStk ListOf(std::initializer_list<TPlace> Places) {
    TMonsterStk List;
    for (const TPlace P : Places)
        List.Add(P.X, P.Y, 0, 0);
    return List;
}

struct TDeleteCase {
    const char* Name;
    int Position;
    const char* Expected;
};

// The last entry, {4,4 1,0 '*'}, travels whole (step and Under included) and takes its new Index.
TEST(MonsterList, DeleteMovesTheLastEntryIntoTheGap) {
    // The starting list is 1,1 2,2 3,3 4,4. Deleting position 0 puts 4,4 there and leaves 2,2 and
    // 3,3 where they were.
    const TDeleteCase Cases[] = {
        {"first of four", 0, "{4,4 1,0 '*'} {2,2 0,0 ' '} {3,3 0,0 ' '}"},
        {"middle of four", 1, "{1,1 0,0 ' '} {4,4 1,0 '*'} {3,3 0,0 ' '}"},
        {"last just shortens", 3, "{1,1 0,0 ' '} {2,2 0,0 ' '} {3,3 0,0 ' '}"},
        {"below 0 does nothing", -1, "{1,1 0,0 ' '} {2,2 0,0 ' '} {3,3 0,0 ' '} {4,4 1,0 '*'}"},
        {"Count does nothing", 4, "{1,1 0,0 ' '} {2,2 0,0 ' '} {3,3 0,0 ' '} {4,4 1,0 '*'}"},
        {"far above does nothing", 250, "{1,1 0,0 ' '} {2,2 0,0 ' '} {3,3 0,0 ' '} {4,4 1,0 '*'}"},
    };
    for (const TDeleteCase& C : Cases) {
        TMonsterStk List = ListOf({{1, 1}, {2, 2}, {3, 3}});
        List.Add(4, 4, 1, 0);
        // SetUnder finds its entry by cell, not by position, so the entry has to be in the list
        // first.
        List.SetUnder(4, 4, ckMoney);
        List.Delete(C.Position);
        EXPECT_EQ(MonsterListText(List), C.Expected) << C.Name;
    }
}

TEST(MonsterList, AWalkFromTheLastEntryCanDeleteWhereItStands) {
    TMonsterStk List = ListOf({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}});
    std::vector<int> Visited;
    for (int I = List.Count - 1; I >= 0; --I) {
        const std::int16_t X = List.Items[static_cast<std::size_t>(I)].X;
        Visited.push_back(X);
        if (X % 2 == 0)
            List.Delete(I);
    }
    EXPECT_EQ(Visited, (std::vector<int>{6, 5, 4, 3, 2, 1}));
    // Deleting 6 only shortens the list. Deleting 4 at position 3 brings 5 there (1 2 3 5), and
    // deleting 2 at position 1 brings the same 5 down again (1 5 3).
    EXPECT_EQ(MonsterListText(List), "{1,1 0,0 ' '} {5,1 0,0 ' '} {3,1 0,0 ' '}");
}

TEST(MonsterList, RemoveAtDeletesOnlyTheFirstEntryOfTheCell) {
    TMonsterStk List = ListOf({{2, 2}, {1, 1}, {3, 3}, {1, 1}, {4, 4}});
    // The first 1,1 stands at position 1 and is replaced by 4,4. The second is then the last
    // entry, so the next call only shortens the list.
    List.RemoveAt(1, 1);
    EXPECT_EQ(MonsterListText(List), "{2,2 0,0 ' '} {4,4 0,0 ' '} {3,3 0,0 ' '} {1,1 0,0 ' '}");
    List.RemoveAt(1, 1);
    EXPECT_EQ(MonsterListText(List), "{2,2 0,0 ' '} {4,4 0,0 ' '} {3,3 0,0 ' '}");
    List.RemoveAt(1, 1);
    List.RemoveAt(9, 9);
    EXPECT_EQ(MonsterListText(List), "{2,2 0,0 ' '} {4,4 0,0 ' '} {3,3 0,0 ' '}");
}

TEST(MonsterList, LookupsByCell) {
    TMonsterStk List = ListOf({{5, 3}, {1, 1}, {5, 3}});
    EXPECT_EQ(List.UnderAt(7, 7), ckEmpty);
    EXPECT_EQ(List.CountAt(7, 7), 0);
    EXPECT_EQ(List.CountAt(5, 3), 2);

    // Both entries on 5,3 get the new Under, whereas RemoveAt stops at the first match.
    List.SetUnder(5, 3, ckArrivalSpot);
    EXPECT_EQ(MonsterListText(List), "{5,3 0,0 'A'} {1,1 0,0 ' '} {5,3 0,0 'A'}");
    EXPECT_EQ(List.UnderAt(5, 3), ckArrivalSpot);

    // Of two entries on one cell, UnderAt answers for the first.
    List.Items[0].Under = ckDirt;
    EXPECT_EQ(List.UnderAt(5, 3), ckDirt);
}

TEST(MonsterList, SetEntryKeepsIndexAndUnder) {
    TMonsterStk List = ListOf({{1, 1}, {2, 2}});
    List.SetUnder(2, 2, ckCage);
    List.SetEntry(1, 7, 8, -1, 1);
    EXPECT_EQ(MonsterListText(List), "{1,1 0,0 ' '} {7,8 -1,1 '+'}");
}

TEST(MonsterList, AssignCopiesEveryEntryAsItIs) {
    TMonsterStk Source = ListOf({{1, 1}, {2, 2}, {3, 3}});
    Source.SetUnder(2, 2, ckMoney);
    // Deleting first leaves 3,3 ahead of 2,2, an order the copy must keep. The target starts
    // longer than the source, so its Count must shrink too.
    Source.Delete(0);
    TMonsterStk Target = ListOf({{9, 9}, {9, 9}, {9, 9}, {9, 9}});
    Target.Assign(Source);
    EXPECT_EQ(MonsterListText(Target), MonsterListText(Source));
    EXPECT_EQ(MonsterListText(Target), "{3,3 0,0 ' '} {2,2 0,0 '*'}");

    Target.Assign(TMonsterStk{});
    EXPECT_EQ(Target.Count, 0);
}

// A deleted entry leaves its old copy behind the last one; that copy is no part of the list.
TEST(MonsterList, ListsAreEqualWhenTheirEntriesAre) {
    TMonsterStk Shrunk = ListOf({{1, 1}, {2, 2}});
    Shrunk.Delete(1);
    EXPECT_EQ(Shrunk, ListOf({{1, 1}}));
    EXPECT_NE(Shrunk, ListOf({{1, 1}, {2, 2}}));

    // Same cell, different step; the list below differs only in Under. Either is enough to make
    // lists unequal.
    TMonsterStk Turned = ListOf({{1, 1}});
    Turned.SetEntry(0, 1, 1, 0, 1);
    EXPECT_NE(Turned, ListOf({{1, 1}}));
    TMonsterStk Covered = ListOf({{1, 1}});
    Covered.SetUnder(1, 1, ckDirt);
    EXPECT_NE(Covered, ListOf({{1, 1}}));
}

TEST(MonsterList, AFullListRefusesTheEntry) {
    TMonsterStk List;
    for (int I = 0; I < TMonsterStk::Capacity; ++I)
        ASSERT_TRUE(List.Add(1, 1, 0, 0));
    EXPECT_FALSE(List.Add(2, 2, 0, 0));
    EXPECT_EQ(List.Count, TMonsterStk::Capacity);
    EXPECT_EQ(List.CountAt(2, 2), 0);

    // One deletion frees one place, and the new entry takes the last position with the matching
    // Index.
    List.Delete(0);
    EXPECT_TRUE(List.Add(2, 2, 0, 0));
    EXPECT_EQ(List.Items[TMonsterStk::Capacity - 1].Index, TMonsterStk::Capacity - 1);
    EXPECT_EQ(List.CountAt(2, 2), 1);
}

} // namespace

} // namespace kelvarn
