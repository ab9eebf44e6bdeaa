// The solver's lower bound: the fewest key presses that can still finish a lesson, worked out on a kinder map
// of the board, and the loss test that comes with it.
#pragma once

#include "board/game_record.h"
#include "solver.h"
#include "solver_position.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvarn {

// The map is made once from the position the search starts from (the root) and holds for every position
// reached from it, because it errs only on the kind side: every cell the player may ever stand on is open on
// it, and every step costs one key press. On it every stone moves, monsters and dirt are no obstacle, a bomb
// may be stepped over, and a teleporter leads to the arrival spot from any side. Closed are the cells that no
// rule can ever open: stone walls; brick walls, sliders, poison and the exit outside every bomb's reach;
// cages where no creature is left to fill them; and stones that can neither be pushed, fall, roll nor be
// blown up, because the cells they would need stay closed for ever (also stones that block each other).
class TWalkBound {
public:
    static constexpr int Lost = 1 << 30;

    struct TEstimate {
        int Moves = 0;       // the fewest key presses that can finish the lesson; Lost when none can
        TLoss Loss = lsNone; // why, when Moves is Lost
    };

    explicit TWalkBound(const TGameRec& Root);

    // For Game, the root or a position reached from it, at one cell a key press: the best order in which the
    // player collects the money on the board, visits the cages still to be filled (a caging leaves money
    // there) and, when the clock is shorter than that, a capsule within reach, and then reaches the exit.
    // Lost when that walk is blocked or too long for the clock, or the counts of money, monsters and cages
    // can no longer come out right.
    TEstimate Estimate(const TGameRec& Game) const;

    // The dirt that nothing but the player can ever meet: out of reach of every object (stones go sideways
    // and down, balloons sideways and up, arrows and rugs every way) and of every monster (and, for funky
    // dirt, of every baby monster), and not the arrival spot. No rule tells it from an empty cell.
    const std::vector<TIdleDirt>& IdleDirt() const { return Idle; }

private:
    static constexpr int Cells = BoardWidth * BoardHeight;
    static constexpr std::uint16_t Far = 0xffff; // no way on the map
    // The most places to collect for which the best order is worked out; beyond, the farthest one counts.
    static constexpr int OrderedPlaces = 12;
    using TDistances = std::array<std::uint16_t, Cells>;

    static int CellOf(int X, int Y) { return (X - 1) * BoardHeight + (Y - 1); }

    void MarkBlastReach(const TGameRec& Root);
    void FindIdleDirt(const TGameRec& Root);
    // Marks in Reached the cells that an object or a creature on (X, Y) may come to, moving in the
    // directions Ways allows, through cells that are not closed.
    void Spread(std::array<bool, Cells>& Reached, int X, int Y, unsigned Ways) const;
    void CloseCells(const TGameRec& Root);
    // True unless a blast, the player arriving or a creature under it can take the stone on (X, Y) away.
    bool MayNeverMove(const TGameRec& Root, int X, int Y) const;
    // True when the stone on (X, Y) can neither be pushed, fall nor roll off, the closed cells as they are.
    bool StoneNeverMoves(const TGameRec& Root, int X, int Y) const;
    bool ClosedAt(int X, int Y) const;
    TDistances WalkTo(const std::vector<int>& Targets) const;
    void OrderPlaces();
    // The best order through the places of Set from cell Player, and on to the exit.
    int Walk(int Player, std::uint32_t Set) const;
    // The best such walk through Set, CagesNeeded of the places of Cages and, unless Capsules is empty, one
    // of the places of Capsules.
    int BestWalk(int Player, std::uint32_t Set, std::uint32_t Cages, int CagesNeeded,
                 std::uint32_t Capsules) const;

    std::array<bool, Cells> InBlastReach{}; // a bomb may blow the cell up
    std::array<bool, Cells> Closed{};       // no rule ever opens the cell to the player or to an object
    std::vector<int> TeleporterSides; // open cells beside a teleporter: one key press to the arrival spot
    int Arrival = -1;                 // the arrival spot's cell, -1 without one
    std::vector<TIdleDirt> Idle;

    // Cells the player may have to visit: the root's money, cages while creatures live (a caging leaves
    // money) and time capsules while the clock runs.
    std::vector<int> Places;
    std::array<int, Cells> PlaceOf{}; // index into Places, -1 for other cells
    std::vector<TDistances> ToPlace;  // ToPlace[I][C]: key presses from cell C to Places[I]
    TDistances ToExit{};
    // Rest[Set * Places.size() + I]: key presses from Places[I] through every place of Set (I among them) to
    // the exit, in the best order; only for OrderedPlaces places or fewer.
    std::vector<std::uint16_t> Rest;
};

} // namespace kelvarn
