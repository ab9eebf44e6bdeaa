// The model side of painting: held-back explosion cells, the arrival spot, which marked cells to paint.
#include "game_rules.h"

namespace kelvarn {

void TGameRules::ChgPtLtr(int X, int Y, TCellKind Kind) {
    Game.At(X, Y) = Kind;
    HoldPainting(X, Y);
}

void TGameRules::HoldPainting(int X, int Y) {
    Model.LaterCells.SetBit(X, Y);
    Model.ChangedCells.ClearBit(X, Y); // the screen keeps the explosion picture until the timer has run
}

void TGameRules::TimerTimer() {
    Model.ChangedCells.Merge(Model.LaterCells);
    Model.LaterCells.ClearAll();
}

void TGameRules::Update(int X, int Y) {
    Model.ArrivalSpotStep();
    // Only the marked cells of the block; marks outside it wait for the next DrawBoard.
    for (int I = X - 1; I <= X + 1; ++I) {
        for (int J = Y - 1; J <= Y + 1; ++J) {
            if (Model.ChangedCells.GetBit(I, J)) {
                View.DrawCell(I, J, Kind(I, J));
                Model.ChangedCells.ClearBit(I, J);
            }
        }
    }
    View.UpdateLabels();
    View.PlaySound();
}

void TGameRules::DrawBoard(bool Full) {
    Model.ArrivalSpotStep();
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            if (Full || Model.ChangedCells.GetBit(X, Y))
                View.DrawCell(X, Y, Kind(X, Y));
    Model.ChangedCells.ClearAll();
    View.UpdateLabels();
    View.PlaySound();
}

} // namespace kelvarn
