// Undo and redo: the lesson's start replayed up to the position asked for.
#include "session/move_list.h"

#include "rules/game_rules.h"
#include "rules/quiet_view.h"

namespace kelvarn {

void TMoveList::Begin(const TGameRec& StartRecord) {
    Start = StartRecord;
    Steps.clear();
    Played = 0;
}

void TMoveList::Clear() {
    Start.reset();
    Steps.clear();
    Played = 0;
}

void TMoveList::Record(TStep Step, const TGameRec& Before, const TGameRec& After) {
    if (!Start || Before == After)
        return;
    Steps.resize(Played);
    Steps.push_back(Step);
    ++Played;
}

bool TMoveList::Undo(TBoardModel& Model) {
    if (!CanUndo())
        return false;
    --Played;
    Replay(Model);
    return true;
}

bool TMoveList::Redo(TBoardModel& Model) {
    if (!CanRedo())
        return false;
    ++Played;
    Replay(Model);
    return true;
}

void TMoveList::Replay(TBoardModel& Model) const {
    // Each key as the window plays it, with the drawing that follows it: the drawing's arrival-spot step is
    // part of the position.
    Model.Game = *Start;
    Model.ChangedCells.ClearAll();
    Model.LaterCells.ClearAll();
    TQuietView View;
    TGameRules Rules(Model, View);
    for (std::size_t I = 0; I < Played; ++I) {
        Rules.PlayTurn(Steps[I]);
        Rules.DrawBoard(false);
    }
}

} // namespace kelvarn
