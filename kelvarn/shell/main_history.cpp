// The main window's moves: undo and redo, Hint and Solve, the search for a way in the background, the status
// line of the lesson being played and the progress.
#include "shell/main_form.h"
#include "shell/main_widgets.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <chrono>
#include <utility>

namespace kelvarn {

namespace {

// What a hint's search may spend: a way for nearly every position of the lessons is found within a second.
TSolveLimits HintLimits() {
    TSolveLimits Limits;
    Limits.Time = std::chrono::seconds(1);
    return Limits;
}

// The search in the background after a move stops early: it must not keep a processor busy for long.
constexpr std::chrono::milliseconds CheckTime{50};
constexpr std::size_t CheckMemory = std::size_t{64} << 20;

} // namespace

void TQuelForm::UndoMItmClick() {
    if (Session.Undo())
        ShowPosition();
}

void TQuelForm::RedoMItmClick() {
    if (Session.Redo())
        ShowPosition();
}

void TQuelForm::HintMItmClick() {
    PlayHint();
}

void TQuelForm::SolveMItmClick() {
    if (Solving)
        return;
    Solving = true;
    SolveStop.Watch();
    SolveStep(); // the first move at once, the others on the timer
    if (Solving)
        SolveTimer.start();
}

THintOutcome TQuelForm::PlayHint() {
    TInputHold::TTurn Turn(Hold);
    const THintOutcome Outcome = Session.Hint(HintLimits());
    if (Outcome == hoMoved || Outcome == hoFinished)
        DrawBoard(false);
    return Outcome;
}

void TQuelForm::SolveStep() {
    if (QApplication::activeModalWidget() != nullptr)
        return; // an error box is open: Solve waits for it
    if (PlayHint() != hoMoved)
        StopSolving();
}

void TQuelForm::StopSolving() {
    Solving = false;
    SolveTimer.stop();
    SolveStop.StopWatching();
}

void TQuelForm::CheckForAWay(TSession::TPositionToCheck Position) {
    CheckStop.request_stop(); // the search for the position before is no longer needed
    CheckStop = std::stop_source();
    TSolveLimits Limits;
    Limits.Time = CheckTime;
    Limits.MemoryBytes = CheckMemory;
    Limits.Stop = CheckStop.get_token();
    Checks.start([this, Limits, Position = std::move(Position)] {
        if (Solve(Position.Game, Limits).Outcome != soNone)
            return;
        QMetaObject::invokeMethod(
            this, [this, Number = Position.Number] { NoWayFound(Number); }, Qt::QueuedConnection);
    });
}

void TQuelForm::ShowPosition() {
    // Nothing of the position that was replaced stays: no explosion picture waits for the timer and every
    // cell is painted again.
    Timer.stop();
    FormPaint();
}

void TQuelForm::ShowPlayState() {
    const QString Status = QString::fromStdString(StatusText(Session.Status()));
    if (StatusLbl->text() != Status) {
        StatusLbl->setText(Status);
        Board->setAccessibleDescription(Status); // what a screen reader tells of the board
    }
    UndoMItm->setEnabled(Session.CanUndo());
    RedoMItm->setEnabled(Session.CanRedo());
    const TProgress& Progress = Session.Progress();
    for (std::size_t Lesson = 0; Lesson < LessonMItms.size(); ++Lesson)
        LessonMItms[Lesson]->setChecked(Progress.Finished(static_cast<std::int16_t>(Lesson)));
    if (Progress != SavedProgress) {
        Settings.SaveProgress(Progress);
        SavedProgress = Progress;
    }
    if (std::optional<TSession::TPositionToCheck> Position = Session.TakePositionToCheck())
        CheckForAWay(std::move(*Position));
}

bool TQuelForm::IsHistoryKey(const QKeyEvent& Event) const {
    const QKeySequence Pressed(
        QKeyCombination(Event.modifiers() & ~Qt::KeypadModifier, static_cast<Qt::Key>(Event.key())));
    for (const QAction* Item : {UndoMItm, RedoMItm})
        if (Item->shortcuts().contains(Pressed))
            return true;
    return false;
}

} // namespace kelvarn
