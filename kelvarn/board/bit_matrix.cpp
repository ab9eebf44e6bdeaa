// The changed-cell bit matrix: bit X mod 8 of byte [X div 8][Y] stands for cell (X, Y).
#include "bit_matrix.h"

namespace {
constexpr std::uint8_t Mask(int X) {
    return static_cast<std::uint8_t>(1u << (X % 8));
}
} // namespace

void TBitVect::SetBit(int X, int Y) {
    if (Inside(X, Y))
        Bits[static_cast<std::size_t>(X / 8)][static_cast<std::size_t>(Y)] |= Mask(X);
}

void TBitVect::ClearBit(int X, int Y) {
    if (Inside(X, Y))
        Bits[static_cast<std::size_t>(X / 8)][static_cast<std::size_t>(Y)] &=
            static_cast<std::uint8_t>(~Mask(X));
}

bool TBitVect::GetBit(int X, int Y) const {
    return Inside(X, Y) &&
           (Bits[static_cast<std::size_t>(X / 8)][static_cast<std::size_t>(Y)] & Mask(X)) != 0;
}

void TBitVect::ClearAll() {
    Bits = {};
}

void TBitVect::Merge(const TBitVect& Other) {
    for (std::size_t G = 0; G < Bits.size(); ++G)
        for (std::size_t Y = 0; Y < Bits[G].size(); ++Y)
            Bits[G][Y] |= Other.Bits[G][Y];
}
