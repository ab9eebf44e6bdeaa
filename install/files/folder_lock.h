// Advisory locks on folders, so that two installs (or an install and an uninstall) never write into one
// folder or one menu at the same time.
#pragma once

#include "files/descriptor.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace install {

// How long a second install waits for the first one before it gives up.
inline constexpr std::chrono::milliseconds FolderLockWait{5000};

// The folder is held by another install for longer than the wait allows, or cannot be locked at all.
class EFolderBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An exclusive flock on a folder, held while the object lives. Every install and uninstall of this system
// takes it on the folder it writes into and on the user's menu folder; the lock ends with the process, so a
// killed install never leaves a folder locked.
class TFolderLock {
public:
    // Locks the existing folder Folder (a file-system path), waiting up to Wait while another process holds
    // it. Throws EFolderBusy: "Another install is using the folder "%s"" when the wait runs out, or "Error
    // locking folder "%s": <reason>" when the folder cannot be opened or locked.
    explicit TFolderLock(const std::string& Folder, std::chrono::milliseconds Wait = FolderLockWait);
    TFolderLock(TFolderLock&&) = default;
    TFolderLock& operator=(TFolderLock&&) = default;

    const std::string& Folder() const { return Folder_; }

private:
    std::string Folder_;
    TFd Lock; // closing the last descriptor releases the lock
};

} // namespace install
