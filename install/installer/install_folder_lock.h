// An exclusive lock on an install folder, held while an install or uninstall works in it.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace install {

// Locks Folder (a file-system path) for as long as the object lives. Raises an error naming the folder when
// another install holds it. A folder that does not exist (or is no folder) is not locked: what is asked of it
// then fails on its own.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& Folder)
        : Fd(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (Fd < 0)
            return;
        if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(Fd);
            throw std::runtime_error("Another install is using the folder \"" + Folder + "\"");
        }
    }
    ~TFolderLock() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

private:
    int Fd;
};

} // namespace install
