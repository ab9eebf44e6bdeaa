// Time of the rules on the lesson boards: a fixed key sequence played on each lesson, and the load and start
// of each lesson file beside a plain read of the same file.
//
//   bench_lessons [--lessons=FOLDER] [benchmark options]
//
// FOLDER holds tutor.0, tutor.1, ... (by default kelvarn's lessons in the source tree, or the stand-in boards
// beside this file while there are none).
#include "board/board_file.h"
#include "rules/game_rules.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Paints and plays nothing: only the rules are timed.
class TQuietView : public TTurnView {
public:
    void DrawCell(int, int, TCellKind) override {}
    void ShowExplosion(int, int) override {}
    void UpdateLabels() override {}
    void ShowDeathLabels() override {}
    void SetSound(const std::string&, bool) override {}
    void PlaySound() override {}
    void ProcessPendingEvents() override {}
    void EnableTimer() override {}
    void HideDeathLabels() override {}
    void SetDeadText(const std::string&) override {}
    void DrawWholeBoard() override {}
};

// The keys played on lesson N, as kelvarn-replay reads them: h j k l step, a space waits. A lesson without
// an entry gets the walk of the last entry.
const std::array<std::string_view, 2> LessonKeys = {
    "llllllljjjjjhhhhhkkkllllllllll jjjllllllll",
    "llllljjjllllkkkhhhhhjjjjjjlllllll   llll",
};

std::string_view KeysOfLesson(std::size_t Lesson) {
    return LessonKeys[std::min(Lesson, LessonKeys.size() - 1)];
}

// One character key press as the window handles it; the step to the next lesson is left out.
void PressKey(TGameRules& Rules, const TGameRec& Game, char Key) {
    std::int16_t DX = 0;
    std::int16_t DY = 0;
    if (!Game.Dead && KeyToStep(Key, DX, DY))
        Rules.MovePlayer(DX, DY);
    Rules.EndMove();
    Rules.DrawBoard(false);
}

// The keys of a sequence up to the one that finishes the lesson.
int PlayKeys(TBoardModel& Model, TGameRules& Rules, std::string_view Keys) {
    int Played = 0;
    for (char Key : Keys) {
        PressKey(Rules, Model.Game, Key);
        ++Played;
        if (Model.Game.Finished)
            break;
    }
    return Played;
}

// A started lesson, as the window has it after loading the board and drawing it.
TBoardModel StartedLesson(const std::string& Path) {
    TBoardModel Model;
    TQuietView View;
    LoadBoard(Path, Model.Game);
    StartLesson(Model, View);
    SetBabyDirections(Model.Game);
    TGameRules Rules(Model, View);
    Rules.DrawBoard(true);
    return Model;
}

// The whole key sequence from the lesson's start each time; "keys" is its length, so the time per key is the
// time of the sequence divided by it (the board put back before each sequence included).
void BM_LessonKeys(benchmark::State& State, const std::string& Path, std::string_view Keys) {
    const TBoardModel Start = StartedLesson(Path);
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

// What a lesson button does with the board: load the file into the model the window keeps, then start it.
void BM_LoadLesson(benchmark::State& State, const std::string& Path) {
    TBoardModel Model;
    TQuietView View;
    for (auto _ : State) {
        if (!LoadBoard(Path, Model.Game))
            State.SkipWithError("the lesson file cannot be read");
        StartLesson(Model, View);
        benchmark::DoNotOptimize(Model.Game.Board);
    }
}

// The floor for the load: opening and reading the same file whole.
void BM_ReadLessonFile(benchmark::State& State, const std::string& Path) {
    for (auto _ : State) {
        std::ifstream File(Path, std::ios::binary);
        std::string Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
        benchmark::DoNotOptimize(Bytes.data());
    }
}

std::string LessonFolder(int& Argc, char** Argv) {
    constexpr std::string_view Option = "--lessons=";
    std::string Folder;
    int Kept = 1;
    for (int I = 1; I < Argc; ++I) {
        const std::string_view Arg = Argv[I];
        if (Arg.starts_with(Option))
            Folder = Arg.substr(Option.size());
        else
            Argv[Kept++] = Argv[I];
    }
    Argc = Kept;
    if (!Folder.empty())
        return Folder;
    if (std::filesystem::exists(std::filesystem::path(KELVARN_LESSON_FOLDER) / "tutor.0"))
        return KELVARN_LESSON_FOLDER;
    return STAND_IN_LESSON_FOLDER;
}

void RegisterLessons(const std::string& Folder) {
    for (std::size_t Lesson = 0;; ++Lesson) {
        const std::string Path =
            (std::filesystem::path(Folder) / ("tutor." + std::to_string(Lesson))).string();
        if (!std::filesystem::is_regular_file(Path))
            break;
        const std::string Suffix = "/" + std::to_string(Lesson);
        benchmark::RegisterBenchmark(("BM_LessonKeys" + Suffix).c_str(), BM_LessonKeys, Path,
                                     KeysOfLesson(Lesson));
        benchmark::RegisterBenchmark(("BM_LoadLesson" + Suffix).c_str(), BM_LoadLesson, Path);
        benchmark::RegisterBenchmark(("BM_ReadLessonFile" + Suffix).c_str(), BM_ReadLessonFile, Path);
    }
}

} // namespace

int main(int Argc, char** Argv) {
    const std::string Folder = LessonFolder(Argc, Argv);
    benchmark::Initialize(&Argc, Argv);
    if (benchmark::ReportUnrecognizedArguments(Argc, Argv))
        return 1;
    benchmark::AddCustomContext("lessons", Folder);
    RegisterLessons(Folder);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
