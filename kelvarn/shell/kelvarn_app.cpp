// The application object and the standard error box.
#include "shell/kelvarn_app.h"

#include "shell/help_text.h"

#include <QMessageBox>

namespace kelvarn {

namespace {
TErrorBoxHandler& ErrorBoxHandler() {
    static TErrorBoxHandler Handler;
    return Handler;
}
} // namespace

TKelvarnApp::TKelvarnApp(int& Argc, char** Argv) : QApplication(Argc, Argv) {
    setApplicationName(QStringLiteral("Kelvarn"));
    setDesktopFileName(QStringLiteral(KELVARN_APP_ID)); // the window gets the installed menu item's icon
}

bool TKelvarnApp::notify(QObject* Receiver, QEvent* Event) {
    // The window's own handlers catch their exceptions; this catches whatever else leaves an event handler.
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Error) {
        ShowException(Error);
        return true;
    }
}

QString ApplicationTitle() {
    return QStringLiteral("Kelvarn");
}

void ShowErrorBox(const QString& Message) {
    if (ErrorBoxHandler()) {
        ErrorBoxHandler()(Message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), ApplicationTitle(), Message);
}

void ShowException(const std::exception& Error) {
    ShowErrorBox(DecodeText(Error.what()));
}

void SetErrorBoxHandler(TErrorBoxHandler Handler) {
    ErrorBoxHandler() = std::move(Handler);
}

} // namespace kelvarn
