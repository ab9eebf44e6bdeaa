// What the sound rules need of a media player: four operations on one sound file, and the error they raise.
#pragma once

#include <stdexcept>
#include <string>

namespace kelvarn {

// A media player error. The message is the device's own text; the window shows it to the user as it is.
class EMediaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A player of one sound file at a time. The end of every play is reported once through the player's own
// notification (TMediaPlayer::Notify in the window), which its owner passes on to
// TSoundQueue::MediaPlyrNotify.
class TSoundPlayer {
public:
    virtual ~TSoundPlayer() = default;

    // The next Open uses this file (a full path).
    virtual void SetFileName(const std::string& FileName) = 0;
    // Opens the audio device on the file and returns when that is done. Throws EMediaError with the device's
    // text when the file or the device cannot be opened.
    virtual void Open() = 0;
    // Starts playing the open file and returns at once. When playing ends, for whatever reason, the end is
    // reported once.
    virtual void Play() = 0;
    // Closes the file; nothing happens when none is open.
    virtual void Close() = 0;
};

} // namespace kelvarn
