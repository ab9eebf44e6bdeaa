// The media player: one wave file at a time through SDL2_mixer, played without waiting, its end a Qt signal.
#pragma once

#include "shell/sound/sound_player.h"

#include <QObject>
#include <memory>
#include <string>

struct Mix_Chunk;

namespace kelvarn {

// The window's media player (MediaPlyr). The audio device opens at the first Open, never before, so creating
// the player costs nothing at start-up; from then on it stays open until the player is destroyed, so that one
// sound follows another without a gap. The audio device belongs to the whole process: only one player may
// exist at a time.
class TMediaPlayer : public QObject, public TSoundPlayer {
    Q_OBJECT

public:
    // Throws std::logic_error when another player exists.
    explicit TMediaPlayer(QObject* Parent = nullptr);
    ~TMediaPlayer() override;

    // Opens the audio device ahead of the first sound, so that it starts without the delay of opening the
    // device. A device that cannot be opened now is tried again by the next Open, which reports the error.
    void PrepareDevice();
    bool DeviceReady() const { return DeviceOpen; }

    void SetFileName(const std::string& FileName) override;
    const std::string& FileName() const { return Name; }
    // Opens the audio device (the first time) and loads the file, closing the one open before. Throws
    // EMediaError with SDL's text when either cannot be opened.
    void Open() override;
    // Starts playing the open file and returns at once. Throws EMediaError when no file is open or the mixer
    // refuses.
    void Play() override;
    // Stops playing and closes the file; the audio device stays open. Nothing happens when no file is open.
    void Close() override;

signals:
    // Playing ended: played out, stopped by Close, or replaced by another Play. Emitted once per Play,
    // through the event loop of the player's thread, never from inside a call to the player.
    void Notify();

private:
    struct TChunkFree {
        void operator()(Mix_Chunk* Chunk) const;
    };

    void OpenDevice();
    void CloseDevice();
    // The mixer's end-of-channel hook: runs on SDL's audio thread, or inside a mixer call that stops the
    // channel.
    static void ChannelFinished(int Channel);

    std::string Name;
    std::unique_ptr<Mix_Chunk, TChunkFree> Chunk;
    bool DeviceOpen = false;
};

} // namespace kelvarn
