// The entry points of every front end: the start of a loaded lesson, and one turn per key press.
#include "board/board_file.h"
#include "game_rules.h"
#include "quiet_view.h"

#include <algorithm>

namespace kelvarn {

void TGameRules::StartLoadedLesson(const std::function<void()>& BeforeDrawing) {
    StartLesson();
    // The headings depend on the walls and the list entries that StartLesson has just copied in,
    // so this cannot come earlier.
    SetBabyDirections(Game);
    if (BeforeDrawing)
        BeforeDrawing();
    // The drawing inside StartLesson ran while the start cell was not yet turned into the player.
    DrawBoard(true);
}

bool TGameRules::PlayTurn(std::optional<TStep> Step) {
    // Fixed before the move, so a step that kills the player still returns true.
    const bool Moves = !Game.Dead && Step.has_value();
    if (Moves)
        MovePlayer(Step->DX, Step->DY);
    EndMove();
    return Moves;
}

TBoardModel StartedLesson(std::string_view BoardFile, TBoardModel Model) {
    TQuietView View;
    // Rules keeps a reference to the parameter Model, so loading the board afterwards fills the
    // same record that the rules play on.
    TGameRules Rules(Model, View);
    LoadBoardFromBytes(BoardFile, Model.Game);
    Rules.StartLoadedLesson();
    return Model;
}

void TGameRules::StartLesson() {
    Game.Dead = false;
    View.HideDeathLabels();
    // The loaded half is only read here, so the same lesson can be started again from it.
    Game.Monsters.Assign(Game.LoadedMonsters);
    Transition(Game.Board, Game.LoadedBoard);

    // These are counts of board cells, not of list entries.
    std::int16_t Monsters = 0, Babies = 0, Cages = 0, Money = 0;
    for (std::int16_t Y = 1; Y <= BoardHeight; ++Y)
        for (std::int16_t X = 1; X <= BoardWidth; ++X)
            switch (Game.At(X, Y)) {
            case ckPlayerStart:
                Model.ChgPt(X, Y, ckPlayer);
                Game.PlayerX = X;
                Game.PlayerY = Y;
                break;
            case ckMonster:
                ++Monsters;
                break;
            case ckBabyMonster:
                ++Babies;
                break;
            case ckCage:
                ++Cages;
                break;
            // Should the board hold several such cells, the lowest row wins, and in that row the
            // rightmost.
            case ckArrivalSpot:
                Game.ArrivalX = X;
                Game.ArrivalY = Y;
                break;
            case ckMoney:
                ++Money;
                break;
            default:
                break;
            }

    // A TimeLimit of 0 becomes -1, so TimeLeft never starts at 0.
    Game.TimeLeft = Game.TimeLimit != 0 ? Game.TimeLimit : std::int16_t{-1};
    Game.MoneyCollected = 0;
    Game.MoneyTotal = Money;
    Game.MonstersLeft = Monsters;
    // Each cage holds one baby monster, as BabyStep turns it into money: 5 babies and 3 cages give
    // 3.
    Game.BabiesToCage = std::min(Babies, Cages);
    Game.Finished = false;
    Game.KilledBy = "you are not dead.";
    View.SetDeadText(Game.KilledBy);
}

void TGameRules::Transition(TBoardGrid& Target, const TBoardGrid& Source) {
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            Target[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)] =
                Source[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)];
    DrawBoard(true);
}

} // namespace kelvarn
