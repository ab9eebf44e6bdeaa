// Undo and redo: the lesson's start replayed up to the position asked for.
#include "move_history.h"

#include "game_rules.h"
#include "quiet_view.h"

#include <algorithm>

namespace kelvarn {

namespace {

bool SameCreatures(const TMonsterStk& A, const TMonsterStk& B) {
    if (A.Count != B.Count)
        return false;
    const auto Same = [](const TMonsterRec& P, const TMonsterRec& Q) {
        return P.Index == Q.Index && P.X == Q.X && P.Y == Q.Y && P.DX == Q.DX && P.DY == Q.DY &&
               P.Under == Q.Under;
    };
    const auto End = A.Items.begin() + std::clamp<int>(A.Count, 0, TMonsterStk::Capacity);
    return std::equal(A.Items.begin(), End, B.Items.begin(), Same);
}

// True when the two records show the same position of the lesson being played: the board, the creatures, the
// player and every counter.
bool SamePosition(const TGameRec& A, const TGameRec& B) {
    return A.Lesson == B.Lesson && A.Finished == B.Finished && A.PlayerX == B.PlayerX &&
           A.PlayerY == B.PlayerY && A.Dead == B.Dead && A.KilledBy == B.KilledBy &&
           A.TimeLeft == B.TimeLeft && A.TimeLimit == B.TimeLimit && A.MoneyCollected == B.MoneyCollected &&
           A.MoneyTotal == B.MoneyTotal && A.MonstersLeft == B.MonstersLeft &&
           A.BabiesToCage == B.BabiesToCage && A.ArrivalX == B.ArrivalX && A.ArrivalY == B.ArrivalY &&
           A.Board == B.Board && SameCreatures(A.Monsters, B.Monsters);
}

} // namespace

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
    if (!Start || SamePosition(Before, After))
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
