// Folder locks: flock on a lock file of the user's own.
#include "files/folder_lock.h"

#include "files/ownership.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace install {

namespace {

// How often a waiting install tries the lock again.
constexpr std::chrono::milliseconds RetryInterval{50};

std::string LockError(std::string_view Folder, const std::string& Reason) {
    return "Error locking folder \"" + std::string(Folder) + "\": " + Reason;
}

// A lock this process holds: its lock file, by device and inode.
struct THeldLock {
    dev_t Device;
    ino_t Inode;
};
std::vector<THeldLock> HeldLocks;

const std::string LockName(LockFileName);

bool IsHeld(const struct stat& Lock) {
    return std::any_of(HeldLocks.begin(), HeldLocks.end(), [&](const THeldLock& Held) {
        return Held.Device == Lock.st_dev && Held.Inode == Lock.st_ino;
    });
}

bool SameFile(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// True when the lock file of the folder FolderFd is the file open as Fd.
bool NameHolds(int FolderFd, int Fd) {
    struct stat AtName {
    }, Open{};
    return ::fstatat(FolderFd, LockName.c_str(), &AtName, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(Fd, &Open) == 0 && SameFile(AtName, Open);
}

// True when the folder open as Fd holds its lock file and nothing else.
bool HoldsOnlyLockFile(int Fd) {
    DIR* Dir = ::fdopendir(::fcntl(Fd, F_DUPFD_CLOEXEC, 0));
    if (Dir == nullptr)
        return false;
    bool Only = true, Found = false;
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string_view Each = Entry->d_name;
        Found = Found || Each == LockFileName;
        if (Each != "." && Each != ".." && Each != LockFileName)
            Only = false;
    }
    ::closedir(Dir);
    return Only && Found;
}

} // namespace

TFolderLock::TFolderLock(const TFolder& Folder, const std::string& ShownFolder,
                         std::chrono::milliseconds Wait)
    : Shown(ShownFolder) {
    FolderFd.Reset(Folder.IsOpen() ? ::fcntl(Folder.Fd(), F_DUPFD_CLOEXEC, 0) : -1);
    if (!FolderFd) {
        const int Reason = Folder.IsOpen() ? errno : Folder.OpenError();
        throw EFolderBusy(LockError(Shown, std::strerror(Reason != 0 ? Reason : ENOENT)));
    }
    const auto Deadline = std::chrono::steady_clock::now() + Wait;
    for (;;) {
        Lock.Reset(::openat(FolderFd.Get(), LockName.c_str(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
        struct stat Info {};
        if (!Lock || ::fstat(Lock.Get(), &Info) != 0)
            throw EFolderBusy(LockError(Shown, std::strerror(errno)));
        if (!S_ISREG(Info.st_mode) || Info.st_uid != ::geteuid())
            throw EFolderBusy(LockError(Shown, std::string("its lock file ") + ChangeableByOthers));
        if ((Info.st_mode & 077) != 0)
            ::fchmod(Lock.Get(), 0600);
        if (::flock(Lock.Get(), LOCK_EX | LOCK_NB) == 0) {
            // The holder before may have removed the file as it let go: then the lock is on a file that no
            // longer has the name, and the name's new file is tried.
            if (NameHolds(FolderFd.Get(), Lock.Get())) {
                HeldLocks.push_back({Info.st_dev, Info.st_ino});
                return;
            }
            continue;
        }
        const int Reason = errno;
        if (Reason != EWOULDBLOCK && Reason != EINTR)
            throw EFolderBusy(LockError(Shown, std::strerror(Reason)));
        if (std::chrono::steady_clock::now() >= Deadline)
            throw EFolderBusy("Another install is using the folder \"" + Shown + "\"");
        std::this_thread::sleep_for(RetryInterval);
    }
}

TFolderLock::TFolderLock(TFolderLock&& Other) noexcept
    : Shown(std::move(Other.Shown)), FolderFd(std::move(Other.FolderFd)), Lock(std::move(Other.Lock)) {}

TFolderLock& TFolderLock::operator=(TFolderLock&& Other) noexcept {
    if (this != &Other) {
        Release();
        Shown = std::move(Other.Shown);
        FolderFd = std::move(Other.FolderFd);
        Lock = std::move(Other.Lock);
    }
    return *this;
}

TFolderLock::~TFolderLock() {
    Release();
}

void TFolderLock::Release() {
    if (!Lock)
        return;
    struct stat Info {};
    if (::fstat(Lock.Get(), &Info) == 0) {
        std::erase_if(HeldLocks, [&](const THeldLock& Held) {
            return Held.Device == Info.st_dev && Held.Inode == Info.st_ino;
        });
    }
    // The file goes while it is still locked, so that nobody else holds it under its name meanwhile.
    if (NameHolds(FolderFd.Get(), Lock.Get()))
        ::unlinkat(FolderFd.Get(), LockName.c_str(), 0);
    Lock.Reset();
    FolderFd.Reset();
}

bool RemoveEmptyFolder(int ParentFd, const std::string& Name) {
    const TFd Folder(::openat(ParentFd, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (Folder && HoldsOnlyLockFile(Folder.Get())) {
        // The lock file goes only while it is locked: by this process, or now, when nobody holds it.
        const TFd Lock(
            ::openat(Folder.Get(), LockName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat Info {};
        if (Lock && ::fstat(Lock.Get(), &Info) == 0 && S_ISREG(Info.st_mode) &&
            (IsHeld(Info) || ::flock(Lock.Get(), LOCK_EX | LOCK_NB) == 0) &&
            NameHolds(Folder.Get(), Lock.Get()))
            ::unlinkat(Folder.Get(), LockName.c_str(), 0);
    }
    return ::unlinkat(ParentFd, Name.c_str(), AT_REMOVEDIR) == 0;
}

} // namespace install
