// The game's sound rules: requests, the start after a redraw, and the hand-over at the end of a sound.
#include "sound_queue.h"

#include <utility>

namespace kelvarn {

namespace {
// Longest sound name a request may carry.
constexpr std::size_t MaxNameLength = 255;
} // namespace

TSoundQueue::TSoundQueue(TSoundPlayer& Player, std::string ProgramFolder)
    : MediaPlyr(Player), Dir(std::move(ProgramFolder)) {}

void TSoundQueue::SetSound(std::string_view Name, bool Replace) {
    if (!State.SoundMItmChecked)
        return;
    const std::string Path = Dir + std::string(Name.substr(0, MaxNameLength));
    if (State.SoundPlaying) {
        // Only the waiting slot can change now: the first request fills it, a Replace request takes it over.
        if (Replace || !State.SoundQueued) {
            State.QueuedSound = Path;
            State.SoundQueued = true;
        }
    } else if (State.SoundPending) {
        // Not started yet: a Replace request takes the pending sound's place, another one waits behind it.
        if (Replace) {
            MediaPlyr.SetFileName(Path);
        } else if (!State.SoundQueued) {
            State.QueuedSound = Path;
            State.SoundQueued = true;
        }
    } else {
        MediaPlyr.SetFileName(Path);
        State.SoundPending = true;
    }
}

void TSoundQueue::PlaySound() {
    if (!State.SoundPending || State.SoundPlaying)
        return;
    State.SoundPlaying = true;
    try {
        MediaPlyr.Open();
        MediaPlyr.Play();
    } catch (const EMediaError&) {
        // The error is shown once. So that no sound is stuck for good while the menu still shows Sound on,
        // the sound state is cleared and the switch turned off; switching it on again tries again.
        MediaPlyr.Close();
        State = TState{};
        State.SoundMItmChecked = false;
        throw;
    }
}

void TSoundQueue::MediaPlyrNotify() {
    MediaPlyr.Close();
    if (State.SoundQueued) {
        MediaPlyr.SetFileName(State.QueuedSound);
        State.SoundQueued = false;
        State.SoundPlaying = false;
        PlaySound(); // plays it at once: SoundPending is still set
    } else {
        State.SoundPending = false;
        State.SoundPlaying = false;
    }
}

void TSoundQueue::SoundMItmClick() {
    State.SoundMItmChecked = !State.SoundMItmChecked;
    if (State.SoundMItmChecked)
        return;
    // Switched off: nothing waits any more, and the sound that plays stops. Its end, which the player reports
    // later, clears the rest, so that a sound asked for after switching on again waits for that report.
    State.SoundQueued = false;
    if (State.SoundPlaying)
        MediaPlyr.Close();
    else
        State.SoundPending = false;
}

} // namespace kelvarn
