// The legend window LegendDlg: a picture and a name for every kind of cell a board can hold.
#pragma once

#include "shell/beside_dialog.h"

namespace kelvarn {

// Modeless: it opens beside the main window and stays open while the user plays, the keys pressed in it
// going to Keys as the board's do. Built at its first use and kept until the main window goes; showing and
// hiding never re-create it.
class TLegendDlg : public TBesideDialog {
    Q_OBJECT

public:
    explicit TLegendDlg(TKeyHandler Keys = {}, QWidget* Parent = nullptr);

    void CloseBtnClick() { hide(); }

protected:
    // A change of the desktop's theme colours the legend anew.
    bool event(QEvent* Event) override;

private:
    void TakeThemeColours();
};

} // namespace kelvarn
