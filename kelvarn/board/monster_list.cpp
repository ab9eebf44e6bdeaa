// The creature list: appends at the end, deletes by moving the last entry into the gap.
#include "monster_list.h"

#include <algorithm>

namespace kelvarn {

bool TMonsterStk::Add(std::int16_t X, std::int16_t Y, std::int16_t DX, std::int16_t DY) {
    if (Count >= Capacity)
        return false;
    // The new entry's Index is Count before the increment, which is exactly its position; RemoveAt
    // relies on that equality.
    Items[static_cast<std::size_t>(Count)] = TMonsterRec{Count, X, Y, DX, DY, ckEmpty};
    ++Count;
    return true;
}

void TMonsterStk::SetEntry(int I, std::int16_t X, std::int16_t Y, std::int16_t DX, std::int16_t DY) {
    if (I < 0 || I >= Count)
        return;
    TMonsterRec& Rec = Items[static_cast<std::size_t>(I)];
    Rec.X = X;
    Rec.Y = Y;
    Rec.DX = DX;
    Rec.DY = DY;
}

void TMonsterStk::Delete(int I) {
    if (I < 0 || I >= Count)
        return;
    // Lowering Count first turns it into the position of the last entry. With four entries,
    // deleting position 1 copies entry 3 there, so the order of entries is not kept; deleting the
    // last one copies it onto itself.
    --Count;
    Items[static_cast<std::size_t>(I)] = Items[static_cast<std::size_t>(Count)];
    // The moved entry still carries its old position, so Index must be rewritten to match I.
    Items[static_cast<std::size_t>(I)].Index = static_cast<std::int16_t>(I);
}

void TMonsterStk::RemoveAt(std::int16_t X, std::int16_t Y) {
    const int I = FindAt(X, Y);
    if (I >= 0)
        Delete(Items[static_cast<std::size_t>(I)].Index);
}

void TMonsterStk::Assign(const TMonsterStk& Source) {
    Count = Source.Count;
    Items = Source.Items;
}

bool TMonsterStk::operator==(const TMonsterStk& Other) const {
    if (Count != Other.Count)
        return false;
    // Count is public, so it is clamped to 0..Capacity to keep the range inside the array. The
    // comparison covers Index and Under as well as cell and step.
    const auto End = Items.begin() + std::clamp<int>(Count, 0, Capacity);
    return std::equal(Items.begin(), End, Other.Items.begin());
}

TCellKind TMonsterStk::UnderAt(std::int16_t X, std::int16_t Y) const {
    const int I = FindAt(X, Y);
    return I >= 0 ? Items[static_cast<std::size_t>(I)].Under : ckEmpty;
}

void TMonsterStk::SetUnder(std::int16_t X, std::int16_t Y, TCellKind Kind) {
    for (int I = 0; I < Count; ++I) {
        TMonsterRec& Rec = Items[static_cast<std::size_t>(I)];
        // No early exit: several entries may share a cell and the change goes to each, whereas
        // UnderAt answers from the first alone.
        if (Rec.X == X && Rec.Y == Y)
            Rec.Under = Kind;
    }
}

std::int16_t TMonsterStk::CountAt(std::int16_t X, std::int16_t Y) const {
    std::int16_t N = 0;
    for (int I = 0; I < Count; ++I) {
        const TMonsterRec& Rec = Items[static_cast<std::size_t>(I)];
        if (Rec.X == X && Rec.Y == Y)
            ++N;
    }
    return N;
}

int TMonsterStk::FindAt(std::int16_t X, std::int16_t Y) const {
    for (int I = 0; I < Count; ++I) {
        const TMonsterRec& Rec = Items[static_cast<std::size_t>(I)];
        if (Rec.X == X && Rec.Y == Y)
            return I;
    }
    return -1;
}

} // namespace kelvarn
