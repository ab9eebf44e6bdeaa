// Qt's failure to find a window system turned into a plain message.
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

namespace install {

// While it lives, Qt's messages are held back, and Qt's fatal failure to open any window system (a display
// that is named but does not answer) prints Message and ends the program with status 2 instead of aborting.
// Held messages are printed on standard error when it ends.
class TNoDisplayGuard {
public:
    explicit TNoDisplayGuard(const char* Message);
    ~TNoDisplayGuard();
    TNoDisplayGuard(const TNoDisplayGuard&) = delete;
    TNoDisplayGuard& operator=(const TNoDisplayGuard&) = delete;

private:
    QtMessageHandler Previous;
};

} // namespace install
