// Fuzz target: a lesson board file and a key sequence, both from the input, played through the tutorial
// session.
//
// The input is the board file, a NUL byte, then the keys: everything after the last NUL is keys (an input
// without one is a board with no keys). Keys are handled as the main window handles them:
//   a character       the character key handler (moves for the keys of the key table, nothing else);
//   a byte >= 0x80    the key-down handler with virtual key (byte - 0x80): 0xA5..0xA8 are the arrows;
//   'R', 'N', 'B'     Reset, Next and Prev: no lesson file exists, so each starts the board loaded last
//                     again;
//   'U', 'Y'          undo and redo;
//   'T'               the explosion timer fires, when it is running;
//   'P'               switches whether the timer may fire while an explosion lets waiting events run;
//   'S'               the next sound request throws an error out of the turn, which abandons the rest of
//                     that key's handling as the application's error box does (the window itself holds its
//                     sound errors back to the end of the command; the rules must survive a view that does
//                     not).
// After every key the record must be sound: the border cells stay ckOutside, every cell holds a known kind,
// every creature entry sits on a playfield cell with a step of at most one cell, and a live player is shown
// on the player's cell. A move undone comes back exactly when it is redone.
#include "board/board_file.h"
#include "board/game_record.h"
#include "rules/game_rules.h"
#include "rules/key_table.h"
#include "rules/turn_view.h"
#include "session/session.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace kelvarn;

// The checks run after every key; they are left out of the coverage the fuzzer steers by, which keeps them
// fast and keeps the fuzzer's attention on the rules.
#define FUZZ_CHECK __attribute__((no_sanitize("coverage")))

namespace {

[[noreturn]] void Fail(const char* What, int X = -1, int Y = -1) {
    std::fprintf(stderr, "fuzz_lesson_play: %s (at %d, %d)\n", What, X, Y);
    std::abort();
}

FUZZ_CHECK void Require(bool Condition, const char* What, int X = -1, int Y = -1) {
    if (!Condition)
        Fail(What, X, Y);
}

FUZZ_CHECK bool KnownKind(TCellKind Kind) {
    return static_cast<int>(Kind) < CellKindCount;
}

// The window's side of a turn, with checks on what the rules ask of it. The timer and the waiting events
// are simulated; nothing is painted.
class TFuzzView : public TTurnView {
public:
    void HideDeathLabels() override { DeathLabelsShown = false; }
    void SetDeadText(const std::string& Text) override {
        Require(Text.size() <= 255, "a killed-by text longer than 255 characters");
    }
    void DrawCell(int X, int Y, TCellKind Kind) override {
        Require(InsidePlayfield(X, Y), "a cell painted outside the playfield", X, Y);
        Require(KnownKind(Kind), "a cell painted with an unknown kind", X, Y);
    }
    void ShowExplosion(int X, int Y) override {
        Require(InsidePlayfield(X, Y), "an explosion centred outside the playfield", X, Y);
    }
    void UpdateLabels() override {}
    void ShowDeathLabels() override { DeathLabelsShown = true; }
    void SetSound(const std::string& Name, bool) override {
        Require(!Name.empty(), "an empty sound name");
        FailIfAsked();
    }
    void PlaySound() override { FailIfAsked(); }
    void ProcessPendingEvents() override {
        if (TimerFiresDuringExplosions)
            FireTimer();
    }
    void EnableTimer() override { TimerRunning = true; }

    // The timer's event: it switches itself off and releases the cells held back.
    void FireTimer() {
        if (!TimerRunning || !Session)
            return;
        TimerRunning = false;
        Session->TimerTimer();
    }

    TSession* Session = nullptr;
    bool TimerRunning = true; // the window starts its timer when it is created
    bool TimerFiresDuringExplosions = false;
    bool DeathLabelsShown = false;
    bool FailNextSound = false;

private:
    // A sound file that cannot be played raises an error in the window's sound output.
    void FailIfAsked() {
        if (!FailNextSound)
            return;
        FailNextSound = false;
        throw std::runtime_error("Cannot open file sound");
    }
};

FUZZ_CHECK void CheckGrid(const TBoardGrid& Grid, const char* Border, const char* Unknown) {
    for (int X = 0; X < GridColumns; ++X)
        for (int Y = 0; Y < GridRows; ++Y) {
            const TCellKind Kind = Grid[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)];
            Require(KnownKind(Kind), Unknown, X, Y);
            if (!InsidePlayfield(X, Y))
                Require(Kind == ckOutside, Border, X, Y);
        }
}

