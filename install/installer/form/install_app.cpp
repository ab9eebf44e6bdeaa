// The installer's application object and its message boxes.
#include "installer/form/install_app.h"

#include "text/decoding.h"
#include "text/path_text.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>

namespace install {

namespace {
// What the tests put in place of the boxes and the folder dialog; empty functions where they show.
struct THandlers {
    TMessageBoxHandler MessageBox;
    TQuestionHandler Question;
    TCheckBoxHandler CheckBox;
    TFolderHandler Folder;
};
// Built on the first call, so a handler can be set before the application object exists. The
// setters and the box functions below share this one object, without a lock.
THandlers& Handlers() {
    static THandlers Each;
    return Each;
}
QString& BoxTitle() {
    static QString Title = QStringLiteral("Install");
    return Title;
}
} // namespace

TInstallApp::TInstallApp(int& Argc, char** Argv) : QApplication(Argc, Argv) {
    setApplicationName(QStringLiteral("install"));
    // A steady text cursor, as with the desktop's setting that turns blinking off: a blinking one would wake
    // the waiting form ten times a second for as long as it is open.
    styleHints()->setCursorFlashTime(0);
}

bool TInstallApp::notify(QObject* Receiver, QEvent* Event) {
    // The form's handlers catch their own exceptions; this catches whatever else leaves an event handler.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Error) {
        // Only exceptions derived from std::exception are caught here; others pass on to the
        // caller.
        ShowException(Error);
        // Reports the event as handled, although its handler stopped part way.
        return true;
    }
}

QString ApplicationTitle() {
    return BoxTitle();
}

void SetBoxTitle(const QString& Title) {
    // Holds for the whole process until the next call, so a test that changes the title has to set
    // it back.
    BoxTitle() = Title;
}

bool PressButtonForKey(QKeyEvent& Event, QWidget* Focused, QPushButton* Default, QPushButton* Cancel) {
    // Enter on the numeric keypad arrives with KeypadModifier set, so that one is let through;
    // Shift+Enter, for example, returns false here.
    if (Event.modifiers() != Qt::NoModifier && Event.modifiers() != Qt::KeypadModifier)
        return false;
    QPushButton* Target = nullptr;
    if (Event.key() == Qt::Key_Return || Event.key() == Qt::Key_Enter) {
        // The cast gives null when nothing has the focus or when it is on another kind of widget,
        // such as a line edit; Enter then falls to Default.
        auto* FocusedButton = qobject_cast<QPushButton*>(Focused);
        Target = FocusedButton != nullptr ? FocusedButton : Default;
    } else if (Event.key() == Qt::Key_Escape) {
        Target = Cancel;
    }
    if (Target == nullptr)
        return false;
    if (Target->isEnabled())
        Target->click();
    Event.accept();
    return true;
}

void ShowMessageBox(TBoxKind Kind, const QString& Text) {
    if (Handlers().MessageBox) {
        Handlers().MessageBox(Kind, Text);
        return;
    }
    QWidget* Parent = QApplication::activeWindow();
    if (Kind == TBoxKind::Information)
        QMessageBox::information(Parent, ApplicationTitle(), Text);
    else
        QMessageBox::critical(Parent, ApplicationTitle(), Text);
}

bool AskYesNo(const QString& Text) {
    if (Handlers().Question)
        return Handlers().Question(Text);
    // No is the default button, so a hasty Enter does not agree; any result other than Yes counts
    // as No.
    return QMessageBox::question(QApplication::activeWindow(), ApplicationTitle(), Text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void SetQuestionHandler(TQuestionHandler Handler) {
    Handlers().Question = std::move(Handler);
}

bool ShowInformationWithCheckBox(const QString& Text, const QString& CheckText) {
    // The message box handler alone decides whether the real box is replaced; with only a check
    // box handler set, the real one still opens.
    if (Handlers().MessageBox) {
        Handlers().MessageBox(TBoxKind::Information, Text);
        return Handlers().CheckBox && Handlers().CheckBox(CheckText);
    }
    QMessageBox Box(QMessageBox::Information, ApplicationTitle(), Text, QMessageBox::Ok,
                    QApplication::activeWindow());
    auto* Check = new QCheckBox(CheckText, &Box);
    Check->setChecked(true);
    Box.setCheckBox(Check);
    Box.exec();
    // Check belongs to Box and is destroyed with it on return, so its state is read first. It
    // counts however the box was closed.
    return Check->isChecked();
}

void SetCheckBoxHandler(TCheckBoxHandler Handler) {
    Handlers().CheckBox = std::move(Handler);
}

QString ChooseFolder(QWidget* Parent, const QString& Start) {
    if (Handlers().Folder)
        return Handlers().Folder(Start);
    return QFileDialog::getExistingDirectory(Parent, QStringLiteral("Folder to install to"), Start);
}

void SetFolderHandler(TFolderHandler Handler) {
    Handlers().Folder = std::move(Handler);
}

void ShowException(const std::exception& Error) {
    // The message may quote file names in legacy bytes, so it is converted like other outside
    // text.
    ShowMessageBox(TBoxKind::Error, DisplayText(Error.what()));
}

void SetMessageBoxHandler(TMessageBoxHandler Handler) {
    Handlers().MessageBox = std::move(Handler);
}

QString DisplayText(const std::string& Bytes) {
    // The conversion comes first because fromStdString expects UTF-8: the lone byte FC of a
    // Windows-1252 "ü" becomes C3 BC.
    return QString::fromStdString(RealBackslashes(Utf8FromLegacyText(Bytes)));
}

} // namespace install
