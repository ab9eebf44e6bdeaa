// Ownership and write permission of files and folders.
#include "files/ownership.h"

#include <fcntl.h>
#include <unistd.h>

namespace install {

namespace {

// Judges from stat data whether other users could alter an entry, and opens a folder by walking
// down to it from the root. The walk runs the folder test on each descriptor it has just opened
// and opens the next part from that same descriptor, so the folder tested is the folder passed
// through.
bool OwnedByUser(const struct stat& Info) {
    return Info.st_uid == ::geteuid() || Info.st_uid == 0;
}

} // namespace

bool IsPrivateToUser(const struct stat& Info) {
    return OwnedByUser(Info) && (Info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool IsFolderOfUser(const struct stat& Info) {
    return OwnedByUser(Info) && ((Info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (Info.st_mode & S_ISVTX) != 0);
}

TOpenedFolder OpenFolderOfUser(const std::string& Path) {
    TOpenedFolder Opened;
    TFd At(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string Walked = "/";
    std::size_t Start = 1;
    for (;;) {
        struct stat Info {};
        if (!At || ::fstat(At.Get(), &Info) != 0)
            return Opened;
        // Only the first failing folder is noted and the walk goes on, so the result can be an
        // open folder with Unsafe set: callers must look at both.
        if (Opened.Unsafe.empty() && !IsFolderOfUser(Info))
            Opened.Unsafe = Walked;
        if (Start >= Path.size())
            break;
        const std::size_t Slash = Path.find('/', Start);
        const std::string Part =
            Path.substr(Start, Slash == std::string::npos ? std::string::npos : Slash - Start);
        Start = Slash == std::string::npos ? Path.size() : Slash + 1;
        if (Part.empty())
            continue;
        At = TFd(::openat(At.Get(), Part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Walked += (Walked.size() > 1 ? "/" : "") + Part;
    }
    Opened.Folder = TFolder(std::move(At), Path);
    return Opened;
}

} // namespace install