FUZZ_CHECK void CheckMonsters(const TMonsterStk& List, const char* OffBoard) {
    Require(List.Count >= 0 && List.Count <= TMonsterStk::Capacity, "a creature count outside the list");
    for (int I = 0; I < List.Count; ++I) {
        const TMonsterRec& Rec = List.Items[static_cast<std::size_t>(I)];
        Require(InsidePlayfield(Rec.X, Rec.Y), OffBoard, Rec.X, Rec.Y);
        Require(Rec.Index == I, "a creature entry whose index is not its position", Rec.X, Rec.Y);
        Require(Rec.DX >= -1 && Rec.DX <= 1 && Rec.DY >= -1 && Rec.DY <= 1,
                "a creature step longer than one cell", Rec.X, Rec.Y);
        Require(KnownKind(Rec.Under), "a creature over an unknown kind", Rec.X, Rec.Y);
    }
}

FUZZ_CHECK void CheckCreatureCounts(const TMonsterStk& List, const TGameRules& Rules) {
    std::array<std::array<int, GridRows>, GridColumns> Counts{};
    for (int I = 0; I < List.Count; ++I) {
        const TMonsterRec& Rec = List.Items[static_cast<std::size_t>(I)];
        if (Rec.X >= 0 && Rec.X < GridColumns && Rec.Y >= 0 && Rec.Y < GridRows) // others: CheckMonsters
            ++Counts[static_cast<std::size_t>(Rec.X)][static_cast<std::size_t>(Rec.Y)];
    }
    for (int X = 0; X < GridColumns; ++X)
        for (int Y = 0; Y < GridRows; ++Y)
            Require(Rules.CreaturesAt(X, Y) ==
                        Counts[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)],
                    "the rules count other creatures on a cell than the list holds", X, Y);
}

// The loaded half, after each load.
FUZZ_CHECK void CheckLoaded(const TGameRec& Game) {
    CheckGrid(Game.LoadedBoard, "a border cell of the loaded board changed", "an unknown kind loaded");
    CheckMonsters(Game.LoadedMonsters, "a loaded creature entry off the playfield");
}

// The playing half, after each key.
FUZZ_CHECK void CheckRecord(const TBoardModel& Model) {
    const TGameRec& Game = Model.Game;
    CheckGrid(Game.Board, "a border cell of the board changed", "an unknown kind on the board");
    CheckMonsters(Game.Monsters, "a creature entry off the playfield");
    Require(Game.KilledBy.size() <= 255, "a killed-by text longer than 255 characters");
    // (0, 0) stands for "none": no arrival spot, or a board without a player.
    Require((Game.ArrivalX == 0 && Game.ArrivalY == 0) || InsidePlayfield(Game.ArrivalX, Game.ArrivalY),
            "an arrival spot off the playfield", Game.ArrivalX, Game.ArrivalY);
    Require((Game.PlayerX == 0 && Game.PlayerY == 0) || InsidePlayfield(Game.PlayerX, Game.PlayerY),
            "the player off the playfield", Game.PlayerX, Game.PlayerY);
}

// One lesson being played: the board file it starts from, the view and the session.
class TLessonPlay {
public:
    explicit TLessonPlay(std::string_view BoardFile) : Board(BoardFile) { View.Session = &Session; }

    // Loads the board file and starts the lesson. A bad number in the file stops the load where it stood and
    // is shown; the lesson then starts from what was loaded, as Reset starts it.
    void Start() {
        try {
            Session.BeginBoard(Board);
        } catch (const EConvertError& Error) {
            Require(Error.what()[0] != '\0', "a conversion error without a message");
            Session.Reset();
        }
        Started();
    }

