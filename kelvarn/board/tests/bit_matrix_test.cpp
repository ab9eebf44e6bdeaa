// The changed-cell bit matrix: its extent, the independence of its bits, and Merge.
#include "board/bit_matrix.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

struct TCell {
    int X;
    int Y;
};

// Every set bit of the matrix, "X,Y" each, in X then Y order.
std::vector<std::string> SetBits(const TBitVect& Bits) {
    std::vector<std::string> Cells;
    // The scan runs two cells past each edge, so a bit that answers outside the extent is listed
    // too and fails the comparison.
    for (int X = -2; X < TBitVect::Columns + 2; ++X)
        for (int Y = -2; Y < TBitVect::Rows + 2; ++Y)
            if (Bits.GetBit(X, Y))
                Cells.push_back(std::to_string(X) + ',' + std::to_string(Y));
    return Cells;
}

TEST(BitMatrix, EveryCellOfTheExtentHasABitOfItsOwn) {
    TBitVect Bits;
    for (int X = 0; X < TBitVect::Columns; ++X)
        for (int Y = 0; Y < TBitVect::Rows; ++Y) {
            Bits.SetBit(X, Y);
            const std::vector<std::string> Expected{std::to_string(X) + ',' + std::to_string(Y)};
            // Comparing the whole matrix after one SetBit catches a cell that shares its bit with
            // another, which would show up as a second entry.
            ASSERT_EQ(SetBits(Bits), Expected);
            Bits.ClearBit(X, Y);
            ASSERT_TRUE(SetBits(Bits).empty()) << X << ',' << Y;
        }
}

TEST(BitMatrix, CoordinatesOutsideTheExtentAreIgnored) {
    // Cells just past each edge and some farther out. The last valid cell is 64,32, so 65,32 and
    // 64,33 each miss by one coordinate only.
    const TCell Outside[] = {{65, 0},  {-1, 0},  {0, 33}, {0, -1},   {65, 32},
                             {64, 33}, {-8, -1}, {72, 0}, {32767, 0}};
    TBitVect Bits;
    for (const TCell C : Outside) {
        Bits.SetBit(C.X, C.Y);
        EXPECT_FALSE(Bits.GetBit(C.X, C.Y)) << C.X << ',' << C.Y;
    }
    EXPECT_TRUE(SetBits(Bits).empty());

    // With two opposite corners set, a ClearBit outside the extent that landed on either would be
    // seen.
    Bits.SetBit(64, 32);
    Bits.SetBit(0, 0);
    for (const TCell C : Outside)
        Bits.ClearBit(C.X, C.Y);
    EXPECT_EQ(SetBits(Bits), (std::vector<std::string>{"0,0", "64,32"}));
}

TEST(BitMatrix, NeighbouringColumnsInDifferentBytesStaySeparate) {
    TBitVect Bits;
    Bits.SetBit(7, 5);
    EXPECT_FALSE(Bits.GetBit(8, 5));
    Bits.SetBit(8, 5);
    Bits.ClearBit(7, 5);
    EXPECT_EQ(SetBits(Bits), std::vector<std::string>{"8,5"});
}

TEST(BitMatrix, ClearAllClearsTheWholeExtent) {
    TBitVect Bits;
    for (int X = 0; X < TBitVect::Columns; X += 3)
        for (int Y = 0; Y < TBitVect::Rows; Y += 2)
            Bits.SetBit(X, Y);
    // The steps of 3 end at column 63, so the last cell of the extent is set by hand.
    Bits.SetBit(64, 32);
    Bits.ClearAll();
    EXPECT_TRUE(SetBits(Bits).empty());
}

TEST(BitMatrix, MergeAddsTheOtherBitsAndLeavesTheOtherAlone) {
    TBitVect Changed;
    TBitVect Later;
    Changed.SetBit(1, 1);
    Changed.SetBit(2, 3);
    Later.SetBit(1, 1);
    Later.SetBit(30, 10);
    Later.SetBit(64, 32);

    Changed.Merge(Later);
    EXPECT_EQ(SetBits(Changed), (std::vector<std::string>{"1,1", "2,3", "30,10", "64,32"}));
    EXPECT_EQ(SetBits(Later), (std::vector<std::string>{"1,1", "30,10", "64,32"}));

    // Merging a matrix into itself must change nothing; bits that cancelled out instead of adding
    // up would vanish here.
    Changed.Merge(Changed);
    EXPECT_EQ(SetBits(Changed), (std::vector<std::string>{"1,1", "2,3", "30,10", "64,32"}));
}

} // namespace

} // namespace kelvarn
