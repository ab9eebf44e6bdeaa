// The end after the first paint that the start-up benchmark times: kelvarn's, its two peers' and the install
// form's.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace kelvarn {

// With KELVARN_EXIT_AFTER_FIRST_PAINT=1 in the environment, the program ends with status 0 right after the
// first paint of Painted has been handled, without tearing anything down, so that a whole run times its
// start-up to the first painted window. Without it nothing changes.
inline void ExitAfterFirstPaintOf(QWidget& Painted) {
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
    if (qEnvironmentVariableIntValue("KELVARN_EXIT_AFTER_FIRST_PAINT") != 1)
        return;
    static TExitAfterFirstPaint Exit;
    Painted.installEventFilter(&Exit);
}

} // namespace kelvarn
