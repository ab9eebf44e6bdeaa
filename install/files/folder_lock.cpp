// Folder locks with flock.
#include "files/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace install {

namespace {

// How often a waiting install tries the lock again.
constexpr std::chrono::milliseconds RetryInterval{50};

std::string LockError(std::string_view Folder, int Reason) {
    return "Error locking folder \"" + std::string(Folder) + "\": " + std::strerror(Reason);
}

} // namespace

TFolderLock::TFolderLock(const std::string& Folder, std::chrono::milliseconds Wait)
    : Folder_(Folder), Lock(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!Lock)
        throw EFolderBusy(LockError(Folder, errno));
    const auto Deadline = std::chrono::steady_clock::now() + Wait;
    for (;;) {
        if (::flock(Lock.Get(), LOCK_EX | LOCK_NB) == 0)
            return;
        const int Reason = errno;
        if (Reason != EWOULDBLOCK && Reason != EINTR)
            throw EFolderBusy(LockError(Folder, Reason));
        if (std::chrono::steady_clock::now() >= Deadline)
            throw EFolderBusy("Another install is using the folder \"" + Folder + "\"");
        std::this_thread::sleep_for(RetryInterval);
    }
}

} // namespace install
