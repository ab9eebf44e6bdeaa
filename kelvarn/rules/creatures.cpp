// The creature list as the rules use it, with a count of creatures per cell kept beside it.
#include "game_rules.h"

namespace kelvarn {

namespace {
// Cells lie column by column, so (2, 3) gives 2 * GridRows + 3. The caller tests InsideGrid first,
// since a negative coordinate would turn into a huge index.
std::size_t CellIndex(int X, int Y) {
    return static_cast<std::size_t>(X * GridRows + Y);
}
bool InsideGrid(int X, int Y) {
    return X >= 0 && X < GridColumns && Y >= 0 && Y < GridRows;
}
} // namespace

void TGameRules::CountCreatures() {
    CreatureCells.fill(0);
    for (int I = 0; I < Game.Monsters.Count; ++I) {
        // Entries off the grid stay in the list but are counted nowhere.
        const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
        if (InsideGrid(Creature.X, Creature.Y))
            ++CreatureCells[CellIndex(Creature.X, Creature.Y)];
    }
}

int TGameRules::CreaturesAt(int X, int Y) const {
    return InsideGrid(X, Y) ? CreatureCells[CellIndex(X, Y)] : 0;
}

TCellKind TGameRules::UnderAt(int X, int Y) const {
    // A count of zero answers without a walk through the list.
    return CreaturesAt(X, Y) == 0 ? ckEmpty : Game.Monsters.UnderAt(Low16(X), Low16(Y));
}

void TGameRules::SetUnder(int X, int Y, TCellKind Kind) {
    // What the list's SetUnder does, stopping once every creature on the cell has been seen.
    int Left = CreaturesAt(X, Y);
    // With two creatures on the cell the loop ends at the second; on a cell without any it never
    // starts.
    for (int I = 0; Left > 0 && I < Game.Monsters.Count; ++I) {
        TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
        if (Creature.X == X && Creature.Y == Y) {
            Creature.Under = Kind;
            --Left;
        }
    }
}

void TGameRules::RemoveCreatureAt(int X, int Y) {
    // Without this test the unsigned count of an empty cell would wrap from 0 to 255.
    if (CreaturesAt(X, Y) == 0)
        return;
    Game.Monsters.RemoveAt(Low16(X), Low16(Y));
    --CreatureCells[CellIndex(X, Y)];
}

void TGameRules::MoveCreature(int N, int X, int Y, int DX, int DY) {
    const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(N)];
    // The old cell is counted down before SetEntry, because Creature refers to the list entry
    // itself and not to a copy.
    if (InsideGrid(Creature.X, Creature.Y))
        --CreatureCells[CellIndex(Creature.X, Creature.Y)];
    Game.Monsters.SetEntry(N, Low16(X), Low16(Y), Low16(DX), Low16(DY));
    if (InsideGrid(X, Y))
        ++CreatureCells[CellIndex(X, Y)];
}

void TGameRules::DeleteCreature(int N) {
    const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(N)];
    // This has to precede Delete, while slot N still holds the creature being removed.
    if (InsideGrid(Creature.X, Creature.Y))
        --CreatureCells[CellIndex(Creature.X, Creature.Y)];
    Game.Monsters.Delete(N);
}

} // namespace kelvarn
