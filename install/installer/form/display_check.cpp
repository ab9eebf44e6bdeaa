// Qt's failure to find a window system, and the message instead.
#include "installer/form/display_check.h"

#include "installer/passes/form_library.h"

#include <cstdio>
#include <unistd.h>

namespace install {

namespace {

// What the guard prints when no window system opens.
const char* FatalMessage = NoDisplayMessage;

std::vector<QString>& HeldMessages() {
    static std::vector<QString> Messages;
    return Messages;
}

void HoldMessage(QtMsgType Type, const QMessageLogContext& /*Context*/, const QString& Message) {
    if (Type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", FatalMessage);
        std::fflush(stderr);
        ::_exit(2);
    }
    HeldMessages().push_back(Message);
}

} // namespace

TNoDisplayGuard::TNoDisplayGuard(const char* Message) : Previous(qInstallMessageHandler(HoldMessage)) {
    FatalMessage = Message;
}

TNoDisplayGuard::~TNoDisplayGuard() {
    qInstallMessageHandler(Previous);
    for (const QString& Message : HeldMessages())
        std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    HeldMessages().clear();
}

} // namespace install
