// The smallest Qt 6 window program, kelvarn's peer in the start-up benchmark: one widget that fills itself.
//
// With KELVARN_EXIT_AFTER_FIRST_PAINT=1 it ends right after its first paint, as kelvarn does, so that the
// whole run of either program is the time from its start to its first painted window.
#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

class TPlainWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent* Event) override {
        QPainter Painter(this);
        Painter.fillRect(Event->rect(), QColor(0, 128, 0));
    }
};

// The same as kelvarn's: ends the program once its first paint has been handled.
class TExitAfterFirstPaint : public QObject {
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::Paint) // the timer runs once the paint has been handled
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        return false;
    }
};

} // namespace

int main(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    TPlainWindow Window;
    Window.resize(640, 424); // the size of kelvarn's main window
    TExitAfterFirstPaint FirstPaint;
    if (qEnvironmentVariableIntValue("KELVARN_EXIT_AFTER_FIRST_PAINT") == 1)
        Window.installEventFilter(&FirstPaint);
    Window.show();
    return QApplication::exec();
}
