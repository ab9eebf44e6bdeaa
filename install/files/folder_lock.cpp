// Folder locks with flock, and the clean-up of temporary files that killed copies left behind.
#include "files/folder_lock.h"

#include "files/temporary_name.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace install {

namespace {

// How often a waiting install tries the lock again.
constexpr std::chrono::milliseconds RetryInterval{50};

std::string LockError(std::string_view Folder, int Reason) {
    return "Error locking folder \"" + std::string(Folder) + "\": " + std::strerror(Reason);
}

struct TDirCloser {
    void operator()(DIR* Dir) const { ::closedir(Dir); }
};

// Removes the file Name of the open folder FolderFd when it is a regular file that no one holds locked.
bool RemoveIfUnheld(int FolderFd, const char* Name) {
    const TFd File(::openat(FolderFd, Name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!File)
        return false;
    struct stat Info {};
    if (::fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode) ||
        ::flock(File.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Still the same file under that name: remove it while it is locked.
    struct stat Named {};
    return ::fstatat(FolderFd, Name, &Named, AT_SYMLINK_NOFOLLOW) == 0 && Named.st_dev == Info.st_dev &&
           Named.st_ino == Info.st_ino && ::unlinkat(FolderFd, Name, 0) == 0;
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

int RemoveStaleCopies(const std::string& Folder) {
    const std::unique_ptr<DIR, TDirCloser> Dir(::opendir(Folder.c_str()));
    if (!Dir)
        return 0;
    int Removed = 0;
    while (const dirent* Entry = ::readdir(Dir.get())) {
        if (IsTemporaryName(Entry->d_name) && RemoveIfUnheld(::dirfd(Dir.get()), Entry->d_name))
            ++Removed;
    }
    return Removed;
}

} // namespace install
