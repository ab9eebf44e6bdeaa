// The time from a key press to the first sample of its sound through the sound server, measured on the
// window itself: a recorder of the server's null-sink monitor (parec) runs beside it, and a reader notes when
// the first loud sample arrives.
//
//   bench_sound_latency SOUND_FOLDER MONITOR RUNS
//
// Prints, one per line, "NAME median_ms=... max_ms=... runs=... missed=..." for: the program's first sound
// (its sound libraries not loaded yet), a sound on the first key after a pause long enough for the device to
// have closed, the first sound of a burst of keys after such a pause, a sound after a pause of 3 s, and a
// sound in a row of moves. The server must run (found as by any client), MONITOR being the source that
// records what it plays. Qt runs offscreen. A new window stands for a program after a long pause: its device
// is closed.
#include "shell/kelvarn_app.h"
#include "shell/main_form.h"
#include "shell/sound/media_player.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace kelvarn;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Rate = 48000;
constexpr int Channels = 2;
constexpr int Loud = 256; // a sample above this is sound; the null sink's silence is 0

double MsSince(Clock::time_point Start, Clock::time_point End) {
    return std::chrono::duration<double, std::milli>(End - Start).count();
}

// parec on the monitor, its raw samples read on a thread of their own: the time the first loud sample after
// Arm() came out of the server.
class TRecorder {
public:
    explicit TRecorder(const std::string& Monitor) {
        int Pipe[2];
        if (::pipe(Pipe) != 0)
            throw std::runtime_error("no pipe");
        Pid = ::fork();
        if (Pid == 0) {
            ::dup2(Pipe[1], 1);
            ::close(Pipe[0]);
            ::close(Pipe[1]);
            ::execlp("parec", "parec", "--raw", "--format=s16le", "--rate=48000", "--channels=2",
                     "--latency-msec=2", "--process-time-msec=2", "-d", Monitor.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(Pipe[1]);
        Fd = Pipe[0];
        Reader = std::thread([this] { Read(); });
    }
    TRecorder(const TRecorder&) = delete;
    TRecorder& operator=(const TRecorder&) = delete;
    ~TRecorder() {
        ::kill(Pid, SIGTERM);
        Reader.join();
        ::close(Fd);
        ::waitpid(Pid, nullptr, 0);
    }

    void Arm() {
        Heard.store(false);
        Armed.store(true);
    }
    // Waits for a loud sample after Arm(): its time, or nothing within Limit.
    std::optional<Clock::time_point> WaitForSound(std::chrono::milliseconds Limit) {
        const Clock::time_point Deadline = Clock::now() + Limit;
        while (!Heard.load() && Clock::now() < Deadline) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        Armed.store(false);
        if (!Heard.load())
            return std::nullopt;
        return Clock::time_point(Clock::duration(HeardAt.load()));
    }

private:
    void Read() {
        std::vector<std::int16_t> Buffer(4096);
        for (;;) {
            const ssize_t N = ::read(Fd, Buffer.data(), Buffer.size() * sizeof(std::int16_t));
            const Clock::time_point Arrived = Clock::now();
            if (N <= 0)
                return;
            if (!Armed.load() || Heard.load())
                continue;
            const auto Samples = static_cast<std::size_t>(N) / sizeof(std::int16_t);
            for (std::size_t I = 0; I < Samples; ++I)
                if (std::abs(Buffer[I]) > Loud) {
                    // The piece arrived when its last sample had been recorded: the loud one came earlier.
                    const auto Later = std::chrono::duration<double>(double(Samples - I) / (Rate * Channels));
                    HeardAt.store((Arrived - std::chrono::duration_cast<Clock::duration>(Later))
                                      .time_since_epoch()
                                      .count());
                    Heard.store(true);
                    break;
                }
        }
    }

    pid_t Pid = -1;
    int Fd = -1;
    std::thread Reader;
    std::atomic<bool> Armed{false};
    std::atomic<bool> Heard{false};
    std::atomic<Clock::rep> HeardAt{0};
};

// A lesson where each 'l' digs (a sound), beside the game's sounds.
std::string MakeLesson(const std::filesystem::path& Sounds) {
    const std::filesystem::path Folder =
        std::filesystem::temp_directory_path() / ("sound-latency-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder / "tutor");
    std::filesystem::copy(Sounds, Folder / "sound",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    std::ofstream(Folder / "tutor" / "tutor.0", std::ios::binary)
        << "@:::::::::::::::::::::::::::::\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n0\r\n";
    std::ofstream(Folder / "tutor" / "tuttxt.0", std::ios::binary) << "Dig.\r\n";
    return Folder.string() + "/";
}

struct TFigures {
    std::vector<double> Ms;
    int Missed = 0;
};

void Print(const char* Name, TFigures Figures) {
    std::sort(Figures.Ms.begin(), Figures.Ms.end());
    const double Median = Figures.Ms.empty() ? -1 : Figures.Ms[Figures.Ms.size() / 2];
    const double Max = Figures.Ms.empty() ? -1 : Figures.Ms.back();
    std::printf("%s median_ms=%.1f max_ms=%.1f runs=%zu missed=%d\n", Name, Median, Max, Figures.Ms.size(),
                Figures.Missed);
}

// One key that digs, and the time to its sound.
void TimeKey(TQuelForm& Form, TRecorder& Recorder, TFigures& Figures) {
    QWidget* Target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &Form;
    Recorder.Arm();
    const Clock::time_point Pressed = Clock::now();
    QTest::keyClick(Target, 'l');
    if (const auto Heard = Recorder.WaitForSound(std::chrono::milliseconds(3000)))
        Figures.Ms.push_back(MsSince(Pressed, *Heard));
    else
        ++Figures.Missed;
}

void Idle(std::chrono::milliseconds Time) {
    const Clock::time_point End = Clock::now() + Time;
    while (Clock::now() < End) {
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc != 4) {
        std::fprintf(stderr, "usage: bench_sound_latency SOUND_FOLDER MONITOR RUNS\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TKelvarnApp App(Argc, Argv);
    SetErrorBoxHandler(
        [](const QString& Message) { std::fprintf(stderr, "error: %s\n", qPrintable(Message)); });
    const std::string Folder = MakeLesson(Argv[1]);
    const int Runs = std::atoi(Argv[3]);
    TRecorder Recorder(Argv[2]);
    Idle(std::chrono::milliseconds(500)); // the recorder is connected

    TFigures First, AfterLongPause, FirstOfABurst, AfterShortPause, InARow;
    for (int Run = 0; Run < Runs; ++Run) {
        for (const bool SilentKeysFirst : {false, true}) {
            auto Form = std::make_unique<TQuelForm>(Folder);
            Form->show();
            if (!QTest::qWaitForWindowExposed(Form.get()))
                return 1;
            Idle(std::chrono::milliseconds(300));
            if (SilentKeysFirst) {
                // Two steps that ask for no sound (down and back up), then the first dig.
                for (const char Key : {'j', 'k'}) {
                    QTest::keyClick(QApplication::focusWidget(), Key);
                    Idle(std::chrono::milliseconds(150));
                }
                TimeKey(*Form, Recorder, FirstOfABurst);
                continue;
            }
            TimeKey(*Form, Recorder, Run == 0 ? First : AfterLongPause);
            for (int Key = 0; Key < 3; ++Key) {
                Idle(std::chrono::milliseconds(400)); // the sound before has ended
                TimeKey(*Form, Recorder, InARow);
            }
            Idle(std::chrono::milliseconds(3000));
            TimeKey(*Form, Recorder, AfterShortPause);
        }
    }
    Print("first_sound_of_the_program", First);
    Print("first_key_after_a_long_pause", AfterLongPause);
    Print("first_sound_of_a_burst_after_a_long_pause", FirstOfABurst);
    Print("sound_after_a_3_s_pause", AfterShortPause);
    Print("sound_in_a_row_of_moves", InARow);
    std::filesystem::remove_all(Folder);
    return 0;
}
