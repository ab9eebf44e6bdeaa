// Explosions and the end of a move: Bang clears the 3 x 3 block around a bomb and sets off its neighbours.
#include "game_rules.h"
#include "rule_texts.h"

namespace kelvarn {

void TGameRules::Bang(int X, int Y) {
    const TEntry Entry(*this);
    ChgPtLtr(X, Y, ckEmpty); // the bomb is gone
    View.ShowExplosion(X, Y);
    View.SetSound(SoundBoom, true);
    View.PlaySound(); // the bang starts now, not at the next drawing

    // Column offset outside, row offset inside. A bomb in the block explodes at once, before the loop goes
    // on.
    for (int I = -1; I <= 1; ++I) {
        for (int J = -1; J <= 1; ++J) {
            const int CX = X + I;
            const int CY = Y + J;
            if (!InsidePlayfield(CX, CY))
                continue;
            switch (const TCellKind Cell = Kind(CX, CY)) {
            case ckStoneWall:
            case ckCage:
                ChgPtLtr(CX, CY, Cell); // survives; marked only to be repainted with the block
                break;
            case ckBabyMonster:
                SetUnder(CX, CY, ckEmpty); // survives, but what it stood on is gone
                HoldPainting(CX, CY);      // repainted with the block, over the picture
                break;
            case ckBomb:
                Bang(CX, CY);
                break;
            case ckMonster:
                RemoveCreatureAt(CX, CY);
                --Game.MonstersLeft;
                ChgPtLtr(CX, CY, ckEmpty);
                break;
            case ckPlayer:
                Die(KilledByExplosion); // the player stays on the board
                HoldPainting(CX, CY);   // and shows again once the picture goes
                break;
            default:
                ChgPtLtr(CX, CY, ckEmpty);
                break;
            }
        }
    }

    View.ProcessPendingEvents(); // the explosion picture reaches the screen
    // The objects around the cleared block move into it.
    Check(X - 1, Y - 1, 1, 0);
    Check(X - 1, Y + 1, 0, -1);
    Check(X + 1, Y - 1, 0, 1);
    Check(X + 1, Y + 1, -1, 0);
    View.EnableTimer(); // the cleared cells are painted once the timer has run
}

void TGameRules::EndMove() {
    if (Game.Dead)
        View.ShowDeathLabels();
}

} // namespace kelvarn
