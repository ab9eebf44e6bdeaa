// Boards as text for the rules tests: the replay tool's board characters in, boards and facts out.
#pragma once

#include "rules/game_rules.h"
#include "rules/turn_log.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarn {

// Board characters as the replay tool prints them: '@' the player, ' ' empty, '.' outside, '&' a start cell.
TCellKind KindOfChar(char Ch);

// True for the kinds that no lesson file can put on the playing board: outside cells and start cells.
bool NoLessonFileHolds(TCellKind Kind);
// The lesson board file of a board whose rows are Lines in board characters, with the time limit TimeLimit
// (0: none); the cells that no lesson file can hold are left empty.
std::string LessonFileOf(const std::vector<std::string>& Lines, int TimeLimit = 0);

class TurnFixture : public ::testing::Test {
protected:
    TBoardModel Model;
    TGameRec& Game = Model.Game;
    TTurnLog Log;
    TGameRules Rules{Model, Log};

    // Starts the lesson of the board file LessonFileOf(Lines, TimeLimit) (shorter rows and missing rows stay
    // empty) as StartedLesson does, then puts the cells that no lesson file can hold on the board. The log is
    // then cleared.
    void SetBoard(const std::vector<std::string>& Lines, int TimeLimit = 0);
    // Adds a creature entry at (X, Y) without touching the board, as a lesson file can (a covered baby
    // monster, a second baby monster on one cell).
    void AddCreature(int X, int Y, TCellKind Under, int DX = 0, int DY = 0);

    // One key press as the window handles it: the move unless dead, EndMove, DrawBoard(false).
    void Press(char Key);
    // Presses each key in turn, stopping after the key that finishes the lesson.
    void Keys(std::string_view Keys);

    // The area of the board that SetBoard was given, one text line per row.
    std::string Shown() const;
    // Rows 1 to Height of columns 1 to Width.
    std::string Shown(int Width, int Height) const;
    // The sound requests so far, "name replace" joined by ", ".
    std::string Sounds() const;
    // The explosions so far, "x y" joined by ", ".
    std::string Bangs() const;
    TCellKind At(int X, int Y) const { return CellAt(Game, X, Y); }

private:
    int Width = 0;
    int Height = 0;
};

// Joins rows with line ends, to write expected boards.
std::string Rows(const std::vector<std::string>& Lines);

// A golden turn: a board, the keys pressed, and what must come out.
struct TTurnCase {
    const char* Name = "";
    std::vector<std::string> Before{};
    std::string Keys{};
    std::vector<std::string> After{};
    std::string KilledBy{}; // empty: the player is alive
    std::string Sounds{};
    std::string Bangs{};
    int TimeLimit = 0;
};
void PrintTo(const TTurnCase& Case, std::ostream* Out);

class TurnTable : public TurnFixture, public ::testing::WithParamInterface<TTurnCase> {
protected:
    // Plays the case and compares board, death, sounds and explosions.
    void Run();
};

} // namespace kelvarn
