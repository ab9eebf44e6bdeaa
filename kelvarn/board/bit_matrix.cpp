// The changed-cell bit matrix: bit X mod 8 of byte [X div 8][Y] stands for cell (X, Y).
#include "bit_matrix.h"

namespace kelvarn {

void TBitVect::ClearAll() {
    Bits = {};
}

void TBitVect::Merge(const TBitVect& Other) {
    for (std::size_t G = 0; G < Bits.size(); ++G)
        for (std::size_t Y = 0; Y < Bits[G].size(); ++Y)
            Bits[G][Y] |= Other.Bits[G][Y];
}

} // namespace kelvarn
