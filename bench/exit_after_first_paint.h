// The start-up peers' end after their first paint, as kelvarn's main does under
// KELVARN_EXIT_AFTER_FIRST_PAINT=1.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

// Ends the program once its first paint has been handled.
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
