// Holds user input back while a turn lets waiting events run, and hands it out again once the turn is over;
// uses up the key or click that stops Solve.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QEvent;

namespace kelvarn {

// The game rules are not written to be entered again in the middle of a turn, yet an explosion lets the
// window handle its waiting events so that the picture reaches the screen. Paint, timer and sound events run
// then; key presses, mouse clicks (so button and menu commands) and close requests are held back and posted
// again, in the order they came, when the turn has ended.
class TInputHold : public QObject {
public:
    // Marks one turn: input held during it is handed out when the outermost turn ends.
    class TTurn {
    public:
        explicit TTurn(TInputHold& Hold);
        ~TTurn();
        TTurn(const TTurn&) = delete;
        TTurn& operator=(const TTurn&) = delete;

    private:
        TInputHold& Hold;
    };

    // Lets the application handle the events that are waiting, holding input back.
    void ProcessPendingEvents();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    struct THeldEvent {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;
    };

    static bool IsUserInput(const QEvent& Event);
    // Posts the held events again, oldest first.
    void Release();

    std::vector<THeldEvent> Held;
    int TurnDepth = 0;
};

// While it watches, the first key press or mouse click anywhere in the application is used up: it does
// nothing but end the watch and call Stopped (Solve stops so). A modal box opened in the meantime takes its
// own input.
class TInputStop : public QObject {
public:
    explicit TInputStop(std::function<void()> Stopped);
    void Watch();
    void StopWatching();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    std::function<void()> Stopped;
    bool Watching = false;
};

} // namespace kelvarn
