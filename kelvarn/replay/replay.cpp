// The lesson runner: start-up as the window does it, one turn per key, and the fixed report.
#include "replay/replay.h"

#include "board/board_file.h"
#include "rules/turn_log.h"
#include "session/session.h"

#include <sstream>

namespace kelvarn {

namespace {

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
    for (int Y = 1; Y <= BoardHeight; ++Y) {
        for (int X = 1; X <= BoardWidth; ++X)
            Out << CellToChar(Game.At(X, Y));
        Out << '\n';
    }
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

} // namespace

int RunReplay(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err) {
    if (Args.empty() || Args.size() > 2) {
        Err << "usage: kelvarn-replay BOARD_FILE [KEYS]\n";
        return 2;
    }
    const std::string& BoardFile = Args[0];
    const std::string Keys = Args.size() > 1 ? Args[1] : std::string();

    // Start-up as the window does it: a fresh record, the board loaded and started (first headings, a full
    // drawing whose only effect on the board is the arrival-spot step).
    TTurnLog Log;
    TSession Session(Log, nullptr, ProgramDir());
    try {
        if (!Session.BeginFile(BoardFile)) {
            Err << "kelvarn-replay: cannot open " << BoardFile << '\n';
            return 2;
        }
    } catch (const EConvertError& Error) {
        Err << Error.what() << '\n';
        return 1;
    }

    int KeysProcessed = 0;
    for (char Key : Keys) {
        Session.PlayTurn(CharacterKeyStep(Key));
        Session.DrawBoard(false);
        ++KeysProcessed;
        if (Session.Game().Finished)
            break; // the window would move on to the next lesson here
    }
    Out << Report(Session.Game(), Log, KeysProcessed);
    return 0;
}

} // namespace kelvarn