    void Key(unsigned char Byte) {
        try {
            HandleKey(Byte);
        } catch (const std::runtime_error&) {
            // Shown in the error box; the rest of the handler does not run, so the labels may lag behind
            // until the next key handler or lesson start has run to its end.
            LabelsInStep = false;
        }
        if (LabelsInStep) {
            Require(Game().Dead == View.DeathLabelsShown,
                    "the death labels do not show whether the player is dead");
        } else {
            TurnsComplete = false;
        }
        Check();
    }

    void Check() const {
        CheckRecord(Session.Model());
        // A live player is shown where the record says. A turn abandoned halfway may leave them apart until
        // the next lesson start or undo.
        if (TurnsComplete && !Game().Dead && InsidePlayfield(Game().PlayerX, Game().PlayerY))
            Require(Game().At(Game().PlayerX, Game().PlayerY) == ckPlayer,
                    "the live player's cell shows something else", Game().PlayerX, Game().PlayerY);
    }

private:
    const TGameRec& Game() const { return Session.Game(); }

    // A whole position is on the board: a lesson start, or a position of the move list.
    void Started() {
        CheckLoaded(Game());
        LabelsInStep = true;
        TurnsComplete = true;
    }

    void HandleKey(unsigned char Byte) {
        switch (Byte) {
        case 'R':
            Session.Reset();
            Started();
            break;
        case 'N':
            Session.Next();
            Started();
            break;
        case 'B':
            Session.Prev();
            Started();
            break;
        case 'U':
            Undo();
            break;
        case 'Y':
            if (Session.Redo())
                Started();
            break;
        case 'T':
            View.FireTimer();
            break;
        case 'P':
            View.TimerFiresDuringExplosions = !View.TimerFiresDuringExplosions;
            break;
        case 'S':
            View.FailNextSound = true;
            break;
        default:
            if (Byte >= 0x80)
                KeyDown(Byte - 0x80);
            else
                KeyPress(static_cast<char>(Byte));
            break;
        }
    }

    // While the board holds the position the moves played gave (no turn abandoned since), a move undone comes
    // back exactly when it is redone. (An undo at the start of a restarted lesson brings back the list before
    // the restart, whose own redo is another move.)
    void Undo() {
        const TGameRec Before = Game();
        const bool UndoesAMove = Session.MovesPlayed() > 0;
        if (!Session.Undo())
            return;
        if (TurnsComplete && UndoesAMove) {
            Require(Session.Redo(), "a move undone cannot be redone");
            Require(Game() == Before, "redoing an undone move gives another position");
            Session.Undo();
        }
        Started();
    }

    // One turn. When it has run to its end, the rules' count of creatures per cell agrees with the list.
    bool Turn(std::optional<kelvarn::TStep> Step) {
        const bool Moved = Session.PlayTurn(Step);
        if (Moved)
            CheckCreatureCounts(Game().Monsters, Session.Rules());
        return Moved;
    }

    // A finished lesson starts the next one: this one again, as no lesson file exists.
    void KeyPress(char Ch) {
        Turn(kelvarn::CharacterKeyStep(Ch));
        Session.NextIfFinished();
        Session.DrawBoard(false);
        LabelsInStep = true;
    }

    void KeyDown(int VirtualKey) {
        bool Handled = Turn(kelvarn::ArrowKeyStep(VirtualKey));
        Handled = Session.NextIfFinished() || Handled;
        if (Handled)
            Session.DrawBoard(false);
        LabelsInStep = true;
    }

    std::string Board;
    TFuzzView View;
    // A folder that cannot exist: every lesson file is missing, so Next, Prev and Reset start the board
    // loaded last again.
    TSession Session{View, nullptr, "/dev/null/"};
    bool LabelsInStep = true;
    bool TurnsComplete = true; // no turn was abandoned since the last whole position was put on the board
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    const std::size_t Split = Input.rfind('\0');
    const std::string_view BoardFile = Split == std::string_view::npos ? Input : Input.substr(0, Split);
    const std::string_view Keys =
        Split == std::string_view::npos ? std::string_view() : Input.substr(Split + 1);

    TLessonPlay Play(BoardFile);
    Play.Start();
    Play.Check();
    for (const char Ch : Keys)
        Play.Key(static_cast<unsigned char>(Ch));
    return 0;
}
