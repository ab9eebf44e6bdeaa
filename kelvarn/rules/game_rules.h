// The rules of one turn: the player's step, falling and flying objects, creatures and explosions.
#pragma once

#include "board/game_record.h"
#include "turn_view.h"

#include <cstdint>

class TGameRules {
public:
    TGameRules(TBoardModel& Model, TTurnView& View);

    // One turn: the player steps by (DX, DY), (0, 0) waits. A refused step changes nothing.
    void MovePlayer(std::int16_t DX, std::int16_t DY);
    // Shows the death labels when the player died; called after every key press.
    void EndMove();
    // The explosion timer's tick: cells held back by explosions become due for painting.
    void TimerTimer();

    // Lets the objects around (X, Y) react, for an object that left (X, Y) with step (DX, DY).
    void Check(int X, int Y, int DX, int DY);
    // Settles cell (X, Y): an object that can move into it does so, and is followed along its path.
    void Fall(int X, int Y);
    // Every creature takes one step.
    void MoveMonsters();
    // The bomb at (X, Y) explodes.
    void Bang(int X, int Y);

    // Sets a cell whose painting waits for the explosion timer.
    void ChgPtLtr(int X, int Y, TCellKind Kind);
    // Paints now the marked cells of the 3 x 3 block around (X, Y).
    void Update(int X, int Y);
    // Paints every playfield cell (Full) or the marked ones, then the labels and the pending sound.
    void DrawBoard(bool Full);

    bool InFlight = false;

private:
    TBoardModel& Model;
    TGameRec& Game;
    TTurnView& View;
};

// Gives every baby monster whose step is (0, 0) its first heading, with a closed neighbour on its left.
void SetBabyDirections(TGameRec& Game);

// The key table: a character key's step. False for a character that makes no move.
bool KeyToStep(char Key, std::int16_t& DX, std::int16_t& DY);
// Virtual key codes 37..40 (left, up, right, down) to steps. False for any other code.
bool ArrowKeyToStep(int VirtualKey, std::int16_t& DX, std::int16_t& DY);
