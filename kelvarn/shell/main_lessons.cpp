// The main window's lessons: Next, Prev, Reset, the Tutorial menu's jumps, and the lesson text beside the
// board.
#include "board/low16.h"
#include "shell/help_text.h"
#include "shell/main_form.h"
#include "shell/main_widgets.h"

#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace kelvarn {

std::string TQuelForm::TextFileName() const {
    return DataDir + "tutor/tuttxt." + std::to_string(Model.Game.Lesson);
}

void TQuelForm::StartLoadedLesson(const std::function<void()>& BeforeDrawing) {
    EraseLeftovers(); // a new lesson starts without what explosions at the edge left beside the board
    TutorialComplete = false;
    History.Clear();
    Rules.StartLoadedLesson([this, &BeforeDrawing] {
        // Its position is complete now; the drawing that follows changes only what is painted.
        History.Begin(Model);
        if (BeforeDrawing)
            BeforeDrawing();
    });
}

void TQuelForm::NextBtnClick() {
    LoadNextLesson(Model, DataDir); // a missing board file leaves Lesson and the loaded board as they were
    StartLoadedLesson([this] {
        if (Model.LessonLoaded)
            ReadHelp(TextFileName());
    });
}

void TQuelForm::PrevBtnClick() {
    // From lesson 0 this shows lesson 0 again.
    if (Model.Game.Lesson < 1)
        Model.Game.Lesson = 1;
    Model.Game.Lesson = Low16(Model.Game.Lesson - 2);
    NextBtnClick();
}

void TQuelForm::ResetBtnClick() {
    // The same lesson again from its board file; its text stays where it was scrolled.
    Model.Game.Lesson = Low16(Model.Game.Lesson - 1);
    LoadNextLesson(Model, DataDir);
    StartLoadedLesson();
}

void TQuelForm::JumpToLesson(std::int16_t Target) {
    Model.Game.Lesson = Low16(Target - 1);
    NextBtnClick();
}

void TQuelForm::ReadHelp(const std::string& FileName) {
    HelpLines.clear();
    HelpLines = ReadHelpText(FileName); // a file that cannot be opened ends the command here
    for (QLabel* Label : HelpLabels)
        Label->clear();
    HelpTop = 0;
    HlpBar->setValue(0);
    if (HelpLines.size() >= HelpRows) {
        // The scroll position is a 16-bit number: a text longer than that scrolls no further.
        const auto Last =
            std::min<qsizetype>(HelpLines.size() - HelpRows, std::numeric_limits<std::int16_t>::max());
        HlpBar->setEnabled(true);
        HlpBar->setMaximum(static_cast<int>(Last));
    } else {
        HlpBar->setEnabled(false);
    }
    ShowHelp();
}

void TQuelForm::ShowHelp() {
    const auto Last = std::min<qsizetype>(HelpRows - 1, HelpLines.size() - 1);
    for (qsizetype Row = 0; Row <= Last; ++Row) {
        const qsizetype Line = HelpTop + Row;
        QLabel* Label = HelpLabels[static_cast<std::size_t>(Row)];
        Label->setText(Line >= 0 && Line < HelpLines.size() ? HelpLines[Line] : QString());
        Client->FitToText(Label);
    }
}

void TQuelForm::HlpBarScroll(int ScrollPos) {
    HelpTop = Low16(ScrollPos);
    ShowHelp();
}

void TQuelForm::WheelHelp(int Delta) {
    // Three lines a notch, as many notches as the wheel turned; a part of a notch waits for the rest.
    WheelRest += Delta;
    const int Notches = WheelRest / 120;
    WheelRest -= 120 * Notches;
    if (Notches != 0 && HlpBar->isEnabled())
        HlpBar->setSliderPosition(HlpBar->sliderPosition() - 3 * Notches); // the bar's scroll event follows
}

} // namespace kelvarn
