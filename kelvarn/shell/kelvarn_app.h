// The application object and the standard error box for exceptions that leave an event handler.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace kelvarn {

// The application: its title is "Kelvarn". An exception that leaves an event handler is shown in the standard
// error box and the program keeps running.
class TKelvarnApp : public QApplication {
public:
    TKelvarnApp(int& Argc, char** Argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};

// The application's title, used as the caption of the error box.
QString ApplicationTitle();

// Shows Message in the standard error box: a critical message box captioned with the application's title.
void ShowErrorBox(const QString& Message);
// Shows the message of an exception in the error box.
void ShowException(const std::exception& Error);

// Tests replace the box with a function of their own; an empty function brings the box back.
using TErrorBoxHandler = std::function<void(const QString& Message)>;
void SetErrorBoxHandler(TErrorBoxHandler Handler);

// Runs an event handler's body. An exception leaving it is shown in the error box; the rest of the body does
// not run. Returns false when that happened.
template <class TBody> bool RunHandler(TBody&& Body) {
    try {
        std::forward<TBody>(Body)();
        return true;
    } catch (const std::exception& Error) {
        ShowException(Error);
        return false;
    }
}

} // namespace kelvarn
