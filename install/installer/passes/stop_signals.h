// The signals that ask a program to stop (SIGHUP when its terminal closes, SIGINT, SIGQUIT, SIGTERM), caught
// while an install may run, so that the install is undone instead of the program ending at once.
#pragma once

#include "files/descriptor.h"

#include <csignal>

namespace install {

// While it lives, the four signals do not end the program: the first one is recorded and also written, as one
// byte, to a pipe that an event loop can watch. One at a time; the old handlers come back when it goes.
class TStopSignals {
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The signal that asked to stop, or 0.
    static int Signal();
    // Readable once a signal has come.
    int Fd() const { return Read.Get(); }

private:
    TFd Read;
    TFd Write;
    struct sigaction Old[4]{};
};

// The exit status of a program stopped by Signal: 128 and its number, as shells give it.
inline int StoppedStatus(int Signal) {
    return 128 + Signal;
}

} // namespace install
