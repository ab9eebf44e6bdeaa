// The tutorial session: lesson starts and the lesson sequence, key presses, undo and redo, hints, the status
// facts.
#include "session/session.h"

#include "board/board_file.h"
#include "board/low16.h"

#include <utility>

namespace kelvarn {

TSession::TSession(TTurnView& TurnView, TLessonView* LessonView, std::string Dir)
    : View(TurnView), Lessons(LessonView), DataDir(std::move(Dir)), Rules_(Model_, TurnView) {}

void TSession::Begin(std::int16_t Lesson) {
    ForgetFinish();
    Model_.Game.Lesson = Lesson;
    LoadBoard(LessonFile("tutor", Lesson), Model_.Game); // a missing file leaves the loaded half as it was
    StartLoadedLesson(Lesson, false);
}

bool TSession::BeginFile(const std::string& BoardFile) {
    ForgetFinish();
    if (!LoadBoard(BoardFile, Model_.Game))
        return false;
    StartLoadedLesson(std::nullopt, false);
    return true;
}

void TSession::BeginBoard(std::string_view BoardFile) {
    ForgetFinish();
    LoadBoardFromBytes(BoardFile, Model_.Game);
    StartLoadedLesson(std::nullopt, false);
}

void TSession::StartLoadedLesson(std::optional<std::int16_t> TextLesson, bool Restart) {
    if (Lessons != nullptr)
        Lessons->ClearAroundBoard();
    if (!Restart)
        Moves.Clear();
    PositionChanged(false);
    Rules_.StartLoadedLesson([this, TextLesson, Restart] {
        // The position is complete now; the drawing that follows changes only what is painted.
        if (Restart)
            Moves.Restart(Model_.Game);
        else
            Moves.Begin(Model_.Game);
        if (Lessons != nullptr && TextLesson)
            Lessons->ReadLessonText(LessonFile("tuttxt", *TextLesson));
    });
}

bool TSession::PlayTurn(std::optional<TStep> Step) {
    const TGameRec Before = Model_.Game;
    if (!Rules_.PlayTurn(Step))
        return false;
    // The drawing after the turn begins with it: the move list keeps the position the next turn finds.
    Model_.ArrivalSpotStep();
    Moves.RecordTurn(*Step, Before, Model_.Game);
    ForgetFinish();
    PositionChanged(true);
    return true;
}

bool TSession::NextIfFinished() {
    if (!Model_.Game.Finished)
        return false;
    const std::int16_t Lesson = Model_.Game.Lesson;
    const std::size_t Played = Moves.MovesPlayed();
    Finish = TLessonFinish{Lesson, Played, Progress_.Finish(Lesson, Played)};
    LoadAndStart(Lesson, true);
    // Past the last lesson no board file opens, and the solved lesson starts again.
    TutorialComplete = !Model_.LessonLoaded;
    return true;
}

bool TSession::PlayKey(std::optional<TStep> Step) {
    const bool Moved = PlayTurn(Step);
    return NextIfFinished() || Moved; // the next lesson starts before the board is drawn
}

void TSession::ForgetFinish() {
    Finish.reset();
    TutorialComplete = false;
}

void TSession::PositionChanged(bool ByAMove) {
    ++Position;
    CheckDue = ByAMove;
    Way = wnNone;
}

void TSession::Next() {
    ForgetFinish();
    LoadAndStart(Model_.Game.Lesson, true);
}

void TSession::Prev() {
    ForgetFinish();
    const std::int16_t Playing = Model_.Game.Lesson;
    // From lesson 0 this shows lesson 0 again.
    if (Model_.Game.Lesson < 1)
        Model_.Game.Lesson = 1;
    Model_.Game.Lesson = Low16(Model_.Game.Lesson - 2);
    LoadAndStart(Playing, true);
}

void TSession::Reset() {
    // The same lesson again from its board file; its text stays where it was scrolled.
    ForgetFinish();
    const std::int16_t Playing = Model_.Game.Lesson;
    Model_.Game.Lesson = Low16(Model_.Game.Lesson - 1);
    LoadAndStart(Playing, false);
}

void TSession::JumpTo(std::int16_t Lesson) {
    ForgetFinish();
    const std::int16_t Playing = Model_.Game.Lesson;
    Model_.Game.Lesson = Low16(Lesson - 1);
    LoadAndStart(Playing, true);
}

void TSession::LoadAndStart(std::int16_t Playing, bool WithText) {
    LoadNextLesson(Model_, DataDir); // a missing board file leaves Lesson and the loaded board as they were
    // The lesson being played starts again when no other board file was loaded: an undoable step.
    const bool Restart = !Model_.LessonLoaded || Model_.Game.Lesson == Playing;
    const bool ShowText = WithText && Model_.LessonLoaded;
    StartLoadedLesson(ShowText ? std::optional(Model_.Game.Lesson) : std::nullopt, Restart);
}

bool TSession::Undo() {
    if (!Moves.Undo(Model_))
        return false;
    // A finished lesson moved on at once, so its last position is never shown: undo goes one move further.
    if (Model_.Game.Finished)
        Moves.Undo(Model_);
    ShowPosition();
    return true;
}

bool TSession::Redo() {
    if (!Moves.Redo(Model_))
        return false;
    ShowPosition();
    // The move redone finished the lesson, as it did when it was played.
    NextIfFinished();
    return true;
}

void TSession::ShowPosition() {
    Model_.LaterCells.ClearAll();
    ForgetFinish();
    PositionChanged(true);
    if (Model_.Game.Dead)
        View.ShowDeathLabels();
    else
        View.HideDeathLabels();
    View.SetDeadText(Model_.Game.KilledBy);
}

THintOutcome TSession::Hint(const TSolveLimits& Limits) {
    if (Way == wnNoWay)
        return hoNoWay;
    if (Plan.empty() || !PlanFrom || !(*PlanFrom == Model_.Game)) {
        TSolveResult Found = Solve(Model_.Game, Limits);
        if (Found.Outcome != soFound || Found.Steps.empty()) {
            Way = Found.Outcome == soNone ? wnNoWay : wnNotFound;
            return Way == wnNoWay ? hoNoWay : hoNotFound;
        }
        Plan = std::move(Found.Steps);
    }
    const TStep Step = Plan.front();
    Plan.erase(Plan.begin());
    PlayTurn(Step);
    if (NextIfFinished()) {
        Plan.clear();
        return hoFinished;
    }
    PlanFrom = Model_.Game;
    return hoMoved;
}

std::optional<TSession::TPositionToCheck> TSession::TakePositionToCheck() {
    if (!CheckDue)
        return std::nullopt;
    CheckDue = false;
    return TPositionToCheck{Position, Model_.Game};
}

void TSession::NoWayFound(std::uint64_t Number) {
    if (Number == Position)
        Way = wnNoWay;
}

TStatusFacts TSession::Status() const {
    const TGameRec& Game = Model_.Game;
    // What the lesson asks for is known from its start; without one (a lesson that did not start), from now.
    const TGameRec& Start = Moves.StartRecord() != nullptr ? *Moves.StartRecord() : Game;
    TStatusFacts Facts;
    Facts.Lesson = Game.Lesson;
    Facts.Finish = Finish;
    Facts.TutorialComplete = TutorialComplete;
    Facts.MovesPlayed = Moves.MovesPlayed();
    Facts.Way = Way;
    Facts.MoneyCollected = Game.MoneyCollected;
    Facts.MoneyTotal = Game.MoneyTotal;
    Facts.MonstersLeft = Game.MonstersLeft;
    if (Start.BabiesToCage > 0)
        Facts.BabiesToCage = Game.BabiesToCage;
    if (Start.TimeLeft != -1)
        Facts.MovesLeft = Game.TimeLeft;
    return Facts;
}

std::string TSession::LessonFile(const char* Name, std::int16_t Lesson) const {
    return DataDir + "tutor/" + Name + "." + std::to_string(Lesson);
}

} // namespace kelvarn
