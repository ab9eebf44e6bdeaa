// The program-start layer: a command line split and started directly, never through a shell, and awaited
// while the application's events run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace install {

// Start results below 32 mean the program did not start; StartedOk is the result of a program that did.
inline constexpr std::int16_t StartOutOfResources = 0;
inline constexpr std::int16_t StartFileNotFound = 2;
inline constexpr std::int16_t StartPathNotFound = 3;
inline constexpr std::int16_t StartAccessDenied = 5;
inline constexpr std::int16_t StartOutOfMemory = 8;
inline constexpr std::int16_t StartBadFormat = 11;
inline constexpr std::int16_t StartedOk = 32;

// A started program. Destroying the object forgets the program without stopping it.
class TStartedProgram {
public:
    TStartedProgram(pid_t Pid, int ProcessFd) : Pid_(Pid), PidFd(ProcessFd) {}
    ~TStartedProgram();
    TStartedProgram(const TStartedProgram&) = delete;
    TStartedProgram& operator=(const TStartedProgram&) = delete;

    // False once the program has ended.
    bool InUse();
    // Blocks until the program ends or TimeoutMs milliseconds have passed; a negative TimeoutMs has no limit.
    void WaitForEnd(int TimeoutMs);
    pid_t Pid() const { return Pid_; }
    // The process descriptor, readable once the program has ended; -1 when the kernel offers none.
    int EndDescriptor() const { return PidFd; }

private:
    pid_t Pid_;
    int PidFd; // -1 when the kernel offers no process descriptor: waiting then sleeps out the timeout
    bool Ended = false;
};

struct TStartResult {
    std::int16_t Code = StartFileNotFound; // StartedOk, or the reason it did not start
    std::unique_ptr<TStartedProgram> Program;
};

// Starts the program of CommandLine with the rest of its words as arguments, passed as written. A command
// line that names an existing executable file as a whole (blanks at either end left out) is that program
// alone, without arguments, blanks and all. In the
// program name '\' becomes '/'; a name without '/' is taken from the current folder when an executable file
// of that name is there, else from PATH. ShowMode is accepted for the callers' sake; programs here open their
// own windows.
TStartResult StartProgram(const std::string& CommandLine, int ShowMode);

// Starts Args (the program, a path or a name looked for on PATH, and its arguments) as a desktop starts a
// launcher's Exec=: in a session of its own and in Folder, its input empty; nothing waits for it, and it goes
// on after the installer ends. Returns 0, or the errno of why it did not start.
int StartDetached(const std::vector<std::string>& Args, const std::string& Folder);

// What RunAndWait asks of the application while it waits.
class TEventPump {
public:
    virtual ~TEventPump() = default;
    // Lets the application handle the events that are waiting, without blocking.
    virtual void ProcessPendingEvents() = 0;
    // True once the application has been told to end.
    virtual bool Terminated() const = 0;
    // Lets the application handle its events, sleeping in between, until Fd becomes readable or the
    // application is told to end. False when the pump cannot wait on a descriptor: RunAndWait then wakes
    // every few milliseconds to look.
    virtual bool AwaitReadable(int /*Fd*/) { return false; }
};

// The show mode the installer passes.
inline constexpr int ShowNormal = 5;

// Starts CommandLine (see StartProgram) and returns its start error (below 32) when it cannot be started.
// Otherwise waits until the program has ended or Events says the application is ending, and returns 32. While
// it waits, Events handles the application's events and the processor sleeps in between: woken only by them
// and by the program's end where the kernel offers a process descriptor and Events can wait on it, else every
// few milliseconds. Without Events it simply blocks until the program ends.
std::int16_t RunAndWait(const std::string& CommandLine, int ShowMode, TEventPump* Events = nullptr);

} // namespace install
