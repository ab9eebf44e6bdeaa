// Plays sounds through the sound rules and the media player, one move each, and prints every end report.
//
//   sound_play_check PROGRAM-FOLDER NAME...
//
// Each NAME (relative to PROGRAM-FOLDER, such as "sound/dig.wav") is requested as one move's sound and played
// after that move's redraw; the next move waits for the end report. Prints "notify" for every end report.
// Exit status: 0 when every sound was played and reported, 1 on a media error (printed), 2 when an end report
// did not come in time.
#include "shell/sound/media_player.h"
#include "shell/sound/sound_queue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

using namespace kelvarn;

namespace {

// Long enough for the slowest sound server to start its first sound.
constexpr int EndReportTimeoutMs = 10000;
// After the last sound the audio device stays open a little, so that its tail reaches the speakers.
constexpr int TailMs = 300;

// Runs the event loop until the queue is idle again. False when that takes too long.
bool WaitForIdle(const TSoundQueue& Queue) {
    QEventLoop Loop;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        if (!Queue.CurrentState().SoundPending)
            Loop.exit(0);
    });
    QTimer::singleShot(EndReportTimeoutMs, &Loop, [&] { Loop.exit(1); });
    Poll.start(5);
    return Loop.exec() == 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_play_check PROGRAM-FOLDER NAME...\n");
        return 2;
    }
    TMediaPlayer Player;
    TSoundQueue Queue(Player, argv[1]);
    bool Failed = false;
    QObject::connect(&Player, &TMediaPlayer::Notify, [&] {
        std::printf("notify\n");
        std::fflush(stdout);
        try {
            Queue.MediaPlyrNotify();
        } catch (const EMediaError& E) {
            std::printf("error: %s\n", E.what());
            Failed = true;
        }
    });
    try {
        for (int I = 2; I < argc && !Failed; ++I) {
            Queue.SetSound(argv[I], false);
            Queue.PlaySound();
            if (!WaitForIdle(Queue)) {
                std::printf("no end report for %s\n", argv[I]);
                return 2;
            }
        }
    } catch (const EMediaError& E) {
        std::printf("error: %s\n", E.what());
        return 1;
    }
    QEventLoop Tail;
    QTimer::singleShot(TailMs, &Tail, &QEventLoop::quit);
    Tail.exec();
    return Failed ? 1 : 0;
}
