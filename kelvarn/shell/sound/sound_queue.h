// The game's sound rules: one sound pending or playing, one more waiting behind it, and the Sound switch.
#pragma once

#include "shell/sound/sound_player.h"

#include <string>
#include <string_view>

namespace kelvarn {

// Sounds never interrupt each other. Within one move the first request becomes the pending sound, started by
// the next redraw; while a sound plays, one more can wait and starts when the player reports the end. Free of
// Qt: the window owns one, over its media player, and forwards the player's notification and the menu click
// to it.
class TSoundQueue {
public:
    struct TState {
        bool SoundPending = false;    // a file name is in the player and has not finished playing
        bool SoundPlaying = false;    // the player was started and its end has not been reported
        bool SoundQueued = false;     // a further sound waits in QueuedSound
        std::string QueuedSound;      // full path of the waiting sound
        bool SoundMItmChecked = true; // the check mark of the Sound menu item: requests are taken

        bool operator==(const TState&) const = default;
    };

    // Player plays the sounds. ProgramFolder (ending in '/') is put in front of every requested name.
    TSoundQueue(TSoundPlayer& Player, std::string ProgramFolder);

    // A request from the game rules. Name is relative to the program folder ("sound/dig.wav"), at most 255
    // characters (cut there). Replace: the new sound takes the place of one that has not started yet (the
    // pending one before the redraw, the waiting one while a sound plays). Dropped while the switch is off.
    void SetSound(std::string_view Name, bool Replace);
    // Starts the pending sound, if any, unless one plays. Called after every redraw, by an explosion right
    // after its request, and by MediaPlyrNotify. Throws the player's EMediaError when the sound cannot be
    // opened or played; nothing is then pending, playing or waiting, and the switch is off.
    void PlaySound();
    // The player's end-of-play notification: closes the player, then starts the waiting sound, if any (and so
    // may throw as PlaySound does), or returns to idle.
    void MediaPlyrNotify();
    // The Sound menu item was clicked: the switch turns over. Switched off, the sound that plays stops and a
    // pending or waiting one is dropped.
    void SoundMItmClick();

    // The Sound menu item's check mark.
    bool SoundChecked() const { return State.SoundMItmChecked; }
    const TState& CurrentState() const { return State; }

private:
    TSoundPlayer& MediaPlyr;
    std::string Dir;
    TState State;
};

} // namespace kelvarn
