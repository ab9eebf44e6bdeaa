// Undo and redo: the nearest checkpoint replayed up to the position asked for; restarts set lists aside.
#include "session/move_list.h"

#include "rules/game_rules.h"
#include "rules/quiet_view.h"

#include <utility>

namespace kelvarn {

void TMoveList::Begin(const TGameRec& Start) {
    Earlier.clear();
    Now = TList{{}, 0, {Start}};
}

void TMoveList::Restart(const TGameRec& After) {
    if (Now.Checkpoints.empty()) {
        Begin(After);
        return;
    }
    // A list without any move would only bring back the same start.
    if (!Now.Steps.empty())
        Earlier.push_back(std::move(Now));
    Now = TList{{}, 0, {After}};
}

void TMoveList::Clear() {
    Earlier.clear();
    Now = TList{};
}

void TMoveList::RecordTurn(TStep Step, const TGameRec& Before, const TGameRec& After) {
    if (Now.Checkpoints.empty() || Before == After)
        return;
    Now.Steps.resize(Now.Played);
    Now.Checkpoints.resize(Now.Played / CheckpointEvery + 1);
    Now.Steps.push_back(Step);
    ++Now.Played;
    if (Now.Played % CheckpointEvery == 0)
        Now.Checkpoints.push_back(After);
}

bool TMoveList::Undo(TBoardModel& Model) {
    if (Now.Played > 0) {
        --Now.Played;
    } else if (!Earlier.empty()) {
        Now = std::move(Earlier.back());
        Earlier.pop_back();
    } else {
        return false;
    }
    Replay(Model);
    return true;
}

bool TMoveList::Redo(TBoardModel& Model) {
    if (!CanRedo())
        return false;
    ++Now.Played;
    Replay(Model);
    return true;
}

void TMoveList::Replay(TBoardModel& Model) const {
    // Each move as the window plays it: the turn, then the arrival-spot step that the drawing after it begins
    // with. Nothing else of the drawing changes the record.
    const std::size_t Checkpoint = Now.Played / CheckpointEvery;
    Model.Game = Now.Checkpoints[Checkpoint];
    Model.ChangedCells.ClearAll();
    Model.LaterCells.ClearAll();
    TQuietView View;
    TGameRules Rules(Model, View);
    for (std::size_t I = Checkpoint * CheckpointEvery; I < Now.Played; ++I) {
        Rules.PlayTurn(Now.Steps[I]);
        Model.ArrivalSpotStep();
    }
}

} // namespace kelvarn
