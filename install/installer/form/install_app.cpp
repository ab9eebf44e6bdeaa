// The installer's application object and its message boxes.
#include "installer/form/install_app.h"

#include "text/decoding.h"

#include <QMessageBox>
#include <QStyleHints>

namespace install {

namespace {
TMessageBoxHandler& MessageBoxHandler() {
    static TMessageBoxHandler Handler;
    return Handler;
}
TQuestionHandler& QuestionHandler() {
    static TQuestionHandler Handler;
    return Handler;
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
        ShowException(Error);
        return true;
    }
}

QString ApplicationTitle() {
    return QStringLiteral("Install");
}

void ShowMessageBox(TBoxKind Kind, const QString& Text) {
    if (MessageBoxHandler()) {
        MessageBoxHandler()(Kind, Text);
        return;
    }
    QWidget* Parent = QApplication::activeWindow();
    if (Kind == TBoxKind::Information)
        QMessageBox::information(Parent, ApplicationTitle(), Text);
    else
        QMessageBox::critical(Parent, ApplicationTitle(), Text);
}

bool AskYesNo(const QString& Text) {
    if (QuestionHandler())
        return QuestionHandler()(Text);
    return QMessageBox::question(QApplication::activeWindow(), ApplicationTitle(), Text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void SetQuestionHandler(TQuestionHandler Handler) {
    QuestionHandler() = std::move(Handler);
}

void ShowException(const std::exception& Error) {
    ShowMessageBox(TBoxKind::Error, DisplayText(Error.what()));
}

void SetMessageBoxHandler(TMessageBoxHandler Handler) {
    MessageBoxHandler() = std::move(Handler);
}

QString DisplayText(const std::string& Bytes) {
    return QString::fromStdString(Utf8FromLegacyText(Bytes));
}

} // namespace install
