// Whether the install form can be shown: a window system to show it on, and Qt's failure to find one turned
// into a plain message.
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace install {

// The one line printed, with exit status 2, when no window can be opened.
inline constexpr const char* NoDisplayMessage =
    "install: no display to show the install form on; use install --silent to install without a window";

// True when a window can be expected: QT_QPA_PLATFORM names a platform that needs no display server, or the
// display server it names (X11 by default, or Wayland) is given by DISPLAY or WAYLAND_DISPLAY.
bool DisplayAvailable();

// While it lives, Qt's messages are held back, and Qt's fatal failure to open any window system (a display
// that is named but does not answer) prints NoDisplayMessage and ends the program with status 2 instead of
// aborting. Held messages are printed on standard error when it ends.
class TNoDisplayGuard {
public:
    TNoDisplayGuard();
    ~TNoDisplayGuard();
    TNoDisplayGuard(const TNoDisplayGuard&) = delete;
    TNoDisplayGuard& operator=(const TNoDisplayGuard&) = delete;

private:
    QtMessageHandler Previous;
};

} // namespace install
