// The main window's moves: the history behind undo and redo, and the status line of the lesson being played.
#include "shell/main_form.h"
#include "shell/main_widgets.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>

namespace kelvarn {

bool TQuelForm::PlayMove(std::optional<TStep> Step) {
    const TGameRec Before = Model.Game;
    if (!Rules.PlayTurn(Step))
        return false;
    History.Record(*Step, Before, Model.Game);
    TutorialComplete = false;
    return true;
}

void TQuelForm::LessonSolved() {
    NextBtnClick();
    // Past the last lesson no board file opens, and the solved lesson starts again.
    TutorialComplete = !Model.LessonLoaded;
}

void TQuelForm::UndoMItmClick() {
    if (History.Undo(Model))
        ShowPosition();
}

void TQuelForm::RedoMItmClick() {
    if (History.Redo(Model))
        ShowPosition();
}

void TQuelForm::ShowPosition() {
    // Nothing of the position that was replaced stays: no explosion picture waits for the timer, every cell
    // is painted again, and the labels tell whether the player of this position is dead.
    Timer.stop();
    Model.LaterCells.ClearAll();
    TutorialComplete = false;
    if (Model.Game.Dead)
        ShowDeathLabels();
    else
        HideDeathLabels();
    SetDeadText(Model.Game.KilledBy);
    FormPaint();
}

QString TQuelForm::PlayStatus() const {
    if (TutorialComplete)
        return QStringLiteral("Tutorial complete!");
    const TGameRec& Game = Model.Game;
    // What the lesson asks for is known from its start; without one (a lesson that did not start), from now.
    const TGameRec& Start = History.StartRecord() != nullptr ? *History.StartRecord() : Game;
    QStringList Lines;
    Lines.append(QStringLiteral("Money: %1 of %2").arg(Game.MoneyCollected).arg(Game.MoneyTotal));
    Lines.append(QStringLiteral("Monsters left: %1").arg(Game.MonstersLeft));
    if (Start.BabiesToCage > 0)
        Lines.append(QStringLiteral("Babies to cage: %1").arg(Game.BabiesToCage));
    if (Start.TimeLeft != -1)
        Lines.append(QStringLiteral("Moves left: %1").arg(Game.TimeLeft));
    return Lines.join(QLatin1Char('\n'));
}

void TQuelForm::ShowPlayState() {
    const QString Status = PlayStatus();
    if (StatusLbl->text() != Status) {
        StatusLbl->setText(Status);
        Board->setAccessibleDescription(Status); // what a screen reader tells of the board
    }
    UndoMItm->setEnabled(History.CanUndo());
    RedoMItm->setEnabled(History.CanRedo());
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
