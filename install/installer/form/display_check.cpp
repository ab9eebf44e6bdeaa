// Whether the install form can be shown, and the message when it cannot.
#include "installer/form/display_check.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unistd.h>

namespace install {

namespace {

bool IsSet(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
}

// Whether one platform of QT_QPA_PLATFORM ("name" or "name:options") can start here.
bool PlatformUsable(std::string_view Platform) {
    const std::string_view Name = Platform.substr(0, Platform.find(':'));
    if (Name == "xcb")
        return IsSet("DISPLAY");
    if (Name.starts_with("wayland"))
        return IsSet("WAYLAND_DISPLAY");
    return !Name.empty(); // offscreen, vnc, linuxfb and the like need no display server
}

std::vector<QString>& HeldMessages() {
    static std::vector<QString> Messages;
    return Messages;
}

void HoldMessage(QtMsgType Type, const QMessageLogContext& /*Context*/, const QString& Message) {
    if (Type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage);
        std::fflush(stderr);
        ::_exit(2);
    }
    HeldMessages().push_back(Message);
}

} // namespace

bool DisplayAvailable() {
    const char* Platforms = std::getenv("QT_QPA_PLATFORM");
    if (Platforms == nullptr || *Platforms == '\0')
        return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
    std::string_view List = Platforms;
    while (!List.empty()) {
        const auto Semicolon = List.find(';');
        if (PlatformUsable(List.substr(0, Semicolon)))
            return true;
        List = Semicolon == std::string_view::npos ? std::string_view{} : List.substr(Semicolon + 1);
    }
    return false;
}

TNoDisplayGuard::TNoDisplayGuard() : Previous(qInstallMessageHandler(HoldMessage)) {}

TNoDisplayGuard::~TNoDisplayGuard() {
    qInstallMessageHandler(Previous);
    for (const QString& Message : HeldMessages())
        std::fprintf(stderr, "%s\n", Message.toLocal8Bit().constData());
    HeldMessages().clear();
}

} // namespace install
