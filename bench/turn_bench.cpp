// Time of the rules: a fixed key sequence on each lesson board, a cascade on a crowded board, and the load
// and start of each lesson file beside a plain read of the same file.
//
//   bench_turns [--lessons=FOLDER] [--solutions=FILE] [benchmark options]
//
// FOLDER holds tutor.0, tutor.1, ... and FILE a line "N KEYS" for lesson N, the keys that solve it (by
// default kelvarn's lessons and the solutions its tests replay, in the source tree).
#include "board/board_file.h"
#include "rules/game_rules.h"
#include "rules/quiet_view.h"
#include "rules/turn_log.h"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace kelvarn;

namespace {

// One character key press, drawn as the window draws it when the lesson goes on.
void PressKey(TGameRules& Rules, char Key) {
    Rules.PlayTurn(kelvarn::CharacterKeyStep(Key));
    Rules.DrawBoard(false);
}

// The keys of a sequence up to the one that finishes the lesson.
int PlayKeys(TBoardModel& Model, TGameRules& Rules, std::string_view Keys) {
    int Played = 0;
    for (char Key : Keys) {
        PressKey(Rules, Key);
        ++Played;
        if (Model.Game.Finished)
            break;
    }
    return Played;
}

// The whole key sequence from the lesson's start each time; "keys" is its length, so the time per key is the
// time of the sequence divided by it (the board put back before each sequence included).
void BM_LessonKeys(benchmark::State& State, const std::string& Bytes, const std::string& Keys) {
    const TBoardModel Start = StartedLesson(Bytes);
    TBoardModel Model = Start;
    TQuietView View;
    TGameRules Rules(Model, View);
    const int Played = PlayKeys(Model, Rules, Keys);
    for (auto _ : State) {
        Model = Start;
        Rules.InFlight = false;
        PlayKeys(Model, Rules, Keys);
        benchmark::DoNotOptimize(Model.Game.Board);
    }
    State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * Played);
    State.counters["keys"] = Played;
    State.counters["dead"] = Model.Game.Dead ? 1 : 0;
    State.counters["finished"] = Model.Game.Finished ? 1 : 0;
    State.counters["creatures"] = Start.Game.Monsters.Count;
}

// About 200 creatures under a row of stones, a row of bombs across the middle and arrows at the ends of the
// rows the bombs clear. The player, walled in at the top, steps left from under a stone; it falls down a
// shaft onto the bombs, which go off one after the other. The stones above the cleared rows then fall and
// crush what lies below them, and the arrows fly across.
std::string CrowdedBoard() {
    std::array<std::string, BoardHeight> Rows;
    for (int Y = 1; Y <= BoardHeight; ++Y)
        for (int X = 1; X <= BoardWidth; ++X)
            Rows[static_cast<std::size_t>(Y - 1)] += (X + Y) % 2 == 0 ? 'S' : 'M';
    const auto Put = [&Rows](int X, int Y, char Kind) {
        Rows[static_cast<std::size_t>(Y - 1)][static_cast<std::size_t>(X - 1)] = Kind;
    };
    for (int X = 1; X <= BoardWidth; ++X) {
        Put(X, 1, 'O');
        if (X % 3 == 1)
            Put(X, 4, 'O');
        if (X >= 3 && X <= BoardWidth - 2)
            Put(X, 6, 'B');
    }
    Put(12, 2, '#');
    Put(13, 2, ':');
    Put(14, 2, '@');
    Put(15, 2, '#');
    for (int Y = 3; Y <= 5; ++Y) {
        Put(13, Y, '#');
        Put(14, Y, ' ');
        Put(15, Y, '#');
    }
    for (int Y : {5, 7}) {
        Put(1, Y, '>');
        Put(BoardWidth, Y, '<');
    }
    std::string Bytes;
    for (const std::string& Row : Rows)
        Bytes += Row + "\r\n";
    return Bytes + "0\r\n";
}

