// The smallest Qt 6 window program, kelvarn's peer in the start-up benchmark: one widget that fills itself.
//
// With KELVARN_EXIT_AFTER_FIRST_PAINT=1 it ends right after its first paint, as kelvarn does, so that the
// whole run of either program is the time from its start to its first painted window.
#include "shell/exit_after_first_paint.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

namespace {

class TPlainWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* Event) override {
        QPainter Painter(this);
        Painter.fillRect(Event->rect(), QColor(0, 128, 0));
    }
};

} // namespace

int main(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    TPlainWindow Window;
    Window.resize(640, 424); // the size of kelvarn's main window
    kelvarn::ExitAfterFirstPaintOf(Window);
    Window.show();
    return QApplication::exec();
}
