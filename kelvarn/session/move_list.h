// The moves played since the lesson started, for undo and redo.
#pragma once

#include "board/game_record.h"
#include "rules/key_table.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace kelvarn {

// The rules are deterministic: every earlier position of a lesson is its start with the first moves played
// again. The list keeps the start in memory (it does not read the board file again) and the steps played
// since; undo and redo replay the steps up to the position asked for through the rules, with a view that
// paints and sounds nothing.
class TMoveList {
public:
    // A new list from Start, the record as the lesson start left it.
    void Begin(const TGameRec& Start);
    // No list at all: nothing to undo or redo, and Record keeps nothing.
    void Clear();

    // A key press whose turn ran, with the record before and after it. A turn that changed nothing (a step
    // against a wall) is no move and is not kept; a move drops the moves that could be redone.
    void Record(TStep Step, const TGameRec& Before, const TGameRec& After);

    bool CanUndo() const { return Played > 0; }
    bool CanRedo() const { return Played < Steps.size(); }
    // Model becomes the position before the last move played (Undo) or after the next move undone (Redo).
    // False, and Model unchanged, when there is no such move.
    bool Undo(TBoardModel& Model);
    bool Redo(TBoardModel& Model);

    // The lesson's record as it started; nullptr without a list.
    const TGameRec* StartRecord() const { return Start ? &*Start : nullptr; }

private:
    void Replay(TBoardModel& Model) const;

    std::optional<TGameRec> Start;
    std::vector<TStep> Steps; // the moves played, then those undone that can be redone
    std::size_t Played = 0;   // Steps[0, Played) make the position on the board
};

} // namespace kelvarn
