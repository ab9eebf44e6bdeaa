// A secondary window beside the main window: where it opens, and its keys.
#include "shell/beside_dialog.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace kelvarn {

namespace {
// R moved as little as possible to lie within Screen (its top-left corner kept in when it is larger).
QRect Within(QRect R, const QRect& Screen) {
    R.moveLeft(std::max(Screen.left(), std::min(R.left(), Screen.right() + 1 - R.width())));
    R.moveTop(std::max(Screen.top(), std::min(R.top(), Screen.bottom() + 1 - R.height())));
    return R;
}

int Area(const QRect& R) {
    return R.isEmpty() ? 0 : R.width() * R.height();
}
} // namespace

QPoint PlaceBeside(QSize Size, const QRect& Main, const QRect& Board, const QRect& Screen) {
    const std::array<QPoint, 4> Sides = {
        QPoint(Main.right() + 1, Main.top()),
        QPoint(Main.left() - Size.width(), Main.top()),
        QPoint(Main.left(), Main.bottom() + 1),
        QPoint(Main.left(), Main.top() - Size.height()),
    };
    for (const QPoint& Side : Sides)
        if (Screen.contains(QRect(Side, Size)))
            return Side;
    QRect Best;
    for (const QPoint& Side : Sides) {
        const QRect Placed = Within(QRect(Side, Size), Screen);
        if (Best.isNull() || Area(Placed.intersected(Board)) < Area(Best.intersected(Board)))
            Best = Placed;
    }
    return Best.topLeft();
}

TBesideDialog::TBesideDialog(TKeyHandler Key, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      OnKey(std::move(Key)) {
    setAttribute(Qt::WA_QuitOnClose, false); // closing the main window alone ends the program
}

void TBesideDialog::ShowBeside(const QRect& Main, const QRect& Board, const QRect& Screen) {
    if (!isVisible()) {
        move(PlaceBeside(frameGeometry().size(), Main, Board, Screen));
        show();
    }
    raise();
    activateWindow();
}

void TBesideDialog::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        QDialog::keyPressEvent(Event);
    } else if (OnKey) {
        OnKey(Event);
    }
}

} // namespace kelvarn
