// The moves played since the lesson started, for undo and redo, and the lists that its restarts set aside.
#pragma once

#include "board/game_record.h"
#include "rules/key_table.h"

#include <cstddef>
#include <vector>

namespace kelvarn {

// The rules are deterministic: every earlier position of a lesson is a position kept in memory with the moves
// after it played again. The list keeps the lesson's start and, every CheckpointEvery moves, the record the
// moves gave (a checkpoint); undo and redo replay the moves from the nearest checkpoint through the rules,
// with a view that paints and sounds nothing, so each costs at most CheckpointEvery turns however long the
// list.
//
// A restart of the lesson being played (Reset, or a Next or Prev that finds no other lesson) sets the list
// aside and begins a new one: undo at the new one's start brings the old one back, with its moves and the
// moves it could redo.
class TMoveList {
public:
    static constexpr std::size_t CheckpointEvery = 256;

    // A new list from Start, the record as the lesson start left it; the lists set aside go.
    void Begin(const TGameRec& Start);
    // The lesson started again with the record After: the list is set aside (unless it holds no move at
    // all) and a new one begins from After. Without a list, Begin.
    void Restart(const TGameRec& After);
    // No list at all: nothing to undo or redo, and RecordTurn keeps nothing.
    void Clear();

    // A key press whose turn ran, with the record before it and after it, as the next turn finds it (the
    // drawing's arrival-spot step done). A turn that changed nothing (a step against a wall) is no move and
    // is not kept; a move drops the moves that could be redone.
    void RecordTurn(TStep Step, const TGameRec& Before, const TGameRec& After);

    bool CanUndo() const { return Now.Played > 0 || !Earlier.empty(); }
    bool CanRedo() const { return Now.Played < Now.Steps.size(); }
    // Model becomes the position before the last move played (Undo; at the start of a list, the position the
    // list set aside last had) or after the next move undone (Redo). False, and Model unchanged, when there
    // is no such position.
    bool Undo(TBoardModel& Model);
    bool Redo(TBoardModel& Model);

    // The record the lesson had at the start of this list; nullptr without a list.
    const TGameRec* StartRecord() const {
        return Now.Checkpoints.empty() ? nullptr : &Now.Checkpoints.front();
    }
    // The moves played since the start of this list.
    std::size_t MovesPlayed() const { return Now.Played; }

private:
    struct TList {
        std::vector<TStep> Steps;          // the moves played, then those undone that can be redone
        std::size_t Played = 0;            // Steps[0, Played) make the position on the board
        std::vector<TGameRec> Checkpoints; // [K]: the record after the first K * CheckpointEvery moves
    };

    // Puts the position after the first Now.Played moves on Model.
    void Replay(TBoardModel& Model) const;

    TList Now;
    std::vector<TList> Earlier; // the lists the restarts set aside, the last one last
};

} // namespace kelvarn
