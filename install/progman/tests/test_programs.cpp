// Running the outside programs the menu tests check their files with.
#include "test_programs.h"

#include <array>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a program with both output streams captured through one pipe, and builds the two checker
// probes on that. A probe succeeds only on exit code 0, so a failed start and a failing run look
// alike to it.
extern char** environ;

namespace install::progman {

TProgramRun RunProgram(const std::vector<std::string>& Argv) {
    TProgramRun Run;
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return Run;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    std::vector<char*> Args;
    // The pointers borrow Argv's strings, which outlive the spawn call.
    for (const auto& Arg : Argv)
        Args.push_back(const_cast<char*>(Arg.c_str()));
    Args.push_back(nullptr);
    pid_t Child = 0;
    const int Spawned = ::posix_spawnp(&Child, Args[0], &Actions, nullptr, Args.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    // With the parent's write end still open, read would never report end of input.
    if (Spawned == 0) {
        std::array<char, 4096> Buffer{};
        for (;;) {
            const ssize_t Got = ::read(Pipe[0], Buffer.data(), Buffer.size());
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0)
                break;
            Run.Output.append(Buffer.data(), static_cast<std::size_t>(Got));
        }
        // Waiting before the pipe is drained could deadlock: a child blocked on a full pipe never
        // exits.
        int Status = 0;
        while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
        }
        // Death by a signal leaves ExitCode at -1.
        if (WIFEXITED(Status))
            Run.ExitCode = WEXITSTATUS(Status);
    }
    ::close(Pipe[0]);
    return Run;
}

bool HaveDesktopFileValidate() {
    return RunProgram({"desktop-file-validate", "--help"}).ExitCode == 0;
}

bool HavePythonXdg() {
    // Without an executable interpreter, nothing is spawned.
    return ::access(SystemPython, X_OK) == 0 &&
           RunProgram({SystemPython, "-c", "import xdg.Menu"}).ExitCode == 0;
}

} // namespace install::progman
