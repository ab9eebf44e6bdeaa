// The legend window LegendDlg: a picture and a name for every kind of cell a board can hold.
#pragma once

#include <QDialog>

namespace kelvarn {

// Modeless: it stays open beside the main window while the user plays. Created when first asked for and kept
// until the program ends; showing and hiding never re-create it.
class TLegendDlg : public QDialog {
    Q_OBJECT

public:
    explicit TLegendDlg(QWidget* Parent = nullptr);

    // Shows the legend in the middle of the screen, or brings it to the front when it is already open.
    void ShowLegend();
    void CloseBtnClick() { hide(); }
};

} // namespace kelvarn
