// Whole-run probes of the installer's file operations, timed and measured from outside by the benchmark
// script.
//
//   bench_installer copy DESTINATION SOURCE   one ExpandCopy; prints the program's peak memory
//   bench_installer wait COMMAND_LINE         one RunAndWait; prints the processor and wall time of the wait
//
// A whole run can be set beside `cp` and `msexpand`, which are programs too, on the same files.
#include "installer/copy/copy.h"
#include "installer/passes/program_start.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/resource.h>

using namespace install;

namespace {

// Counts the rounds of event handling; the installer's own pump would let its window handle events there.
// Like the form's pump, it sleeps on the program's process descriptor between rounds.
class TCountingPump : public TEventPump {
public:
    void ProcessPendingEvents() override { ++Rounds; }
    bool Terminated() const override { return false; }
    bool AwaitReadable(int Fd) override {
        pollfd Watch{Fd, POLLIN, 0};
        return ::poll(&Watch, 1, -1) == 1;
    }
    long Rounds = 0;
};

double ProcessorSeconds() {
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    const auto Seconds = [](const timeval& Time) {
        return static_cast<double>(Time.tv_sec) + static_cast<double>(Time.tv_usec) / 1e6;
    };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// The high-water mark of this program's resident memory, in KiB. Unlike getrusage's figure it starts afresh
// at the program's start, so the forked starter's memory is not counted in.
long PeakResidentKiB() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.starts_with("VmHWM:"))
            return std::stol(Line.substr(6));
    return -1;
}

// Prints "peak_rss_kib=...".
int Copy(const std::string& DstPath, const std::string& SrcPath) {
    try {
        ExpandCopy(DstPath, SrcPath);
        std::printf("peak_rss_kib=%ld\n", PeakResidentKiB());
        return 0;
    } catch (const ECopyError& Error) {
        std::fprintf(stderr, "bench_installer: %s\n", Error.what());
        return 1;
    }
}

// Prints "cpu_ms=... wall_ms=... rounds=..." for the wait alone, without the probe's own start.
int Wait(const std::string& CommandLine) {
    TCountingPump Pump;
    const double CpuBefore = ProcessorSeconds();
    const auto WallBefore = std::chrono::steady_clock::now();
    const std::int16_t Result = RunAndWait(CommandLine, ShowNormal, &Pump);
    const std::chrono::duration<double, std::milli> Wall = std::chrono::steady_clock::now() - WallBefore;
    const double CpuMs = (ProcessorSeconds() - CpuBefore) * 1000.0;
    if (Result < StartedOk) {
        std::fprintf(stderr, "bench_installer: cannot start %s (%d)\n", CommandLine.c_str(), Result);
        return 1;
    }
    std::printf("cpu_ms=%.3f wall_ms=%.3f rounds=%ld\n", CpuMs, Wall.count(), Pump.Rounds);
    return 0;
}

} // namespace

int main(int Argc, char** Argv) {
    const std::string_view Mode = Argc > 1 ? Argv[1] : "";
    if (Mode == "copy" && Argc == 4)
        return Copy(Argv[2], Argv[3]);
    if (Mode == "wait" && Argc == 3)
        return Wait(Argv[2]);
    std::fprintf(stderr, "usage: bench_installer copy DESTINATION SOURCE\n"
                         "       bench_installer wait COMMAND_LINE\n");
    return 2;
}
