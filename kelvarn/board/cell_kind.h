// The kinds of board cell, their byte codes and their lesson-file characters.
#pragma once

#include <cstdint>

namespace kelvarn {

// One byte per cell. The codes are fixed: lesson tools, the picture sheet (tile k shows kind k) and the
// replay output rely on them. ORDER CELL KINDS: CellChars in cell_kind.cpp follows this order.
enum TCellKind : std::uint8_t {
    ckOutside = 0,      // border cell outside the playfield
    ckPlayerStart = 1,  // '@': where the player starts; only in LoadedBoard
    ckExit = 2,         // 'X'
    ckDirt = 3,         // ':'
    ckStone = 4,        // 'O'
    ckLeftArrow = 5,    // '<'
    ckRightArrow = 6,   // '>'
    ckMonster = 7,      // 'M'
    ckBabyMonster = 8,  // 'S'
    ckCage = 9,         // '+'
    ckBrickWall = 10,   // '=' and '_'
    ckStoneWall = 11,   // '#'
    ckBalloon = 12,     // '^'
    ckTeleporter = 13,  // 'T'
    ckArrivalSpot = 14, // 'A'
    ckRightSlider = 15, // '/'
    ckLeftSlider = 16,  // '\'
    ckTimeCapsule = 17, // 'C'
    ckMoney = 18,       // '*'
    ckPoison = 19,      // '!'
    ckRug = 20,         // '~'
    ckBomb = 21,        // 'B'
    ckEmpty = 22,       // space and '-'
    ckFunkyDirt = 23,   // every other character
    ckPlayer = 24,      // the player on the board
};

inline constexpr int CellKindCount = 25;

// The canonical character that shows a kind in lesson text and replay output (ckOutside '.', ckPlayer '@',
// ckPlayerStart '&', ckEmpty ' ', ckFunkyDirt '%'); '?' for codes above 24.
char CellToChar(TCellKind Kind);

} // namespace kelvarn