// One key press on the crowded board, from the same position each time. The counters say what the turn did,
// from one run with a view that records it.
void CrowdedTurn(benchmark::State& State, std::string_view Before, char Key) {
    TBoardModel Start = StartedLesson(CrowdedBoard());
    {
        TQuietView View;
        TGameRules Rules(Start, View);
        PlayKeys(Start, Rules, Before);
    }
    TBoardModel Model = Start;
    TTurnLog Log;
    TGameRules Logged(Model, Log);
    PressKey(Logged, Key);
    const auto SoundCount = [&Log](std::string_view Name) {
        return static_cast<double>(std::count_if(Log.Sounds.begin(), Log.Sounds.end(),
                                                 [Name](const auto& Sound) { return Sound.Name == Name; }));
    };
    State.counters["creatures"] = Start.Game.Monsters.Count;
    State.counters["survivors"] = Model.Game.Monsters.Count;
    State.counters["bangs"] = static_cast<double>(Log.Explosions.size());
    State.counters["crushed"] = SoundCount("sound/thud2.wav");
    State.counters["popped"] = SoundCount("sound/pop.wav");
    State.counters["dead"] = Model.Game.Dead ? 1 : 0;

    TQuietView View;
    TGameRules Rules(Model, View);
    for (auto _ : State) {
        Model = Start;
        Rules.InFlight = false;
        PressKey(Rules, Key);
        benchmark::DoNotOptimize(Model.Game.Board);
    }
}

// The turn that sets everything off.
void BM_CrowdedCascade(benchmark::State& State) {
    CrowdedTurn(State, "", 'h');
}
BENCHMARK(BM_CrowdedCascade);

// A wait after the cascade: every creature left takes a step.
void BM_CrowdedStep(benchmark::State& State) {
    CrowdedTurn(State, "h", ' ');
}
BENCHMARK(BM_CrowdedStep);

// What a lesson button does with the board: load the file into the model the window keeps, then start it.
void BM_LoadLesson(benchmark::State& State, const std::string& Path) {
    TBoardModel Model;
    TQuietView View;
    TGameRules Rules(Model, View);
    for (auto _ : State) {
        if (!LoadBoard(Path, Model.Game))
            State.SkipWithError("the lesson file cannot be read");
        Rules.StartLoadedLesson();
        benchmark::DoNotOptimize(Model.Game.Board);
    }
}

std::string FileBytes(const std::string& Path) {
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// The floor for the load: opening and reading the same file whole.
void BM_ReadLessonFile(benchmark::State& State, const std::string& Path) {
    for (auto _ : State) {
        std::string Bytes = FileBytes(Path);
        benchmark::DoNotOptimize(Bytes.data());
    }
}

// Takes --lessons=FOLDER and --solutions=FILE out of the arguments.
struct TLessonFiles {
    std::filesystem::path Folder = KELVARN_LESSON_FOLDER;
    std::filesystem::path Solutions = KELVARN_SOLUTIONS_FILE;

    TLessonFiles(int& Argc, char** Argv) {
        int Kept = 1;
        for (int I = 1; I < Argc; ++I) {
            const std::string_view Arg = Argv[I];
            if (Arg.starts_with("--lessons="))
                Folder = Arg.substr(Arg.find('=') + 1);
            else if (Arg.starts_with("--solutions="))
                Solutions = Arg.substr(Arg.find('=') + 1);
            else
                Argv[Kept++] = Argv[I];
        }
        Argc = Kept;
    }
};

// The solution of each lesson, by lesson number: the keys follow the number and one blank.
std::map<int, std::string> ReadSolutions(const std::filesystem::path& Path) {
    std::map<int, std::string> Solutions;
    std::ifstream File(Path);
    std::string Line;
    while (std::getline(File, Line)) {
        const std::size_t Blank = Line.find(' ');
        if (Blank != std::string::npos && Blank > 0)
            Solutions[std::stoi(Line.substr(0, Blank))] = Line.substr(Blank + 1);
    }
    return Solutions;
}

void RegisterLessons(const TLessonFiles& Files) {
    const std::map<int, std::string> Solutions = ReadSolutions(Files.Solutions);
    for (int Lesson = 0;; ++Lesson) {
        const std::string Path = (Files.Folder / ("tutor." + std::to_string(Lesson))).string();
        if (!std::filesystem::is_regular_file(Path))
            break;
        const std::string Suffix = "/" + std::to_string(Lesson);
        if (const auto Solution = Solutions.find(Lesson); Solution != Solutions.end())
            benchmark::RegisterBenchmark(("BM_LessonKeys" + Suffix).c_str(), BM_LessonKeys, FileBytes(Path),
                                         Solution->second);
        benchmark::RegisterBenchmark(("BM_LoadLesson" + Suffix).c_str(), BM_LoadLesson, Path);
        benchmark::RegisterBenchmark(("BM_ReadLessonFile" + Suffix).c_str(), BM_ReadLessonFile, Path);
    }
}

} // namespace

int main(int Argc, char** Argv) {
    const TLessonFiles Files(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
        return 1;
    benchmark::AddCustomContext("lessons", Files.Folder.string());
    RegisterLessons(Files);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
