// The end after the first paint under KELVARN_EXIT_AFTER_FIRST_PAINT=1, as kelvarn's main does: the start-up
// peers and the install form use it.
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
