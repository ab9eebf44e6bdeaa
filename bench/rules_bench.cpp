// Time of one turn of the rules: on a lesson-sized board and on a crowded one full of creatures and objects.
#include "rules/game_rules.h"
#include "rules/quiet_view.h"
#include "session/session.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

using namespace kelvarn;

namespace {

// A lesson of dirt, stones and money with a monster in a pocket.
const std::vector<std::string> LessonRows = {
    "==============================", "=@:::::::O::::*:::::O::::::::=", "=:::O:::::::::::::::::::::O::=",
    "=:::::::*::::::O:::::::::::::=", "=::O::::::::::::::::::*::::::=", "=::::::O:::::M      ::::O::::=",
    "=:*:::::::::::::::::::::::::*=", "=::::::::O:::::::::O:::::::::=", "=:::::::::::::::::::::::::::X=",
    "==============================",
};

// Floating stones and bombs over a row of arrows, about 200 monsters and baby monsters below. The player digs
// into a walled pocket; the stone above the cell it leaves starts a cascade.
std::vector<std::string> CrowdedRows() {
    std::vector<std::string> Rows = {"OOOOOOOOOBOOOOOOOOOBOOOOOOOOOO", ">  <  >  <  >#:@#  >  <  >  <  "};
    for (int Y = 3; Y <= 10; ++Y) {
        std::string Row;
        for (int X = 1; X <= 30; ++X)
            Row += (Y == 3 && X == 14) ? '#' : (X + Y) % 6 == 0 ? ' ' : (X + Y) % 2 == 0 ? 'M' : 'S';
        Rows.push_back(Row);
    }
    return Rows;
}

// The lesson started from a board file of these rows, as the window has it after loading the board.
TBoardModel StartedRows(const std::vector<std::string>& Rows) {
    std::string Bytes;
    for (const std::string& Row : Rows)
        Bytes += Row + "\r\n";
    return StartedLesson(Bytes);
}

// One key press from the same position every time: the board is put back before each turn.
void OneTurn(benchmark::State& State, const std::vector<std::string>& Rows, std::int16_t DX,
             std::int16_t DY) {
    const TBoardModel Start = StartedRows(Rows);
    TBoardModel Model = Start;
    TQuietView View;
    TGameRules Rules(Model, View);
    for (auto _ : State) {
        Model = Start;
        Rules.PlayTurn(kelvarn::TStep{DX, DY});
        Rules.DrawBoard(false);
        benchmark::DoNotOptimize(Model.Game.Board);
    }
    State.counters["creatures"] = Start.Game.Monsters.Count;
}

// Putting the board back alone, to subtract from the figures above.
void BM_PutBoardBack(benchmark::State& State) {
    const TBoardModel Start = StartedRows(CrowdedRows());
    TBoardModel Model = Start;
    for (auto _ : State) {
        Model = Start;
        benchmark::DoNotOptimize(Model.Game.Board);
    }
}
BENCHMARK(BM_PutBoardBack);

void BM_LessonTurn(benchmark::State& State) {
    OneTurn(State, LessonRows, 1, 0);
}
BENCHMARK(BM_LessonTurn);

// Walking back and forth along a dug corridor: turns on a settled lesson board, nothing put back.
void BM_LessonWalk(benchmark::State& State) {
    TBoardModel Model = StartedRows(LessonRows);
    TQuietView View;
    TGameRules Rules(Model, View);
    for (int Step = 0; Step < 4; ++Step)
        Rules.MovePlayer(1, 0);
    std::int16_t DX = -1;
    for (auto _ : State) {
        Rules.PlayTurn(kelvarn::TStep{DX, 0});
        Rules.DrawBoard(false);
        DX = static_cast<std::int16_t>(-DX);
    }
}
BENCHMARK(BM_LessonWalk);

void BM_CrowdedTurn(benchmark::State& State) {
    OneTurn(State, CrowdedRows(), -1, 0);
}
BENCHMARK(BM_CrowdedTurn);

// A wait on the crowded board after the first cascade: every creature steps.
void BM_CrowdedWait(benchmark::State& State) {
    TBoardModel Start = StartedRows(CrowdedRows());
    TQuietView View;
    TGameRules StartRules(Start, View);
    StartRules.MovePlayer(-1, 0);
    if (Start.Game.Dead)
        State.SkipWithError("the player died in the first turn");
    TBoardModel Model = Start;
    TGameRules Rules(Model, View);
    for (auto _ : State) {
        Model = Start;
        Rules.PlayTurn(kelvarn::TStep{0, 0});
        Rules.DrawBoard(false);
        benchmark::DoNotOptimize(Model.Game.Board);
    }
    State.counters["creatures"] = Start.Game.Monsters.Count;
}
BENCHMARK(BM_CrowdedWait);

// The session over the lesson board after Moves moves walking back and forth.
class TWalkedSession {
public:
    explicit TWalkedSession(int Moves) {
        std::string Bytes;
        for (const std::string& Row : LessonRows)
            Bytes += Row + "\r\n";
        Session.BeginBoard(Bytes);
        for (int Move = 0; Move < Moves; ++Move) {
            Session.PlayKey(kelvarn::TStep{static_cast<std::int16_t>(Move % 2 == 0 ? 1 : -1), 0});
            Session.DrawBoard(false);
        }
    }
    bool Walked() const { return Session.CanUndo() && !Session.Game().Dead; }

    TQuietView View;
    TSession Session{View, nullptr, ""};
};

// Undo after Moves moves, then redo: each puts the position asked for on the board.
void BM_UndoAfterMoves(benchmark::State& State) {
    const auto Moves = static_cast<int>(State.range(0));
    TWalkedSession Walk(Moves);
    if (!Walk.Walked())
        State.SkipWithError("the walk did not make its moves");
    for (auto _ : State) {
        Walk.Session.Undo();
        Walk.Session.Redo();
        benchmark::DoNotOptimize(Walk.Session.Game().Board);
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * 2);
    State.counters["moves"] = Moves;
}
// 100095 moves lie 255 past a checkpoint: the redo replays the most moves any undo or redo replays.
BENCHMARK(BM_UndoAfterMoves)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(100095);

// Every move undone one by one back to the lesson's start, then redone one by one.
void BM_UndoAllMoves(benchmark::State& State) {
    const auto Moves = static_cast<int>(State.range(0));
    TWalkedSession Walk(Moves);
    if (!Walk.Walked())
        State.SkipWithError("the walk did not make its moves");
    for (auto _ : State) {
        while (Walk.Session.Undo()) {
        }
        while (Walk.Session.Redo()) {
        }
        benchmark::DoNotOptimize(Walk.Session.Game().Board);
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * 2 * Moves);
    State.counters["moves"] = Moves;
}
BENCHMARK(BM_UndoAllMoves)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
