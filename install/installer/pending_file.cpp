// Writing a file beside its destination and renaming it into place once it is complete and on disk.
#include "installer/pending_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace install {

namespace {

std::string FolderOf(const std::string& Path) {
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos) {
        return ".";
    }
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

// Makes the rename itself durable; a folder that cannot be flushed does not undo a completed copy.
void SyncFolder(const std::string& Folder) {
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd >= 0) {
        ::fsync(Fd);
        ::close(Fd);
    }
}

} // namespace

TPendingFile::~TPendingFile() {
    Discard();
}

bool TPendingFile::Create(const std::string& Path) {
    Discard();
    struct stat Info {};
    if (Path.empty() || Path.back() == '/' || (::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode))) {
        errno = EISDIR;
        return false;
    }
    // A short fixed name, so that a long destination name cannot make it too long; hidden while it is
    // written.
    std::string Template = FolderOf(Path) + "/.install-XXXXXX";
    std::vector<char> Name(Template.begin(), Template.end());
    Name.push_back('\0');
    const int Fd = ::mkostemp(Name.data(), O_CLOEXEC);
    if (Fd < 0) {
        return false;
    }
    // Locked while it is written, so that the clean-up of files left by killed installs passes it by.
    ::flock(Fd, LOCK_EX | LOCK_NB);
    FinalPath = Path;
    TempPath = Name.data();
    Fd_ = Fd;
    return true;
}

bool TPendingFile::Commit(mode_t Permissions) {
    if (Fd_ < 0) {
        return false;
    }
    const bool Flushed = ::fchmod(Fd_, Permissions) == 0 && ::fsync(Fd_) == 0;
    int Reason = Flushed ? 0 : errno;
    const bool Closed = ::close(Fd_) == 0;
    if (Reason == 0 && !Closed) {
        Reason = errno;
    }
    Fd_ = -1;
    if (Reason == 0 && ::rename(TempPath.c_str(), FinalPath.c_str()) != 0) {
        Reason = errno;
    }
    if (Reason != 0) {
        Discard();
        errno = Reason;
        return false;
    }
    TempPath.clear();
    SyncFolder(FolderOf(FinalPath));
    return true;
}

std::string TPendingFile::Release() {
    if (Fd_ < 0) {
        return {};
    }
    const bool Closed = ::close(Fd_) == 0;
    Fd_ = -1;
    if (!Closed) {
        Discard();
        return {};
    }
    return std::exchange(TempPath, std::string());
}

void TPendingFile::Discard() {
    const int Reason = errno; // the failure that led here stays the one reported
    if (Fd_ >= 0) {
        ::close(Fd_);
        Fd_ = -1;
    }
    if (!TempPath.empty()) {
        ::unlink(TempPath.c_str());
        TempPath.clear();
    }
    errno = Reason;
}

} // namespace install
