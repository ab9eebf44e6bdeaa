// A 65 x 33 matrix of one bit per cell, used to remember which board cells must be painted again.
#pragma once

#include <array>
#include <cstdint>

class TBitVect {
public:
    static constexpr int Columns = 65; // X 0..64
    static constexpr int Rows = 33;    // Y 0..32

    // Coordinates outside the extent are ignored; GetBit answers false for them.
    void SetBit(int X, int Y);
    void ClearBit(int X, int Y);
    bool GetBit(int X, int Y) const;
    void ClearAll();
    // Bitwise or of Other into this matrix.
    void Merge(const TBitVect& Other);

private:
    static constexpr int Groups = (Columns + 7) / 8; // byte [X div 8][Y] holds bit X mod 8
    static bool Inside(int X, int Y) { return X >= 0 && X < Columns && Y >= 0 && Y < Rows; }

    std::array<std::array<std::uint8_t, Rows>, Groups> Bits{};
};
