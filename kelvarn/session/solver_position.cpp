// Packed positions: the playfield column by column, the counters, the creatures; and their keys.
#include "solver_position.h"

#include <cstring>

namespace kelvarn {

namespace {

constexpr std::size_t CellBytes = BoardWidth * BoardHeight;
constexpr std::size_t CounterCount = 9;
constexpr std::size_t CreatureBytes = 9; // X, Y, DX, DY as 16 bits, Under

void Put16(std::uint8_t*& Out, std::int16_t Value) {
    std::memcpy(Out, &Value, sizeof Value);
    Out += sizeof Value;
}

std::int16_t Take16(const std::uint8_t*& In) {
    std::int16_t Value = 0;
    std::memcpy(&Value, In, sizeof Value);
    In += sizeof Value;
    return Value;
}

// A finisher that spreads every input bit over the whole word (the 64-bit one of MurmurHash3).
std::uint64_t Mix(std::uint64_t Value) {
    Value ^= Value >> 33;
    Value *= 0xff51afd7ed558ccdULL;
    Value ^= Value >> 33;
    Value *= 0xc4ceb9fe1a85ec53ULL;
    Value ^= Value >> 33;
    return Value;
}

} // namespace

TPositionPacker::TPositionPacker(int CreatureRoom, const std::vector<TIdleDirt>& IdleDirt)
    : Creatures(CreatureRoom),
      Bytes((CellBytes + 2 * CounterCount + CreatureBytes * static_cast<std::size_t>(CreatureRoom) + 7) / 8 *
            8),
      Idle(IdleDirt) {
    IdleKind.fill(ckOutside); // no cell holds that kind
    for (const TIdleDirt& Dirt : Idle)
        IdleKind[static_cast<std::size_t>(Dirt.Cell)] = Dirt.Kind;
}

void TPositionPacker::Pack(const TGameRec& Game, std::uint8_t* Out) const {
    std::uint8_t* const Start = Out;
    for (std::size_t X = 1; X <= BoardWidth; ++X) {
        std::memcpy(Out, &Game.Board[X][1], BoardHeight); // a column's cells lie side by side
        Out += BoardHeight;
    }
    for (const TIdleDirt& Dirt : Idle)
        if (Start[Dirt.Cell] == Dirt.Kind)
            Start[Dirt.Cell] = ckEmpty;
    for (std::int16_t Value : {Game.PlayerX, Game.PlayerY, Game.TimeLeft, Game.MoneyCollected,
                               Game.MoneyTotal, Game.MonstersLeft, Game.BabiesToCage, Game.Monsters.Count,
                               static_cast<std::int16_t>((Game.Dead ? 1 : 0) | (Game.Finished ? 2 : 0))})
        Put16(Out, Value);
    // An entry's Index is its position in the list, which the order here keeps.
    for (int I = 0; I < Game.Monsters.Count && I < Creatures; ++I) {
        const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
        for (std::int16_t Value : {Creature.X, Creature.Y, Creature.DX, Creature.DY})
            Put16(Out, Value);
        const bool OnIdleDirt =
            InsidePlayfield(Creature.X, Creature.Y) &&
            IdleKind[static_cast<std::size_t>((Creature.X - 1) * BoardHeight + Creature.Y - 1)] ==
                Creature.Under;
        *Out++ = OnIdleDirt ? ckEmpty : Creature.Under;
    }
    std::memset(Out, 0, Bytes - static_cast<std::size_t>(Out - Start));
}

void TPositionPacker::Unpack(const std::uint8_t* In, TGameRec& Game) const {
    for (std::size_t X = 1; X <= BoardWidth; ++X) {
        std::memcpy(&Game.Board[X][1], In, BoardHeight);
        In += BoardHeight;
    }
    Game.PlayerX = Take16(In);
    Game.PlayerY = Take16(In);
    Game.TimeLeft = Take16(In);
    Game.MoneyCollected = Take16(In);
    Game.MoneyTotal = Take16(In);
    Game.MonstersLeft = Take16(In);
    Game.BabiesToCage = Take16(In);
    Game.Monsters.Count = Take16(In);
    const std::int16_t Flags = Take16(In);
    Game.Dead = (Flags & 1) != 0;
    Game.Finished = (Flags & 2) != 0;
    for (int I = 0; I < Game.Monsters.Count && I < Creatures; ++I) {
        TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
        Creature.Index = static_cast<std::int16_t>(I);
        Creature.X = Take16(In);
        Creature.Y = Take16(In);
        Creature.DX = Take16(In);
        Creature.DY = Take16(In);
        Creature.Under = static_cast<TCellKind>(*In++);
    }
}

TPositionKey KeyOf(const std::uint8_t* Packed, std::size_t Size) {
    // Two chains with different seeds and steps; each word is mixed into a chain before the next comes.
    TPositionKey Key{0x243f6a8885a308d3ULL, 0x13198a2e03707344ULL ^ Size};
    for (std::size_t At = 0; At < Size; At += 8) {
        std::uint64_t Word = 0;
        std::memcpy(&Word, Packed + At, sizeof Word);
        Key.A = Mix(Key.A ^ Word);
        Key.B = Mix(Key.B + (Word ^ 0xa4093822299f31d0ULL) * 0x9e3779b97f4a7c15ULL);
    }
    return Key;
}

} // namespace kelvarn
