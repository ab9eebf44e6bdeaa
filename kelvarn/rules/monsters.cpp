// Creatures: monsters chase the player, baby monsters follow the walls with a wall on their left.
#include "game_rules.h"
#include "rule_texts.h"

#include <cstdlib>

namespace kelvarn {

void TGameRules::MoveMonsters() {
    const TEntry Entry(*this);
    // The pass walks from the last entry to the first. Objects set moving by a baby monster can kill monsters
    // and so shorten the list; a slot at or beyond its current end holds no creature and is skipped.
    const int Count = Game.Monsters.Count;
    for (int N = Count - 1; N >= 0; --N) {
        if (N >= Game.Monsters.Count)
            continue;
        const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(N)];
        if (!InsidePlayfield(Creature.X, Creature.Y))
            continue; // the loader never makes such entries; they stand for nothing on the board
        // What the board shows tells a monster from a baby monster.
        if (Kind(Creature.X, Creature.Y) == ckMonster)
            MonsterStep(N);
        else
            BabyStep(N);
    }
}

void TGameRules::MonsterStep(int N) {
    const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(N)];
    int X = Creature.X;
    int Y = Creature.Y;
    const int DXP = std::abs(Game.PlayerX - X);
    const int DYP = std::abs(Game.PlayerY - Y);
    const int SX = X < Game.PlayerX ? 1 : -1;  // left when in the player's column
    const int SY = Y <= Game.PlayerY ? 1 : -1; // down when in the player's row

    Model.ChgPt(X, Y, ckEmpty);
    const auto Open = [this](int CX, int CY) { return Vacant(CX, CY) || Kind(CX, CY) == ckPlayer; };
    // The longer distance is closed first; equal distances go vertically first.
    if (DXP > DYP) {
        if (Open(X + SX, Y))
            X += SX;
        else if (Open(X, Y + SY))
            Y += SY;
    } else {
        if (Open(X, Y + SY))
            Y += SY;
        else if (Open(X + SX, Y))
            X += SX;
    }
    if (Kind(X, Y) == ckPlayer)
        Die(KilledByMonster);
    // A monster never settles the cell it left: a stone above it waits for a later rule.
    Model.ChgPt(X, Y, ckMonster);
    MoveCreature(N, X, Y, Creature.DX, Creature.DY);
    Update(X, Y);
}

void TGameRules::BabyStep(int N) {
    TMonsterRec& Baby = Game.Monsters.Items[static_cast<std::size_t>(N)];
    const int X = Baby.X;
    const int Y = Baby.Y;
    int DX = Baby.DX;
    int DY = Baby.DY;
    const auto Passable = [this](int CX, int CY) { return IsBabyPassable(Game, CX, CY); };

    // Keep the wall on the left: turn left when that side is open, else go ahead, else right, else back.
    // Left is as seen on the screen, with Y growing downward.
    if (Passable(X + DY, Y - DX)) {
        const int OldDX = DX;
        DX = DY;
        DY = -OldDX;
    } else if (!Passable(X + DX, Y + DY)) {
        if (Passable(X - DY, Y + DX)) {
            const int OldDX = DX;
            DX = -DY;
            DY = OldDX;
        } else {
            DX = -DX;
            DY = -DY;
        }
    }

    // Leave the cell: what lay under the baby monster comes back, unless others still stand there.
    Model.ChgPt(X, Y, CreaturesAt(X, Y) == 1 ? Baby.Under : ckBabyMonster);

    const int NX = X + DX;
    const int NY = Y + DY;
    if (!Passable(NX, NY)) {
        Model.ChgPt(X, Y, ckBabyMonster); // shut in on all sides: it stays, with its old heading
        return;
    }
    TCellKind Found = Kind(NX, NY);
    if (Found == ckBabyMonster)
        Found = UnderAt(NX, NY);
    Baby.Under = Found;
    Model.ChgPt(NX, NY, ckBabyMonster);
    MoveCreature(N, NX, NY, DX, DY);

    if (Found == ckPlayer) {
        Die(KilledByBabies);
    } else if (Found == ckCage) {
        // Caged: the baby monster turns into money that must be collected too, and one fewer is left to cage.
        Model.ChgPt(NX, NY, ckMoney);
        ++Game.MoneyTotal;
        if (Game.BabiesToCage > 0)
            --Game.BabiesToCage;
        DeleteCreature(N);
    } else {
        Check(X, Y, DX, DY);
    }
}

void SetBabyDirections(TGameRec& Game) {
    // The first closed neighbour, looking up, right, down, goes on the baby monster's left. Headings that the
    // lesson file gave stay.
    for (int I = 0; I < Game.Monsters.Count; ++I) {
        TMonsterRec& Baby = Game.Monsters.Items[static_cast<std::size_t>(I)];
        if (CellAt(Game, Baby.X, Baby.Y) == ckMonster || Baby.DX != 0 || Baby.DY != 0)
            continue;
        if (!IsBabyPassable(Game, Baby.X, Baby.Y - 1)) {
            Baby.DX = 1;
            Baby.DY = 0;
        } else if (!IsBabyPassable(Game, Baby.X + 1, Baby.Y)) {
            Baby.DX = 0;
            Baby.DY = 1;
        } else if (!IsBabyPassable(Game, Baby.X, Baby.Y + 1)) {
            Baby.DX = -1;
            Baby.DY = 0;
        } else {
            Baby.DX = 0;
            Baby.DY = -1;
        }
    }
}

} // namespace kelvarn
