// The media player: one wave file at a time through SDL2_mixer, played without waiting, its end a Qt signal.
#pragma once

#include "shell/sound/sound_player.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace kelvarn {

// The window's media player (MediaPlyr). Creating it costs nothing: the sound libraries are loaded (with
// dlopen) and the audio device is opened by the first Open or KeepReady, so a program that plays no sound
// never loads them. Once the player has been idle (no file open, nothing playing, no KeepReady) for
// DeviceIdleMs, it closes the device again, so that an idle program has no audio thread waking it; the next
// Open or KeepReady opens it anew. A missing sound library is reported like a device that cannot be opened.
// The audio device belongs to the whole process: only one player may exist at a time.
class TMediaPlayer : public QObject, public TSoundPlayer {
    Q_OBJECT

public:
    // How long the device stays open after the last sound or KeepReady, so that the sounds of a burst of play
    // and of its pauses start at once instead of waiting for the device.
    static constexpr int DeviceIdleMs = 10000;

    // Throws std::logic_error when another player exists.
    explicit TMediaPlayer(QObject* Parent = nullptr);
    ~TMediaPlayer() override;

    bool DeviceReady() const { return DeviceOpen; }
    // Play goes on (a key was pressed): the device opens now unless it is open, and the idle time starts
    // again. A device or library that cannot be opened is left to the next Open, which reports it; until then
    // KeepReady does not try again.
    void KeepReady();

    void SetFileName(const std::string& FileName) override;
    const std::string& FileName() const { return Name; }
    // Opens the audio device (loading the sound libraries the first time) unless it is open, and loads the
    // file, closing the one open before. Throws EMediaError with the loader's or SDL's text when the
    // libraries, the device or the file cannot be opened.
    void Open() override;
    // Starts playing the open file and returns at once. Throws EMediaError when no file is open or the mixer
    // refuses.
    void Play() override;
    // Stops playing and closes the file; the device closes once it has stayed idle. Nothing else happens
    // when no file is open.
    void Close() override;

signals:
    // Playing ended: played out, stopped by Close, or replaced by another Play. Emitted once per Play,
    // through the event loop of the player's thread, never from inside a call to the player.
    void Notify();
    // The audio device was opened, or closed after the idle time.
    void DeviceOpened();
    void DeviceClosed();

private:
    struct TChunkFree {
        void operator()(Mix_Chunk* Chunk) const;
    };

    void OpenDevice();
    void CloseDevice();
    void CloseIdleDevice();
    // The mixer's end-of-channel hook: runs on SDL's audio thread, or inside a mixer call that stops the
    // channel.
    static void ChannelFinished(int Channel);

    std::string Name;
    std::unique_ptr<Mix_Chunk, TChunkFree> Chunk;
    bool DeviceOpen = false;
    bool ReadyFailed = false; // KeepReady could not open the device; an Open tries again
    QTimer IdleTimer{this};   // runs from the player's last Close (or failed Open) until the device closes
};

} // namespace kelvarn
