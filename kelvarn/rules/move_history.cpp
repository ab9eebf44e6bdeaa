// Undo and redo: the lesson's start replayed up to the position asked for.
#include "move_history.h"

#include "game_rules.h"
#include "quiet_view.h"

namespace kelvarn {

void TMoveHistory::Begin(const TBoardModel& StartModel) {
    Start = StartModel;
    Steps.clear();
    Played = 0;
}

void TMoveHistory::Clear() {
    Start.reset();
    Steps.clear();
    Played = 0;
}

void TMoveHistory::Record(TStep Step, const TGameRec& Before, const TGameRec& After) {
    if (!Start || Before == After)
        return;
    Steps.resize(Played);
    Steps.push_back(Step);
    ++Played;
}

bool TMoveHistory::Undo(TBoardModel& Model) {
    if (!CanUndo())
        return false;
    --Played;
    Replay(Model);
    return true;
}

bool TMoveHistory::Redo(TBoardModel& Model) {
    if (!CanRedo())
        return false;
    ++Played;
    Replay(Model);
    return true;
}

void TMoveHistory::Replay(TBoardModel& Model) const {
    // Each key as the window plays it, with the drawing that follows it: the drawing's arrival-spot step is
    // part of the position.
    Model = *Start;
    TQuietView View;
    TGameRules Rules(Model, View);
    for (std::size_t I = 0; I < Played; ++I) {
        Rules.PlayTurn(Steps[I]);
        Rules.DrawBoard(false);
    }
}

} // namespace kelvarn
