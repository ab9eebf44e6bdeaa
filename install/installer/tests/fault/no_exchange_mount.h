// A test helper: the pass-through FUSE file system without the extended rename (no_exchange_fs) mounted
// over a folder of the test's own, served by a process of its own until the object goes.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace install {

// Why the file system cannot be mounted here, or "" when it can: Program is the built no_exchange_fs (empty
// where libfuse3 was missing at the build).
inline std::string NoExchangeUnavailable(const std::string& Program) {
    if (Program.empty())
        return "no_exchange_fs was not built (libfuse3 was missing)";
    const int Fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (Fuse < 0)
        return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
    ::close(Fuse);
    if (::geteuid() != 0 && ::access("/usr/bin/fusermount3", X_OK) != 0)
        return "fusermount3 is missing";
    return "";
}

class TNoExchangeMount {
public:
    // Backing mounted at MountPoint (both existing folders); raises when the file system does not come up.
    TNoExchangeMount(const std::string& Program, const std::string& Backing, const std::string& Folder)
        : MountPoint(Folder) {
        struct stat Before {};
        if (::stat(MountPoint.c_str(), &Before) != 0)
            throw std::runtime_error("no mount point " + MountPoint);
        std::string Args[] = {Program, Backing, MountPoint};
        char* Argv[] = {Args[0].data(), Args[1].data(), Args[2].data(), nullptr};
        if (::posix_spawn(&Server, Argv[0], nullptr, nullptr, Argv, environ) != 0)
            throw std::runtime_error("cannot start " + Program);
        for (int Wait = 0; Wait < 500; ++Wait) {
            struct stat Now {};
            if (::stat(MountPoint.c_str(), &Now) == 0 && Now.st_dev != Before.st_dev)
                return;
            int Status = 0;
            if (::waitpid(Server, &Status, WNOHANG) == Server) {
                Server = 0;
                throw std::runtime_error(Program + " ended without mounting");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Stop();
        throw std::runtime_error(Program + " did not mount in 5 s");
    }
    TNoExchangeMount(const TNoExchangeMount&) = delete;
    TNoExchangeMount& operator=(const TNoExchangeMount&) = delete;
    ~TNoExchangeMount() { Stop(); }

private:
    // Unmounted (the server then ends by itself), and the server collected.
    void Stop() {
        if (Server == 0)
            return;
        if (::umount2(MountPoint.c_str(), 0) != 0) {
            pid_t Unmount = 0;
            std::string Args[] = {"/usr/bin/fusermount3", "-u", "-z", MountPoint};
            char* Argv[] = {Args[0].data(), Args[1].data(), Args[2].data(), Args[3].data(), nullptr};
            int Status = 0;
            if (::posix_spawn(&Unmount, Argv[0], nullptr, nullptr, Argv, environ) == 0)
                ::waitpid(Unmount, &Status, 0);
        }
        int Status = 0;
        for (int Wait = 0; Wait < 200 && ::waitpid(Server, &Status, WNOHANG) == 0; ++Wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(Server, &Status, WNOHANG) == 0) {
            ::kill(Server, SIGKILL);
            ::waitpid(Server, &Status, 0);
        }
        Server = 0;
    }

    std::string MountPoint;
    pid_t Server = 0;
};

} // namespace install
