// The main window's moves: undo and redo, the status line of the lesson being played and the progress.
#include "shell/main_form.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>

namespace kelvarn {

void TQuelForm::UndoMItmClick() {
    if (Session.Undo())
        ShowPosition();
}

void TQuelForm::RedoMItmClick() {
    if (Session.Redo())
        ShowPosition();
}

void TQuelForm::ShowPosition() {
    // Nothing of the position that was replaced stays: no explosion picture waits for the timer and every
    // cell is painted again.
    Timer.stop();
    FormPaint();
}

void TQuelForm::ShowPlayState() {
    const QString Status = QString::fromStdString(StatusText(Session.Status()));
    if (StatusLbl->text() != Status)
        StatusLbl->setText(Status);
    UndoMItm->setEnabled(Session.CanUndo());
    RedoMItm->setEnabled(Session.CanRedo());
    const TProgress& Progress = Session.Progress();
    for (std::size_t Lesson = 0; Lesson < LessonMItms.size(); ++Lesson)
        LessonMItms[Lesson]->setChecked(Progress.Finished(static_cast<std::int16_t>(Lesson)));
    if (Progress != SavedProgress) {
        Settings.SaveProgress(Progress);
        SavedProgress = Progress;
    }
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
