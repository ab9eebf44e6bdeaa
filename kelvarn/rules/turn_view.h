// What the game rules ask of the window during a turn and at the start of a lesson. The window implements
// it; so do the replay tool and tests.
#pragma once

#include "board/cell_kind.h"

#include <string>

namespace kelvarn {

class TTurnView {
public:
    virtual ~TTurnView() = default;
    // Paints cell (X, Y) with the picture of Kind now.
    virtual void DrawCell(int X, int Y, TCellKind Kind) = 0;
    // Shows the explosion picture over the 3 x 3 block centred on (X, Y).
    virtual void ShowExplosion(int X, int Y) = 0;
    // When the player is dead, DeadLbl shows KilledBy.
    virtual void UpdateLabels() = 0;
    // KilledByLbl and DeadLbl become visible (the player died).
    virtual void ShowDeathLabels() = 0;
    // KilledByLbl and DeadLbl are hidden (a lesson starts).
    virtual void HideDeathLabels() = 0;
    // DeadLbl's caption (the label itself stays hidden until the player dies).
    virtual void SetDeadText(const std::string& Text) = 0;
    // Requests a sound, a path relative to the program folder such as "sound/dig.wav".
    virtual void SetSound(const std::string& Name, bool Replace) = 0;
    // Starts the pending sound, if any.
    virtual void PlaySound() = 0;
    // Lets the window handle the events that are waiting (the explosion reaches the screen).
    virtual void ProcessPendingEvents() = 0;
    // Switches the explosion timer on; its tick calls TGameRules::TimerTimer.
    virtual void EnableTimer() = 0;
};

} // namespace kelvarn
