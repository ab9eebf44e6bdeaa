// A 65 x 33 matrix of one bit per cell, used to remember which board cells must be painted again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvarn {

class TBitVect {
public:
    static constexpr int Columns = 65; // X 0..64
    static constexpr int Rows = 33;    // Y 0..32

    // Coordinates outside the extent are ignored; GetBit answers false for them. Inline: a drawing tests
    // every playfield cell.
    void SetBit(int X, int Y) {
        if (Inside(X, Y))
            Byte(X, Y) |= Mask(X);
    }
    void ClearBit(int X, int Y) {
        if (Inside(X, Y))
            Byte(X, Y) &= static_cast<std::uint8_t>(~Mask(X));
    }
    bool GetBit(int X, int Y) const {
        return Inside(X, Y) &&
               (Bits[static_cast<std::size_t>(X / 8)][static_cast<std::size_t>(Y)] & Mask(X)) != 0;
    }
    void ClearAll();
    // Bitwise or of Other into this matrix.
    void Merge(const TBitVect& Other);

private:
    static constexpr int Groups = (Columns + 7) / 8; // byte [X div 8][Y] holds bit X mod 8
    static constexpr bool Inside(int X, int Y) { return X >= 0 && X < Columns && Y >= 0 && Y < Rows; }
    static constexpr std::uint8_t Mask(int X) { return static_cast<std::uint8_t>(1u << (X % 8)); }
    std::uint8_t& Byte(int X, int Y) {
        return Bits[static_cast<std::size_t>(X / 8)][static_cast<std::size_t>(Y)];
    }

    std::array<std::array<std::uint8_t, Rows>, Groups> Bits{};
};

} // namespace kelvarn
