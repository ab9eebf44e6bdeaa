// The installer's application object, its message boxes and the standard error box for exceptions.
#pragma once

#include <QApplication>
#include <QString>

class QKeyEvent;
class QPushButton;
class QWidget;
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

// The application's title, the caption of its message boxes: "Install", or what SetBoxTitle set (the
// uninstall form's boxes say "Uninstall").
QString ApplicationTitle();
void SetBoxTitle(const QString& Title);

// The keys of a form with a default button and a Cancel button: Enter presses the focused button, else
// Default; Escape presses Cancel; keys held with a modifier are not taken. True when the key was taken (a
// disabled button takes it and does nothing).
bool PressButtonForKey(QKeyEvent& Event, QWidget* Focused, QPushButton* Default, QPushButton* Cancel);

enum class TBoxKind { Information, Error };

// Shows Text in a modal message box with one OK button and waits for it to be closed: an information box, or
// the standard error box (a critical box). Both are captioned with the application's title.
void ShowMessageBox(TBoxKind Kind, const QString& Text);
// Shows the message of an exception in the standard error box.
void ShowException(const std::exception& Error);

// Asks Text in a modal question box with Yes and No; true for Yes.
bool AskYesNo(const QString& Text);

// Shows Text in an information box with a check box CheckText, ticked at first, and returns whether it is
// ticked when the box is closed.
bool ShowInformationWithCheckBox(const QString& Text, const QString& CheckText);

// The desktop's own folder dialog (through Qt, which asks the desktop portal where there is one), opened on
// Start; an empty text when the user cancels it.
QString ChooseFolder(QWidget* Parent, const QString& Start);

// Tests replace the boxes with a function of their own; an empty function brings the boxes back.
using TMessageBoxHandler = std::function<void(TBoxKind Kind, const QString& Text)>;
void SetMessageBoxHandler(TMessageBoxHandler Handler);
using TQuestionHandler = std::function<bool(const QString& Text)>;
void SetQuestionHandler(TQuestionHandler Handler);
// The box of ShowInformationWithCheckBox shows through the message box handler, its check box through this
// one (given the check box's text, it returns whether the box is left ticked; without one it is unticked);
// the dialog of ChooseFolder through the folder handler (given the start folder, it returns the chosen one).
using TCheckBoxHandler = std::function<bool(const QString& CheckText)>;
void SetCheckBoxHandler(TCheckBoxHandler Handler);
using TFolderHandler = std::function<QString(const QString& Start)>;
void SetFolderHandler(TFolderHandler Handler);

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

// Text from the script or the file system for a window: UTF-8 when it is valid UTF-8, else Windows-1252; a
// typed backslash (TypedBackslash) as the backslash it is.
QString DisplayText(const std::string& Bytes);

} // namespace install
