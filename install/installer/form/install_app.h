// The installer's application object, its message boxes and the standard error box for exceptions.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>
#include <utility>

namespace install {

// The application. An exception that leaves an event handler is shown in the standard error box and the
// program keeps running.
class TInstallApp : public QApplication {
public:
    TInstallApp(int& Argc, char** Argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
};

// The application's title, the caption of its message boxes.
QString ApplicationTitle();

enum class TBoxKind { Information, Error };

// Shows Text in a modal message box with one OK button and waits for it to be closed: an information box, or
// the standard error box (a critical box). Both are captioned with the application's title.
void ShowMessageBox(TBoxKind Kind, const QString& Text);
// Shows the message of an exception in the standard error box.
void ShowException(const std::exception& Error);

// Asks Text in a modal question box with Yes and No; true for Yes.
bool AskYesNo(const QString& Text);

// Tests replace the boxes with a function of their own; an empty function brings the boxes back.
using TMessageBoxHandler = std::function<void(TBoxKind Kind, const QString& Text)>;
void SetMessageBoxHandler(TMessageBoxHandler Handler);
using TQuestionHandler = std::function<bool(const QString& Text)>;
void SetQuestionHandler(TQuestionHandler Handler);

// Runs an event handler's body. An exception leaving it is shown in the standard error box and the rest of
// the body does not run. Returns false when that happened.
template <class TBody> bool RunHandler(TBody&& Body) {
    try {
        std::forward<TBody>(Body)();
        return true;
    } catch (const std::exception& Error) {
        ShowException(Error);
        return false;
    }
}

// Text from the script or the file system for a window: UTF-8 when it is valid UTF-8, else Windows-1252.
QString DisplayText(const std::string& Bytes);

} // namespace install
