// Advisory locks that keep two installs (or an install and an uninstall) from writing into one folder or one
// menu at the same time: a lock file of the user's own in the folder, which no other user can open.
#pragma once

#include "files/descriptor.h"
#include "files/folder.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>

namespace install {

// The lock file's name in every folder the installer locks.
inline constexpr std::string_view LockFileName = ".install.lock";

// How long a second install waits for the first one before it gives up.
inline constexpr std::chrono::milliseconds FolderLockWait{5000};

// The folder is held by another install for longer than the wait allows, or cannot be locked at all.
class EFolderBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An exclusive flock on the lock file LockFileName in a folder, made there with mode 0600 when missing, held
// while the object lives and removed when it goes. Every install and uninstall of this system takes it in the
// log folder of the folder it writes into and in the user's menu folder; the lock ends with the process, so a
// killed install never leaves a folder locked. A lock file that is not a regular file of the user's own is
// refused.
class TFolderLock {
public:
    // Locks the lock file of the open folder Folder, waiting up to Wait while another process holds it.
    // Throws EFolderBusy: "Another install is using the folder "%s"" when the wait runs out, or "Error
    // locking folder "%s": <reason>" when it cannot be locked at all, with Shown in place of %s (the folder
    // the lock keeps, which the lock file may lie below).
    TFolderLock(const TFolder& Folder, const std::string& Shown,
                std::chrono::milliseconds Wait = FolderLockWait);
    ~TFolderLock();
    TFolderLock(TFolderLock&& Other) noexcept;
    TFolderLock& operator=(TFolderLock&& Other) noexcept;
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    void Release();

    std::string Shown;
    TFd FolderFd;
    TFd Lock; // closing the last descriptor releases the lock
};

// Removes the folder Name of the open folder ParentFd when it is empty, as rmdir does; a lock file that this
// process holds, or that nobody holds (a killed run's), does not count and goes first. False, with the
// reason in errno, when the folder stays.
bool RemoveEmptyFolder(int ParentFd, const std::string& Name);

} // namespace install
