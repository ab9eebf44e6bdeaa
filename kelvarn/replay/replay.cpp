// The lesson runner: start-up as the window does it, one turn per key, and the fixed report.
#include "replay/replay.h"

#include "board/board_file.h"
#include "rules/turn_log.h"
#include "session/session.h"
#include "session/solver.h"

#include <iomanip>
#include <sstream>

namespace kelvarn {

namespace {

// Turns command-line arguments into one run of a lesson. RunReplay checks the arguments, opens the
// board in a TSession, plays and draws once per key, then passes the resulting record to Report
// or, with --solve, to PrintSolution, which searches onward from that position. Sounds and bangs
// gather in the TTurnLog given to the session, and Report lists them after the board and
// creatures. Text goes to the streams passed in and the outcome comes back as an exit code.
std::string Report(const TGameRec& Game, const TTurnLog& Log, int KeysProcessed) {
    std::ostringstream Out;
    Out << "Lesson: " << Game.Lesson << '\n'
        << "Dead: " << (Game.Dead ? 1 : 0) << '\n'
        << "Finished: " << (Game.Finished ? 1 : 0) << '\n'
        << "KilledBy: " << Game.KilledBy << '\n'
        << "Player: " << Game.PlayerX << ' ' << Game.PlayerY << '\n'
        << "TimeLeft: " << Game.TimeLeft << '\n'
        << "TimeLimit: " << Game.TimeLimit << '\n'
        << "MoneyCollected: " << Game.MoneyCollected << '\n'
        << "MoneyTotal: " << Game.MoneyTotal << '\n'
        << "MonstersLeft: " << Game.MonstersLeft << '\n'
        << "BabiesToCage: " << Game.BabiesToCage << '\n'
        << "Arrival: " << Game.ArrivalX << ' ' << Game.ArrivalY << '\n'
        << "Keys: " << KeysProcessed << '\n'
        << "Board:\n";
    // Cells count from 1, so both loops include their upper bound.
    for (int Y = 1; Y <= BoardHeight; ++Y) {
        for (int X = 1; X <= BoardWidth; ++X)
            Out << CellToChar(Game.At(X, Y));
        Out << '\n';
    }
    // Each list is preceded by its length, which tells a reader how many lines belong to it.
    Out << "Monsters: " << Game.Monsters.Count << '\n';
    for (int I = 0; I < Game.Monsters.Count; ++I) {
        const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
        Out << Creature.X << ' ' << Creature.Y << ' ' << Creature.DX << ' ' << Creature.DY << ' '
            << static_cast<int>(Creature.Under) << '\n';
    }
    Out << "Sounds: " << Log.Sounds.size() << '\n';
    for (const auto& Sound : Log.Sounds)
        Out << Sound.Name << ' ' << (Sound.Replace ? 1 : 0) << '\n';
    Out << "Bangs: " << Log.Explosions.size() << '\n';
    for (const auto& Bang : Log.Explosions)
        Out << Bang.X << ' ' << Bang.Y << '\n';
    return Out.str();
}

const char* const Usage = "usage: kelvarn-replay BOARD_FILE [KEYS]\n"
                          "       kelvarn-replay --solve BOARD_FILE [KEYS]\n"
                          "       kelvarn-replay --help\n";

// What --solve may spend: far more than a window would, for lesson authors who want to know.
constexpr std::chrono::seconds SolveTime{60};
// 2 to the power 30 bytes, which is 1 GiB.
constexpr std::size_t SolveMemory = std::size_t{1} << 30;

// The way found as one line of keys that kelvarn-replay takes back, then the search's figures.
int PrintSolution(const TGameRec& Game, std::ostream& Out) {
    TSolveLimits Limits;
    Limits.Time = SolveTime;
    Limits.MemoryBytes = SolveMemory;
    const TSolveResult Found = Solve(Game, Limits);
    // With no steps this still prints an empty line, so the verdict is always the second line.
    for (const TStep& Step : Found.Steps)
        Out << StepKey(Step);
    Out << '\n';
    switch (Found.Outcome) {
    case soFound:
        Out << "Solution: " << Found.Steps.size() << " key presses\n";
        break;
    case soNone:
        // A known loss gives its own reason; lsNone means the search ran out of positions without
        // finding a way.
        Out << "Solution: none, "
            << (Found.Loss == lsNone ? "every position was tried" : LossText(Found.Loss)) << '\n';
        break;
    case soNotFound:
        Out << "Solution: not found, "
            << (Found.StoppedBy == srTime     ? "out of time"
                : Found.StoppedBy == srMemory ? "out of memory"
                                              : "stopped")
            << '\n';
        break;
    }
    const TSolveFigures& Figures = Found.Figures;
    Out << "Positions: " << Figures.Positions << " (" << Figures.Expanded << " tried)\n"
        << std::fixed << std::setprecision(1)
        << "Time: " << std::chrono::duration<double, std::milli>(Figures.Time).count() << " ms\n"
        << "Memory: " << static_cast<double>(Figures.PeakBytes) / (1 << 20) << " MiB\n";
    // 3 (no way exists) and 4 (the search stopped early) stay apart from the 1 and 2 that
    // RunReplay returns for a bad number and for a file or argument error.
    return Found.Outcome == soFound ? 0 : Found.Outcome == soNone ? 3 : 4;
}

} // namespace

int RunReplay(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err) {
    // Only a lone --help counts; followed by another argument it is taken as the name of a board
    // file.
    if (Args.size() == 1 && Args[0] == "--help") {
        Out << Usage;
        return 0;
    }
    const bool Solving = !Args.empty() && Args[0] == "--solve";
    // Dropping --solve leaves one or two arguments in both modes: --solve a lll becomes a lll.
    const std::span<const std::string> Lesson = Args.subspan(Solving ? 1 : 0);
    if (Lesson.empty() || Lesson.size() > 2) {
        Err << Usage;
        return 2;
    }
    const std::string& BoardFile = Lesson[0];
    const std::string Keys = Lesson.size() > 1 ? Lesson[1] : std::string();

    // Start-up as the window does it: a fresh record, the board loaded and started (first headings, a full
    // drawing whose only effect on the board is the arrival-spot step).
    TTurnLog Log;
    // Log is declared before the session that receives it, and so outlives it.
    TSession Session(Log, nullptr, ProgramDir());
    try {
        // A file that cannot be opened gives false, while a bad number in it arrives as
        // EConvertError; hence the two exit codes.
        if (!Session.BeginFile(BoardFile)) {
            Err << "kelvarn-replay: cannot open " << BoardFile << '\n';
            return 2;
        }
    } catch (const EConvertError& Error) {
        Err << Error.what() << '\n';
        return 1;
    }

    int KeysProcessed = 0;
    // The key that finishes the lesson is drawn and counted before the loop ends, so lllh can stop
    // with KeysProcessed at 3. Death does not end the loop.
    for (char Key : Keys) {
        Session.PlayTurn(CharacterKeyStep(Key));
        Session.DrawBoard(false);
        ++KeysProcessed;
        if (Session.Game().Finished)
            break; // the window would move on to the next lesson here
    }
    // The keys have been played by now, so the search begins where they lead, not at the start of
    // the lesson.
    if (Solving)
        return PrintSolution(Session.Game(), Out);
    Out << Report(Session.Game(), Log, KeysProcessed);
    return 0;
}

} // namespace kelvarn
