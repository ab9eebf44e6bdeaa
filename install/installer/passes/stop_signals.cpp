// The stop signals recorded by a handler that only stores the number and writes one byte.
#include "installer/passes/stop_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace install {

namespace {

// The index pairs each signal with its saved action in Old, which has four slots, so a longer list
// needs a larger Old.
constexpr int StopSignalNumbers[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

volatile std::sig_atomic_t Recorded = 0;
volatile std::sig_atomic_t WakeFd = -1;

void RecordStopSignal(int Signal) {
    // The write below may change errno, which the interrupted code may be about to read.
    const int Reason = errno;
    if (Recorded == 0)
        Recorded = Signal;
    const char Byte = static_cast<char>(Signal);
    if (WakeFd >= 0) [[maybe_unused]]
        const ssize_t Written = ::write(WakeFd, &Byte, 1);
    errno = Reason;
}

} // namespace

TStopSignals::TStopSignals() {
    Recorded = 0;
    int Pipe[2] = {-1, -1};
    // O_NONBLOCK makes the handler's write fail on a full pipe instead of blocking inside the
    // handler.
    if (::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        Read.Reset(Pipe[0]);
        Write.Reset(Pipe[1]);
    }
    WakeFd = Write.Get();
    struct sigaction Action {};
    Action.sa_handler = RecordStopSignal;
    sigemptyset(&Action.sa_mask);
    for (std::size_t I = 0; I < std::size(StopSignalNumbers); ++I)
        ::sigaction(StopSignalNumbers[I], &Action, &Old[I]);
}

TStopSignals::~TStopSignals() {
    // The old actions return first, while WakeFd and the pipe members still exist for a signal
    // arriving midway.
    for (std::size_t I = 0; I < std::size(StopSignalNumbers); ++I)
        ::sigaction(StopSignalNumbers[I], &Old[I], nullptr);
    WakeFd = -1;
}

int TStopSignals::Signal() {
    return Recorded;
}

} // namespace install
