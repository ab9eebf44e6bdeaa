// Kelvarn, the Quellor tutorial: the program start.
#include "board/data_folder.h"
#include "shell/kelvarn_app.h"
#include "shell/main_form.h"

#include <QThreadPool>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

using namespace kelvarn;

// With KELVARN_EXIT_AFTER_FIRST_PAINT=1 the program ends right after its first painted board, so that a whole
// run times the start-up (the benchmarks and the installer's tests do so).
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

int main(int Argc, char** Argv) {
    // On a high-density screen the whole window scales by a whole factor, so the pixel art stays sharp.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    TKelvarnApp App(Argc, Argv);
    // Qt paints some pictures on its shared worker threads; kept waiting for work instead of expiring after
    // 30 s, they wake nobody once the window is idle.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);

    // The main window, with the lessons beside it or installed; it builds the About box and the legend when
    // first asked for.
    TQuelForm QuelForm(DataFolder());
    QApplication::setWindowIcon(QuelForm.windowIcon()); // the dialogs share the window's icon, built once
    TExitAfterFirstPaint FirstPaint;
    if (qEnvironmentVariableIntValue("KELVARN_EXIT_AFTER_FIRST_PAINT") == 1)
        QuelForm.findChild<QWidget*>(QStringLiteral("ClientArea"))->installEventFilter(&FirstPaint);
    QuelForm.show();
    return TKelvarnApp::exec();
}
