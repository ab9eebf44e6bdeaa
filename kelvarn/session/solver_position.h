// A position of a lesson packed into a few hundred bytes, and its 128-bit key, for the solver's tables.
#pragma once

#include "board/game_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvarn {

// Two positions with the same key are taken to be the same: with 128 bits the chance that two of a billion
// positions share one is below 10^-20.
struct TPositionKey {
    std::uint64_t A = 0;
    std::uint64_t B = 0;

    friend bool operator==(const TPositionKey&, const TPositionKey&) = default;
};

// A cell where dirt of Kind reads as empty, because nothing but the player will ever meet it: then digging it
// changes nothing but a sound, and positions that differ only there are one. Cells are numbered column by
// column: (X - 1) * BoardHeight + Y - 1.
struct TIdleDirt {
    int Cell = 0;
    TCellKind Kind = ckDirt;
};

// Packs what a turn reads and changes: the playfield, the player, the counters and the creature list. The
// border, the loaded lesson, the arrival spot and the time limit stay as they were at the lesson's start; the
// killed-by text matters only once the player is dead, and the search goes no further from there.
class TPositionPacker {
public:
    // Room for Creatures creature entries: no rule adds one, so the count of the position searched from.
    // Idle dirt is packed as empty, on the board and under creatures.
    TPositionPacker(int Creatures, const std::vector<TIdleDirt>& Idle);

    // The bytes of one packed position, a multiple of 8.
    std::size_t Size() const { return Bytes; }
    // Writes Size() bytes; equal positions give equal bytes.
    void Pack(const TGameRec& Game, std::uint8_t* Out) const;
    // Sets what Pack wrote into Game; the rest of Game stays.
    void Unpack(const std::uint8_t* In, TGameRec& Game) const;

private:
    int Creatures;
    std::size_t Bytes;
    std::vector<TIdleDirt> Idle;
    std::array<TCellKind, BoardWidth * BoardHeight> IdleKind{}; // by cell: the kind that reads as empty
};

// The key of Size bytes (a multiple of 8) of a packed position.
TPositionKey KeyOf(const std::uint8_t* Packed, std::size_t Size);

} // namespace kelvarn
