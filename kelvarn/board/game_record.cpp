// The cell tests of the rules and the board model's own cell changes.
#include "game_record.h"

namespace kelvarn {

// Tells what a board cell holds and whether something may move into it, and makes the model's own
// cell changes. The movement tests read through CellAt, which turns positions off the grid into
// ckOutside, so they accept any coordinates. ChgPt indexes the grid directly and needs a position
// within it.
TCellKind CellAt(const TGameRec& Game, int X, int Y) {
    if (X < 0 || X >= GridColumns || Y < 0 || Y >= GridRows)
        return ckOutside;
    return Game.At(X, Y);
}

std::string BoardToText(const TBoardGrid& Grid) {
    std::string Text;
    for (std::size_t Y = 1; Y <= BoardHeight; ++Y) {
        for (std::size_t X = 1; X <= BoardWidth; ++X)
            Text += CellToChar(Grid[X][Y]);
        Text += '\n';
    }
    return Text;
}

bool IsVacant(const TGameRec& Game, int X, int Y) {
    const TCellKind Kind = CellAt(Game, X, Y);
    return Kind == ckEmpty || Kind == ckArrivalSpot;
}

bool IsBabyPassable(const TGameRec& Game, int X, int Y) {
    if (IsVacant(Game, X, Y))
        return true;
    const TCellKind Kind = CellAt(Game, X, Y);
    return Kind == ckDirt || Kind == ckPlayer || Kind == ckBabyMonster || Kind == ckCage;
}

TBoardModel::TBoardModel() {
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            Game.At(X, Y) = ckEmpty;
}

void TBoardModel::ChgPt(int X, int Y, TCellKind Kind) {
    Game.At(X, Y) = Kind;
    ChangedCells.SetBit(X, Y);
}

void TBoardModel::ArrivalSpotStep() {
    // Without an arrival spot the position is (0, 0), a ckOutside border cell, so the test fails
    // and nothing is marked.
    if (CellAt(Game, Game.ArrivalX, Game.ArrivalY) == ckEmpty)
        ChgPt(Game.ArrivalX, Game.ArrivalY, ckArrivalSpot);
}

} // namespace kelvarn
