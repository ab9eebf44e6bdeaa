// Holding user input back during a turn, and the input that stops Solve.
#include "shell/input_hold.h"

#include <QApplication>
#include <QEvent>
#include <utility>

namespace kelvarn {

// Keeps user input out of a running turn by queueing it, and separately swallows the press that
// ends a watch. Both classes work as event filters on the application object. ProcessPendingEvents
// installs the first filter for the length of one processEvents call; the filter stores clones in
// Held, and Release posts them again once the depth counted by TTurn is back at zero. Watch and
// StopWatching put the second filter in and take it out.
TInputHold::TTurn::TTurn(TInputHold& Owner) : Hold(Owner) {
    ++Hold.TurnDepth;
}

TInputHold::TTurn::~TTurn() {
    // Turns may nest: with two open, the inner one takes the depth from 2 to 1 and releases
    // nothing, the outer one from 1 to 0.
    if (--Hold.TurnDepth == 0)
        Hold.Release();
}

void TInputHold::ProcessPendingEvents() {
    QCoreApplication* App = QCoreApplication::instance();
    App->installEventFilter(this);
    QCoreApplication::processEvents();
    App->removeEventFilter(this);
    // Outside a turn no TTurn destructor would hand out what was just held.
    if (TurnDepth == 0)
        Release();
}

bool TInputHold::IsUserInput(const QEvent& Event) {
    switch (Event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

bool TInputHold::eventFilter(QObject* Watched, QEvent* Event) {
    // A modal box opened in the meantime (an error message) must take its own input.
    if (!IsUserInput(*Event) || QApplication::activeModalWidget() != nullptr)
        return false;
    // Qt keeps ownership of the event being delivered, so a clone is stored. The QPointer turns
    // null if the receiver is destroyed before Release.
    Held.push_back({QPointer<QObject>(Watched), std::unique_ptr<QEvent>(Event->clone())});
    return true;
}

void TInputHold::Release() {
    std::vector<THeldEvent> Events;
    Events.swap(Held);
    // postEvent takes ownership, hence release(); an event whose receiver has gone is freed with
    // Events.
    for (THeldEvent& Item : Events)
        if (Item.Receiver)
            QCoreApplication::postEvent(Item.Receiver, Item.Event.release());
}

TInputStop::TInputStop(std::function<void()> OnStop) : Stopped(std::move(OnStop)) {}

void TInputStop::Watch() {
    if (!Watching)
        QCoreApplication::instance()->installEventFilter(this);
    Watching = true;
}

void TInputStop::StopWatching() {
    if (Watching)
        QCoreApplication::instance()->removeEventFilter(this);
    Watching = false;
}

bool TInputStop::eventFilter(QObject*, QEvent* Event) {
    if (QApplication::activeModalWidget() != nullptr)
        return false;
    switch (Event->type()) {
    case QEvent::ShortcutOverride:
        Event->accept(); // no shortcut: the key press itself follows, and stops
        return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
        // The watch ends before the callback runs, so Stopped may call Watch again without having
        // it undone here.
        StopWatching();
        Stopped();
        return true;
    default:
        return false;
    }
}

} // namespace kelvarn
