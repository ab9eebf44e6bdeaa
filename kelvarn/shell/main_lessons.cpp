// The main window's lesson text beside the board: reading it, the eight labels and the scroll bar.
#include "board/data_folder.h"
#include "board/low16.h"
#include "shell/help_text.h"
#include "shell/main_form.h"
#include "shell/main_widgets.h"

#include <QLabel>
#include <QScrollBar>
#include <algorithm>
#include <limits>

namespace kelvarn {

void TQuelForm::ReadLessonText(const std::string& FileName) {
    // Without any lesson folder, one message names the folders searched, not only the file that is missing.
    if (!HasLessonFolder(DataDir))
        throw EInOutError(NoLessonFolderMessage(DataDir));
    ReadHelp(FileName);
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
