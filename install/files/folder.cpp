// Open folders.
#include "files/folder.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace install {

TFolder TFolder::Open(const std::string& Path) {
    TFd Descriptor(::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The reason is taken before the path is copied, since later calls may change errno.
    const int Reason = Descriptor ? 0 : errno;
    TFolder Folder(std::move(Descriptor), Path);
    Folder.OpenError_ = Reason;
    return Folder;
}

std::string TFolder::PathOf(std::string_view Name) const {
    std::string Path = Path_;
    // A '/' is added only where missing: "/" and "etc" give "/etc", as does an empty Path_.
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    Path += Name;
    return Path;
}

bool TFolder::Sync() const {
    return ::fsync(Descriptor_.Get()) == 0;
}

} // namespace install
