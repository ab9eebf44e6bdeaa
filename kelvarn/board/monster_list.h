// The fixed-capacity list of a lesson's creatures: cell, step and the kind of cell under each.
#pragma once

#include "cell_kind.h"

#include <array>
#include <cstdint>

namespace kelvarn {

struct TMonsterRec {
    std::int16_t Index = 0; // the entry's own position in Items
    std::int16_t X = 0;
    std::int16_t Y = 0;
    std::int16_t DX = 0;
    std::int16_t DY = 0;
    TCellKind Under = ckEmpty; // what lies on the board under the creature

    bool operator==(const TMonsterRec&) const = default;
};

class TMonsterStk {
public:
    static constexpr int Capacity = 251;

    std::int16_t Count = 0;
    std::array<TMonsterRec, Capacity> Items{};

    // Appends an entry with Under = ckEmpty. A full list refuses the entry and returns false.
    bool Add(std::int16_t X, std::int16_t Y, std::int16_t DX, std::int16_t DY);
    // Overwrites X, Y, DX and DY of entry I; its Index and Under stay. Positions outside 0..Count-1 are
    // ignored.
    void SetEntry(int I, std::int16_t X, std::int16_t Y, std::int16_t DX, std::int16_t DY);
    // Moves the last entry into position I (so a walk from the last entry down can delete where it stands).
    // Positions outside 0..Count-1 are ignored.
    void Delete(int I);
    // Deletes the first entry (in position order) at (X, Y), if any.
    void RemoveAt(std::int16_t X, std::int16_t Y);
    void Assign(const TMonsterStk& Source);
    // Under of the first entry at (X, Y); ckEmpty when there is none.
    TCellKind UnderAt(std::int16_t X, std::int16_t Y) const;
    // Sets Under of every entry at (X, Y).
    void SetUnder(std::int16_t X, std::int16_t Y, TCellKind Kind);
    std::int16_t CountAt(std::int16_t X, std::int16_t Y) const;
    void Clear() { Count = 0; }

    // Two lists are equal when they hold the same entries in the same order; what lies in Items beyond Count
    // is no entry.
    bool operator==(const TMonsterStk& Other) const;

private:
    // Position of the first entry at (X, Y), or -1.
    int FindAt(std::int16_t X, std::int16_t Y) const;
};

} // namespace kelvarn
