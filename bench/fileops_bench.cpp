// Benchmarks of the file operations inside one process: copy speed, memory use, RunAndWait's processor time.
//
// Memory must not grow with the file size; RunAndWait must sleep, not spin, while a program runs. These are
// for profiling; the benchmark table times whole runs of bench_installer beside cp and msexpand.
//   bench_fileops [--benchmark_filter=...]
// PeakRssKiB is the process's high-water mark after the run; it should stay flat as the files grow.
#include "installer/copy/copy.h"
#include "installer/passes/program_start.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace install;

extern char** environ;

namespace {

std::filesystem::path WorkFolder() {
    static const std::filesystem::path Folder = [] {
        std::string Template = (std::filesystem::temp_directory_path() / "fileops-bench-XXXXXX").string();
        if (::mkdtemp(Template.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        return std::filesystem::path(Template);
    }();
    return Folder;
}

// A file of Size bytes of compressible data, written in blocks so the benchmark itself stays small.
std::string MakeFile(const std::string& Name, std::size_t Size) {
    const std::string Path = (WorkFolder() / Name).string();
    if (std::filesystem::exists(Path)) {
        return Path;
    }
    std::ofstream Out(Path, std::ios::binary);
    std::string Block;
    std::uint32_t Seed = 1;
    for (int I = 0; I < 65536; ++I) {
        Seed = Seed * 1103515245u + 12345u;
        Block += (Seed >> 16) % 4 == 0 ? static_cast<char>(Seed >> 24) : "Quellor "[I % 8];
    }
    for (std::size_t Written = 0; Written < Size; Written += Block.size()) {
        Out.write(Block.data(), static_cast<std::streamsize>(std::min(Block.size(), Size - Written)));
    }
    return Path;
}

std::string MakeCompressedFile(const std::string& Name, std::size_t Size) {
    const std::string Plain = MakeFile(Name, Size);
    if (!std::filesystem::exists(Plain + "_")) {
        std::vector<char*> Argv{const_cast<char*>("mscompress"), const_cast<char*>(Plain.c_str()), nullptr};
        pid_t Pid = 0;
        int Status = 0;
        if (posix_spawnp(&Pid, "mscompress", nullptr, nullptr, Argv.data(), environ) != 0 ||
            ::waitpid(Pid, &Status, 0) != Pid || Status != 0) {
            throw std::runtime_error("mscompress failed (Debian package mscompress)");
        }
    }
    return Plain + "_";
}

double PeakRssKiB() {
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    return static_cast<double>(Usage.ru_maxrss);
}

void CopyBenchmark(benchmark::State& State, const std::string& Source, std::size_t Size) {
    const std::string Dest = (WorkFolder() / "copy.out").string();
    for (auto _ : State) {
        ExpandCopy(Dest, Source);
    }
    State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations() * Size));
    State.counters["PeakRssKiB"] = PeakRssKiB();
}

void BM_ExpandCopyPlain(benchmark::State& State) {
    const auto Size = static_cast<std::size_t>(State.range(0)) << 20;
    CopyBenchmark(State, MakeFile("plain-" + std::to_string(State.range(0)), Size), Size);
}
BENCHMARK(BM_ExpandCopyPlain)->Arg(1)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ExpandCopyCompressed(benchmark::State& State) {
    const auto Size = static_cast<std::size_t>(State.range(0)) << 20;
    CopyBenchmark(State, MakeCompressedFile("packed-" + std::to_string(State.range(0)), Size), Size);
}
BENCHMARK(BM_ExpandCopyCompressed)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

// CPU time (the benchmark thread's) against real time while a program sleeps: a busy wait would make them
// equal.
class IdlePump : public TEventPump {
public:
    void ProcessPendingEvents() override { ++Rounds; }
    bool Terminated() const override { return false; }
    long Rounds = 0;
};

void BM_RunAndWaitSleep(benchmark::State& State) {
    IdlePump Events;
    for (auto _ : State) {
        RunAndWait("sleep 0.5", ShowNormal, &Events);
    }
    State.counters["EventRounds"] =
        benchmark::Counter(static_cast<double>(Events.Rounds), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RunAndWaitSleep)->Iterations(4)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(WorkFolder());
    return 0;
}
