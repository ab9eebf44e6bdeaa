// The game record: everything known about the lesson being played, and the two cell tests of the rules.
#pragma once

#include "bit_matrix.h"
#include "cell_kind.h"
#include "monster_list.h"

#include <array>
#include <cstdint>
#include <string>

namespace kelvarn {

// The playfield is X 1..BoardWidth, Y 1..BoardHeight. A ring of ckOutside cells surrounds it: it is never
// vacant, so falling and pushed objects stop at the edge without bounds checks of their own.
inline constexpr std::int16_t BoardWidth = 30;
inline constexpr std::int16_t BoardHeight = 10;

// 42 columns of 19 cells, X the outer index. Only X 0..31 and Y 0..11 are used; the rest stays ckOutside.
inline constexpr int GridColumns = 42;
inline constexpr int GridRows = 19;
using TBoardGrid = std::array<std::array<TCellKind, GridRows>, GridColumns>;

inline bool InsidePlayfield(int X, int Y) {
    return X >= 1 && X <= BoardWidth && Y >= 1 && Y <= BoardHeight;
}

// Value-initialised (TGameRec Game{}), the record is zero-filled: every counter 0, every flag false, both
// grids ckOutside everywhere.
struct TGameRec {
    std::int16_t Lesson = 0;
    bool Finished = false;
    std::int16_t PlayerX = 0;
    std::int16_t PlayerY = 0;
    bool Dead = false;
    std::string KilledBy;       // at most 255 characters
    std::int16_t TimeLeft = 0;  // -1: no limit
    std::int16_t TimeLimit = 0; // 0: none
    std::int16_t MoneyCollected = 0;
    std::int16_t MoneyTotal = 0;
    std::int16_t MonstersLeft = 0;
    std::int16_t BabiesToCage = 0;
    std::int16_t ArrivalX = 0; // (0, 0): the lesson has no arrival spot
    std::int16_t ArrivalY = 0;
    TMonsterStk LoadedMonsters;
    TMonsterStk Monsters;
    TBoardGrid LoadedBoard{};
    TBoardGrid Board{};

    TCellKind& At(int X, int Y) { return Board[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)]; }
    TCellKind At(int X, int Y) const {
        return Board[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)];
    }

    // Every field: two records are equal when they hold the same lesson in the same position.
    bool operator==(const TGameRec&) const = default;
};

// Board cell (X, Y), or ckOutside for a position outside the grid.
TCellKind CellAt(const TGameRec& Game, int X, int Y);

// The playfield of Grid as BoardHeight lines of BoardWidth characters (CellToChar), each ending in '\n'.
std::string BoardToText(const TBoardGrid& Grid);

// True when the cell is ckEmpty or ckArrivalSpot: an object may move into it.
bool IsVacant(const TGameRec& Game, int X, int Y);
// True when the cell is vacant or holds dirt, the player, a baby monster or a cage: a baby monster may walk
// there.
bool IsBabyPassable(const TGameRec& Game, int X, int Y);

// The board model's shared state: the one game record and the two changed-cell matrices. The window owns one;
// the replay tool and the tests make their own.
struct TBoardModel {
    TGameRec Game{};
    TBitVect ChangedCells; // cells to paint at the next drawing
    TBitVect LaterCells;   // cells to paint once the explosion timer has run
    bool LessonLoaded = false;

    // A fresh model as the window creates it: zero-filled record, Board's playfield ckEmpty, Lesson 0.
    TBoardModel();

    // Sets a Board cell and marks it for the next drawing. Nothing is painted here.
    void ChgPt(int X, int Y, TCellKind Kind);
    // The step that begins every drawing: an emptied arrival spot shows as the arrival spot again.
    void ArrivalSpotStep();
};

} // namespace kelvarn
