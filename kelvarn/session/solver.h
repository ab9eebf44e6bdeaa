// The solver: the key presses that finish a lesson from any position, found by playing the game's own turns.
#pragma once

#include "board/game_record.h"
#include "rules/key_table.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <vector>

namespace kelvarn {

// What the search may spend. Stop lets another thread end it early (a window that runs the search in the
// background and no longer needs its answer); the search looks at it every few hundred positions.
struct TSolveLimits {
    std::chrono::milliseconds Time{10000};
    std::size_t MemoryBytes = std::size_t{256}
                              << 20; // the search's own tables; the process needs a few MiB more
    std::stop_token Stop;
};

enum TSolveOutcome {
    soFound,    // Steps finish the lesson
    soNone,     // proved: no key presses finish the lesson from this position
    soNotFound, // a limit ended the search first (StoppedBy says which)
};

enum TStopReason { srNone, srTime, srMemory, srStopped };

// Why a position cannot be finished, as the cheap test sees it without playing a turn.
enum TLoss {
    lsNone,          // nothing seen: the position may still be finished
    lsDead,          // the player is dead
    lsExitGone,      // the exit was blown up
    lsMoneyGone,     // money that must be collected was blown up
    lsWalledOff,     // money or the exit lies where the player can never go (walls, stones that never move)
    lsCreaturesLeft, // monsters or baby monsters are left that can no longer all be killed or caged
    lsTooLittleTime, // the shortest way left is longer than the moves left on the clock
};

// What a search did.
struct TSolveFigures {
    std::uint64_t Positions = 0; // distinct positions reached and kept (lost ones are not kept)
    std::uint64_t Expanded = 0;  // of them, those whose five key presses were tried
    std::chrono::nanoseconds Time{};
    std::size_t PeakBytes = 0; // the most memory its tables held, the growth of a table included
};

struct TSolveResult {
    TSolveOutcome Outcome = soNotFound;
    std::vector<TStep> Steps; // soFound: the key presses, as few as the search found (none when finished)
    TLoss Loss = lsNone;      // soNone: lsNone when the search tried every position that can be reached
    TStopReason StoppedBy = srNone; // soNotFound: the limit that ended the search
    TSolveFigures Figures;
};

// Searches from Position (any lesson, any moment: also with the player dead or the time nearly up) for key
// presses after which the lesson is finished, playing each turn through the rules as the window does (the
// turn, then the drawing's arrival-spot step). Position is read only as the call begins, into a copy of the
// search's own, so a search on another thread needs a Position that thread owns (a copy of the window's),
// not one that the next key press changes. It returns the first way it finds, which is a shortest one;
// soNone only when every position that can be reached has been tried or FindLoss sees Position lost, never
// because of a limit. Searches on several threads at once share nothing.
TSolveResult Solve(const TGameRec& Position, const TSolveLimits& Limits = {});

// The cheap test, a few microseconds whatever the position: lsNone, or a reason why no key presses can
// finish the lesson from Position. It sees deaths, blown-up money or exit, counts of monsters, baby monsters
// and cages that can no longer come out right, money or an exit walled off by walls and by stones that can
// never move again, and a clock too short for the walk that is left. It never calls a position lost that can
// be finished; Solve with a short time limit decides more positions (an exhausted search).
TLoss FindLoss(const TGameRec& Position);

// True when Steps, played from Position as the window plays them, finish the lesson with the last of them:
// what every way that Solve finds does, for the position it was searched from.
bool FinishesLesson(const TGameRec& Position, std::span<const TStep> Steps);

// A short English phrase for a loss, for reports: "the player is dead".
const char* LossText(TLoss Loss);

} // namespace kelvarn
