// The solver, whole runs: from each lesson's start, and from positions that random key runs reach, each
// searched with a limit of its own; the outcomes, times and memory as one JSON line per lesson.
//
//   bench_solver [--lessons=FOLDER] [--solutions=FILE] [--positions=N] [--longest-run=K] [--repeat=P]
//                [--seed=S] [--limit-ms=T] [--quick-ms=Q] [--only=LESSON] [--print-undecided]
//
// A position is a lesson's start followed by up to K random key presses (the four steps and the wait, each
// as likely; with --repeat, the key before again with P percent, so that the runs go further), drawn again
// when the keys finish the lesson. Each is searched with T milliseconds and 256 MiB;
// a way found is played back through the rules and must finish the lesson. For the window's status line the
// cheap loss test and a search of Q milliseconds are run too, and how many of the positions proved lost they
// recognise is counted. --print-undecided writes the keys of each position left undecided to standard error.
#include "board/board_file.h"
#include "rules/game_rules.h"
#include "rules/quiet_view.h"
#include "session/solver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <vector>

using namespace kelvarn;

namespace {

using TClock = std::chrono::steady_clock;

struct TOptions {
    std::filesystem::path Folder = KELVARN_LESSON_FOLDER;
    std::filesystem::path Solutions = KELVARN_SOLUTIONS_FILE;
    int Positions = 1000;
    int LongestRun = 100;
    int RepeatPercent = 0;
    unsigned Seed = 26;
    int LimitMs = 1000;
    int QuickMs = 50;
    int Only = -1;
    bool PrintUndecided = false;
};

TOptions ReadOptions(int Argc, char** Argv) {
    TOptions Options;
    for (int I = 1; I < Argc; ++I) {
        const std::string_view Arg = Argv[I];
        const std::string Value(Arg.substr(Arg.find('=') + 1));
        if (Arg.starts_with("--lessons="))
            Options.Folder = Value;
        else if (Arg.starts_with("--solutions="))
            Options.Solutions = Value;
        else if (Arg.starts_with("--positions="))
            Options.Positions = std::stoi(Value);
        else if (Arg.starts_with("--longest-run="))
            Options.LongestRun = std::stoi(Value);
        else if (Arg.starts_with("--repeat="))
            Options.RepeatPercent = std::stoi(Value);
        else if (Arg.starts_with("--seed="))
            Options.Seed = static_cast<unsigned>(std::stoul(Value));
        else if (Arg.starts_with("--limit-ms="))
            Options.LimitMs = std::stoi(Value);
        else if (Arg.starts_with("--quick-ms="))
            Options.QuickMs = std::stoi(Value);
        else if (Arg == "--print-undecided")
            Options.PrintUndecided = true;
        else if (Arg.starts_with("--only="))
            Options.Only = std::stoi(Value);
        else
            throw std::invalid_argument("unknown argument " + std::string(Arg));
    }
    return Options;
}

// The length of each lesson's solution in the file the lesson tests replay.
std::map<int, std::size_t> SolutionLengths(const std::filesystem::path& Path) {
    std::map<int, std::size_t> Lengths;
    std::ifstream File(Path);
    std::string Line;
    while (std::getline(File, Line))
        if (const std::size_t Blank = Line.find(' '); Blank != std::string::npos && Blank > 0)
            Lengths[std::stoi(Line.substr(0, Blank))] = Line.size() - Blank - 1;
    return Lengths;
}

// One key press as the window plays it.
void Press(TGameRules& Rules, TStep Step) {
    Rules.PlayTurn(Step);
    Rules.DrawBoard(false);
}

double Milliseconds(std::chrono::nanoseconds Time) {
    return std::chrono::duration<double, std::milli>(Time).count();
}

double Quantile(std::vector<double> Values, double Q) {
    if (Values.empty())
        return 0;
    std::sort(Values.begin(), Values.end());
    return Values[static_cast<std::size_t>(Q * static_cast<double>(Values.size() - 1) + 0.5)];
}

TSolveLimits LimitsOf(int Ms) {
    TSolveLimits Limits;
    Limits.Time = std::chrono::milliseconds(Ms);
    Limits.MemoryBytes = std::size_t{256} << 20;
    return Limits;
}

// What the runs from one lesson gave.
struct TLessonFigures {
    int Found = 0, None = 0, Dead = 0, NotFound = 0, Wrong = 0;
    int Lost = 0, LostSeenCheaply = 0, LostSeenQuickly = 0;
    std::vector<double> SolveMs, CheckUs;
    std::size_t PeakBytes = 0;
};

void SolveFromRandomRuns(const TBoardModel& Start, const TOptions& Options, std::mt19937& Rng,
                         TLessonFigures& Figures) {
    std::uniform_int_distribution<int> RunLength(0, Options.LongestRun);
    std::uniform_int_distribution<std::size_t> AnyStep(0, AllSteps.size() - 1);
    std::uniform_int_distribution<int> Percent(0, 99);
    TQuietView View;
    for (int Made = 0; Made < Options.Positions;) {
        TBoardModel Model = Start;
        TGameRules Rules(Model, View);
        std::size_t Step = AnyStep(Rng);
        std::string Keys;
        for (int Left = RunLength(Rng); Left > 0 && !Model.Game.Finished; --Left) {
            if (Percent(Rng) >= Options.RepeatPercent)
                Step = AnyStep(Rng);
            Press(Rules, AllSteps[Step]);
            Keys += StepKey(AllSteps[Step]);
        }
        if (Model.Game.Finished)
            continue;
        ++Made;

        const TClock::time_point Before = TClock::now();
        const TLoss Loss = FindLoss(Model.Game);
        Figures.CheckUs.push_back(std::chrono::duration<double, std::micro>(TClock::now() - Before).count());
        const TSolveResult Result = Solve(Model.Game, LimitsOf(Options.LimitMs));
        Figures.SolveMs.push_back(Milliseconds(Result.Figures.Time));
        Figures.PeakBytes = std::max(Figures.PeakBytes, Result.Figures.PeakBytes);
        switch (Result.Outcome) {
        case soFound:
            ++Figures.Found;
            Figures.Wrong += FinishesLesson(Model.Game, Result.Steps) ? 0 : 1;
            Figures.Wrong += Loss != lsNone ? 1 : 0; // the loss test called a position lost that is not
            break;
        case soNone:
            ++(Model.Game.Dead ? Figures.Dead : Figures.None);
            ++Figures.Lost;
            Figures.LostSeenCheaply += Loss != lsNone ? 1 : 0;
            Figures.LostSeenQuickly += Solve(Model.Game, LimitsOf(Options.QuickMs)).Outcome == soNone ? 1 : 0;
            break;
        case soNotFound:
            ++Figures.NotFound;
            if (Options.PrintUndecided)
                std::fprintf(stderr, "undecided: '%s'\n", Keys.c_str());
            break;
        }
    }
}

void RunLesson(int Lesson, const std::string& Path, std::size_t Reference, const TOptions& Options) {
    TBoardModel Start;
    TQuietView View;
    TGameRules Rules(Start, View);
    if (!LoadBoard(Path, Start.Game))
        throw std::runtime_error("cannot read " + Path);
    Rules.StartLoadedLesson();

    const TSolveResult FromStart = Solve(Start.Game, LimitsOf(60000));
    const bool StartSolved = FromStart.Outcome == soFound && FinishesLesson(Start.Game, FromStart.Steps);

    std::mt19937 Rng(Options.Seed + static_cast<unsigned>(Lesson));
    TLessonFigures Figures;
    SolveFromRandomRuns(Start, Options, Rng, Figures);
    const double Decided = Figures.Found + Figures.None + Figures.Dead;

    std::printf("{\"lesson\": %d, \"reference_keys\": %zu, \"start_keys\": %zu, \"start_solved\": %s, "
                "\"start_ms\": %.3f, \"start_positions\": %llu, \"start_peak_bytes\": %zu, "
                "\"positions\": %zu, \"found\": %d, \"none\": %d, \"dead\": %d, \"not_found\": %d, "
                "\"wrong\": %d, \"decided_share\": %.4f, \"median_ms\": %.3f, \"p99_ms\": %.3f, "
                "\"max_ms\": %.3f, \"peak_bytes\": %zu, \"lost\": %d, \"lost_seen_cheaply\": %d, "
                "\"lost_seen_quickly\": %d, \"check_median_us\": %.2f, \"check_max_us\": %.2f, "
                "\"limit_ms\": %d, \"quick_ms\": %d, \"longest_run\": %d, \"repeat_percent\": %d}\n",
                Lesson, Reference, FromStart.Steps.size(), StartSolved ? "true" : "false",
                Milliseconds(FromStart.Figures.Time),
                static_cast<unsigned long long>(FromStart.Figures.Positions), FromStart.Figures.PeakBytes,
                Figures.SolveMs.size(), Figures.Found, Figures.None, Figures.Dead, Figures.NotFound,
                Figures.Wrong, Decided / static_cast<double>(Figures.SolveMs.size()),
                Quantile(Figures.SolveMs, 0.5), Quantile(Figures.SolveMs, 0.99), Quantile(Figures.SolveMs, 1),
                Figures.PeakBytes, Figures.Lost, Figures.LostSeenCheaply, Figures.LostSeenQuickly,
                Quantile(Figures.CheckUs, 0.5), Quantile(Figures.CheckUs, 1), Options.LimitMs,
                Options.QuickMs, Options.LongestRun, Options.RepeatPercent);
    std::fflush(stdout);
}

} // namespace

int main(int Argc, char** Argv) {
    const TOptions Options = ReadOptions(Argc, Argv);
    const std::map<int, std::size_t> References = SolutionLengths(Options.Solutions);
    for (int Lesson = 0;; ++Lesson) {
        const std::string Path = (Options.Folder / ("tutor." + std::to_string(Lesson))).string();
        if (!std::filesystem::is_regular_file(Path))
            break;
        if (Options.Only >= 0 && Lesson != Options.Only)
            continue;
        const auto Reference = References.find(Lesson);
        RunLesson(Lesson, Path, Reference == References.end() ? 0 : Reference->second, Options);
    }
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    std::printf("{\"process_peak_kib\": %ld}\n", Usage.ru_maxrss);
    return 0;
}
