// Folder locks with flock, and the clean-up of temporary files that killed copies left behind.
#include "installer/folder_lock.h"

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

constexpr std::string_view CopyPrefix = ".install-";
constexpr std::size_t CopySuffixLength = 6; // mkostemp's XXXXXX

std::string LockError(std::string_view Folder, int Reason) {
    return "Error locking folder \"" + std::string(Folder) + "\": " + std::strerror(Reason);
}

bool IsCopyName(std::string_view Name) {
    if (Name.size() != CopyPrefix.size() + CopySuffixLength || !Name.starts_with(CopyPrefix))
        return false;
    for (const char C : Name.substr(CopyPrefix.size())) {
        const bool Alphanumeric = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9');
        if (!Alphanumeric)
            return false;
    }
    return true;
}

struct TDirCloser {
    void operator()(DIR* Dir) const { ::closedir(Dir); }
};

// Removes the file Name of the open folder FolderFd when it is a regular file that no one holds locked.
bool RemoveIfUnheld(int FolderFd, const char* Name) {
    const int Fd = ::openat(FolderFd, Name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (Fd < 0)
        return false;
    struct stat Info {};
    bool Removed = false;
    if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && ::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
        // Still the same file under that name: remove it while it is locked.
        struct stat Named {};
        if (::fstatat(FolderFd, Name, &Named, AT_SYMLINK_NOFOLLOW) == 0 && Named.st_dev == Info.st_dev &&
            Named.st_ino == Info.st_ino)
            Removed = ::unlinkat(FolderFd, Name, 0) == 0;
    }
    ::close(Fd);
    return Removed;
}

} // namespace

TFolderLock::TFolderLock(const std::string& Folder, std::chrono::milliseconds Wait) : Folder_(Folder) {
    Fd_ = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd_ < 0)
        throw TFolderBusyError(LockError(Folder, errno));
    const auto Deadline = std::chrono::steady_clock::now() + Wait;
    for (;;) {
        if (::flock(Fd_, LOCK_EX | LOCK_NB) == 0)
            return;
        const int Reason = errno;
        if (Reason != EWOULDBLOCK && Reason != EINTR) {
            ::close(Fd_);
            throw TFolderBusyError(LockError(Folder, Reason));
        }
        if (std::chrono::steady_clock::now() >= Deadline) {
            ::close(Fd_);
            throw TFolderBusyError("Another install is using the folder \"" + Folder + "\"");
        }
        std::this_thread::sleep_for(RetryInterval);
    }
}

TFolderLock::~TFolderLock() {
    ::close(Fd_); // closing the last descriptor releases the lock
}

int RemoveStaleCopies(const std::string& Folder) {
    const std::unique_ptr<DIR, TDirCloser> Dir(::opendir(Folder.c_str()));
    if (!Dir)
        return 0;
    int Removed = 0;
    while (const dirent* Entry = ::readdir(Dir.get())) {
        if (IsCopyName(Entry->d_name) && RemoveIfUnheld(::dirfd(Dir.get()), Entry->d_name))
            ++Removed;
    }
    return Removed;
}

} // namespace install
