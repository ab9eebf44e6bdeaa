// A secondary window that stays open beside the main window while the user plays.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QKeyEvent;

namespace kelvarn {

// Where a window of Size opens: beside the main window's frame Main within Screen, to its right where it
// fits, else to its left, below it or above it (in that order of preference); where it fits on no side, the
// place against one of Main's sides, within Screen, that covers the least of Board, the board's place on the
// screen.
QPoint PlaceBeside(QSize Size, const QRect& Main, const QRect& Board, const QRect& Screen);

// A modeless window (the legend) that opens beside the main window, not over the board, and whose keys play
// as on the board: they go to OnKey, all but Escape, which hides the window as its close command does.
class TBesideDialog : public QDialog {
    Q_OBJECT

public:
    using TKeyHandler = std::function<void(QKeyEvent*)>;

    explicit TBesideDialog(TKeyHandler OnKey, QWidget* Parent = nullptr);

    // Shows the window where PlaceBeside puts it, or brings it to the front where it is when it is already
    // open.
    void ShowBeside(const QRect& Main, const QRect& Board, const QRect& Screen);

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TKeyHandler OnKey;
};

} // namespace kelvarn
