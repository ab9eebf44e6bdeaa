// The tutorial session: the lesson being played, the key -> turn -> next lesson sequence, the moves behind
// undo and redo, the facts of the status line and the progress.
#pragma once

#include "board/game_record.h"
#include "rules/game_rules.h"
#include "rules/key_table.h"
#include "rules/turn_view.h"
#include "session/lesson_view.h"
#include "session/move_list.h"
#include "session/progress.h"
#include "session/solver.h"
#include "session/status.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarn {

// One home for everything between the rules and a front end, free of any window: the window, the replay tool,
// the tests, the benchmarks and the fuzz target all play through it. The session owns the board model and
// the rules; the front end paints and sounds what the rules ask of View, shows the lesson texts Lessons asks
// for, and asks the session for everything else.
//
// Every command may throw what the rules, the board loader and the views throw (a bad number in a board file,
// a lesson text that cannot be opened): the rest of the command does not run, as for any window command.
class TSession {
public:
    // DataDir, ending in '/', holds the lessons' tutor/ folder. Lessons may be null: no lesson text is shown.
    TSession(TTurnView& View, TLessonView* Lessons, std::string DataDir);
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    // The start of the tutorial: lesson Lesson's board file is loaded and started, and its text read. A board
    // file that cannot be opened leaves the loaded half as it was (all outside cells in a fresh session); the
    // lesson starts from it and its text is read all the same.
    void Begin(std::int16_t Lesson);
    // Loads BoardFile, a board file of any name, and starts it, without a text. False, and nothing started,
    // when the file cannot be opened.
    bool BeginFile(const std::string& BoardFile);
    // The same from the bytes of a board file.
    void BeginBoard(std::string_view BoardFile);

    // One key's turn: the player takes Step unless dead or the key makes no move (no Step), then the move
    // goes into the move list. Nothing is drawn and no other lesson starts. True when the player took the
    // step.
    bool PlayTurn(std::optional<TStep> Step);
    // When the lesson is finished, the next one starts (after the last one, the finished lesson starts again
    // and the tutorial is complete). True when a lesson started.
    bool NextIfFinished();
    // A key press as the window plays it: PlayTurn, then NextIfFinished. True when the key moved the player
    // or finished the lesson: the caller then draws the changed cells.
    bool PlayKey(std::optional<TStep> Step);
    // The board's cells, all of them (Full) or those changed, then the labels and the pending sound.
    void DrawBoard(bool Full) { Rules_.DrawBoard(Full); }
    // The explosion timer's tick: the cells held back by explosions become due for painting.
    void TimerTimer() { Rules_.TimerTimer(); }

    // Next >>: the lesson after this one, with its text. Past the last lesson, or onto a missing one, the
    // lesson loaded last starts again and its text stays.
    void Next();
    // << Prev: the lesson before this one (lesson 0 again from lesson 0), as Next does it.
    void Prev();
    // Reset: this lesson again from its board file; its text stays.
    void Reset();
    // A lesson of the Tutorial menu, as Next does it.
    void JumpTo(std::int16_t Lesson);
    // A start of the lesson being played (Reset, Prev on lesson 0, Next past the last lesson or onto a
    // missing one) is a step of the move list: undo right after it brings back the position before, with its
    // moves and the moves it could redo. A start of another lesson begins a new move list.

    // Undo and redo of moves, back to the lesson's start and past its restarts. Another position is then on
    // the board, with its labels: the caller paints the board whole. A redone move that finishes the lesson
    // starts the next one, as the move did. False, and nothing changed, when there is no such move.
    bool Undo();
    bool Redo();
    bool CanUndo() const { return Moves.CanUndo(); }
    bool CanRedo() const { return Moves.CanRedo(); }
    // The moves played since the lesson started or last started again.
    std::size_t MovesPlayed() const { return Moves.MovesPlayed(); }

    // Hint: the next move of a way that finishes the lesson from the position on the board, made as a key
    // press makes it (an ordinary move, undoable; a move that finishes the lesson starts the next one). The
    // way is searched with Limits and kept: while the board holds the position its last move made, the next
    // hint plays on from it without a search, so that Solve, a hint after another, costs one search. When
    // no way exists, or none was found within the limits, nothing moves and the status line says so; where
    // no way is known to exist, a hint does nothing more.
    THintOutcome Hint(const TSolveLimits& Limits);

    // A position that a move, an undo or a redo made and that no search has looked at yet, for a front end
    // that looks for lost positions in the background; each is handed out once. NoWayFound(Number) then says
    // that a search proved that no way finishes the lesson from it; the status line says so while the
    // position is on the board.
    struct TPositionToCheck {
        std::uint64_t Number = 0;
        TGameRec Game;
    };
    std::optional<TPositionToCheck> TakePositionToCheck();
    void NoWayFound(std::uint64_t Number);

    TStatusFacts Status() const;

    // The lessons finished and the fewest moves each took. A front end that keeps them from one run to the
    // next gives them back at the start.
    const TProgress& Progress() const { return Progress_; }
    void SetProgress(const TProgress& Remembered) { Progress_ = Remembered; }

    const TBoardModel& Model() const { return Model_; }
    const TGameRec& Game() const { return Model_.Game; }
    const TGameRules& Rules() const { return Rules_; }

private:
    // Loads the board file after Lesson's and starts it, or the board loaded last when it cannot be opened.
    // Playing is the lesson that was being played; WithText shows the text of a lesson that was loaded.
    void LoadAndStart(std::int16_t Playing, bool WithText);
    // Starts the lesson loaded last, with the text of TextLesson when given: a restart of the lesson being
    // played (Restart) or a new move list.
    void StartLoadedLesson(std::optional<std::int16_t> TextLesson, bool Restart);
    // A move or a command: the finish of the last lesson is no longer news.
    void ForgetFinish();
    // Another position is on the board; ByAMove when a move, an undo or a redo put it there.
    void PositionChanged(bool ByAMove);
    // Undo and redo have put another position on the board: nothing of the one before waits for the timer,
    // and the labels say whether this one's player is dead.
    void ShowPosition();
    std::string LessonFile(const char* Name, std::int16_t Lesson) const;

    TTurnView& View;
    TLessonView* Lessons;
    std::string DataDir;
    TBoardModel Model_;
    TGameRules Rules_;
    TMoveList Moves;
    TProgress Progress_;
    std::optional<TLessonFinish> Finish; // the lesson the last move finished; the next move forgets it
    bool TutorialComplete = false;       // that lesson was the last one
    std::uint64_t Position = 0;          // counts the positions put on the board
    bool CheckDue = false;               // a move, an undo or a redo put the position there
    TWayNote Way = wnNone;               // what a search found of the position on the board
    std::vector<TStep> Plan; // the rest of the way the last hint found, from the position PlanFrom
    std::optional<TGameRec> PlanFrom;
};

} // namespace kelvarn
