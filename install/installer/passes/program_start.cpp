// Program start with posix_spawn, and the end of a started program seen through its process descriptor.
#include "installer/passes/program_start.h"

#include "files/file_status.h"
#include "text/command_line.h"
#include "text/path_text.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace install {

namespace {

// How long RunAndWait sleeps between two rounds of event handling when it cannot wait on the program's end.
constexpr int EventIntervalMs = 20;

std::int16_t StartErrorOf(int Error) {
    switch (Error) {
    case ENOENT:
        return StartFileNotFound;
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return StartPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
        return StartAccessDenied;
    case ENOMEM:
    case E2BIG:
        return StartOutOfMemory;
    case ENOEXEC:
    case ELIBBAD:
    case EINVAL:
        return StartBadFormat;
    default:
        return StartOutOfResources;
    }
}

enum class TCandidate { cnMissing, cnNotExecutable, cnExecutable };

TCandidate Examine(const std::string& Path) {
    struct stat Info {};
    if (::stat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) {
        return TCandidate::cnMissing;
    }
    if (!S_ISREG(Info.st_mode) || ::access(Path.c_str(), X_OK) != 0) {
        return TCandidate::cnNotExecutable;
    }
    return TCandidate::cnExecutable;
}

// The file to start for a program name without '/': the current folder first, then each folder of PATH. Error
// says why nothing was found.
std::string FindProgram(const std::string& Name, int& Error) {
    Error = ENOENT;
    if (Name.empty()) {
        return {};
    }
    const TCandidate Here = Examine(Name);
    if (Here == TCandidate::cnExecutable) {
        return "./" + Name;
    }
    if (Here == TCandidate::cnNotExecutable) {
        Error = EACCES;
    }
    const char* SearchPath = std::getenv("PATH");
    const std::string_view Folders = SearchPath != nullptr ? SearchPath : "/usr/local/bin:/usr/bin:/bin";
    std::size_t Start = 0;
    while (Start <= Folders.size()) {
        std::size_t End = Folders.find(':', Start);
        if (End == std::string_view::npos) {
            End = Folders.size();
        }
        const std::string_view Folder = Folders.substr(Start, End - Start);
        Start = End + 1;
        if (Folder.empty()) {
            continue; // the current folder, looked at first
        }
        std::string Candidate = JoinPath(Folder, Name);
        const TCandidate Found = Examine(Candidate);
        if (Found == TCandidate::cnExecutable) {
            return Candidate;
        }
        if (Found == TCandidate::cnNotExecutable) {
            Error = EACCES;
        }
    }
    return {};
}

// posix_spawn with the caller's environment, an empty signal mask and every signal at its default action, so
// that what the installer blocks or ignores does not leak into the program. A File without '/' is looked for
// on PATH. With Detached, the program starts as a desktop starts a launcher: in a session of its own (no
// terminal's hang-up reaches it), in the folder *Detached, reading nothing from the installer's input.
int Spawn(const std::string& File, const std::vector<std::string>& Words, pid_t& Pid,
          const std::string* Detached = nullptr) {
    std::vector<char*> Argv;
    Argv.reserve(Words.size() + 1);
    for (const std::string& Word : Words) {
        Argv.push_back(const_cast<char*>(Word.c_str()));
    }
    Argv.push_back(nullptr);

    posix_spawnattr_t Attributes;
    if (posix_spawnattr_init(&Attributes) != 0) {
        return ENOMEM;
    }
    sigset_t NoSignals;
    sigset_t AllSignals;
    sigemptyset(&NoSignals);
    sigfillset(&AllSignals);
    posix_spawnattr_setsigmask(&Attributes, &NoSignals);
    posix_spawnattr_setsigdefault(&Attributes, &AllSignals);
    short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (Detached != nullptr) {
        Flags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addchdir_np(&Actions, Detached->c_str());
        posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    }
    posix_spawnattr_setflags(&Attributes, Flags);
    const int Error = posix_spawnp(&Pid, File.c_str(), &Actions, &Attributes, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
    return Error;
}

// A descriptor that becomes readable when the process ends, or -1 where the kernel has none.
int OpenProcessDescriptor(pid_t Pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
}

void SleepMs(int Ms) {
    timespec Delay{Ms / 1000, static_cast<long>(Ms % 1000) * 1000000L};
    while (::nanosleep(&Delay, &Delay) != 0 && errno == EINTR) {
    }
}

} // namespace

TStartedProgram::~TStartedProgram() {
    if (!Ended) {
        int Status = 0;
        ::waitpid(Pid_, &Status, WNOHANG); // collects a program that has just ended; a running one goes on
    }
    if (PidFd >= 0) {
        ::close(PidFd);
    }
}

bool TStartedProgram::InUse() {
    while (!Ended) {
        int Status = 0;
        const pid_t Result = ::waitpid(Pid_, &Status, WNOHANG);
        if (Result == 0) {
            return true;
        }
        if (Result < 0 && errno == EINTR) {
            continue;
        }
        Ended = true; // ended and collected, or collected by someone else
    }
    return false;
}

void TStartedProgram::WaitForEnd(int TimeoutMs) {
    if (Ended) {
        return;
    }
    if (PidFd >= 0) {
        pollfd Watch{PidFd, POLLIN, 0};
        ::poll(&Watch, 1, TimeoutMs); // an interrupted wait only ends this round early
        return;
    }
    if (TimeoutMs >= 0) {
        SleepMs(TimeoutMs);
        return;
    }
    int Status = 0;
    while (::waitpid(Pid_, &Status, 0) < 0 && errno == EINTR) {
    }
    Ended = true;
}

namespace {

TStartResult StartFile(const std::string& File, const std::vector<std::string>& Words) {
    TStartResult Result;
    pid_t Pid = 0;
    const int Error = Spawn(File, Words, Pid);
    if (Error != 0) {
        Result.Code = StartErrorOf(Error);
        return Result;
    }
    Result.Code = StartedOk;
    Result.Program = std::make_unique<TStartedProgram>(Pid, OpenProcessDescriptor(Pid));
    return Result;
}

} // namespace

TStartResult StartProgram(const std::string& CommandLine, int /*ShowMode*/) {
    TStartResult Result;
    const std::vector<std::string> Words = CommandWords(CommandLine, IsExecutableFile);
    if (Words.empty()) {
        return Result;
    }
    const std::string& Name = Words.front();
    std::string File = Name;
    if (Name.find('/') == std::string::npos) {
        int Error = 0;
        File = FindProgram(Name, Error);
        if (File.empty()) {
            Result.Code = StartErrorOf(Error);
            return Result;
        }
    }
    return StartFile(File, Words);
}

int StartDetached(const std::vector<std::string>& Args, const std::string& Folder) {
    if (Args.empty() || Args.front().empty())
        return ENOENT;
    pid_t Pid = 0;
    return Spawn(Args.front(), Args, Pid, &Folder);
}

std::int16_t RunAndWait(const std::string& CommandLine, int ShowMode, TEventPump* Events) {
    const TStartResult Started = StartProgram(CommandLine, ShowMode);
    if (Started.Code < StartedOk) {
        return Started.Code;
    }
    for (;;) {
        if (Events != nullptr) {
            Events->ProcessPendingEvents();
            if (Events->Terminated()) {
                break;
            }
        }
        if (!Started.Program->InUse()) {
            break;
        }
        if (Events != nullptr && Started.Program->EndDescriptor() >= 0 &&
            Events->AwaitReadable(Started.Program->EndDescriptor())) {
            continue;
        }
        Started.Program->WaitForEnd(Events != nullptr ? EventIntervalMs : -1);
    }
    return StartedOk;
}

} // namespace install
