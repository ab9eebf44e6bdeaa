// Open folders.
#include "files/folder.h"

#include <fcntl.h>
#include <unistd.h>

namespace install {

TFolder TFolder::Open(const std::string& Path) {
    return TFolder(TFd(::open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), Path);
}

std::string TFolder::PathOf(std::string_view Name) const {
    std::string Path = Path_;
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    Path += Name;
    return Path;
}

bool TFolder::Sync() const {
    return ::fsync(Descriptor_.Get()) == 0;
}

} // namespace install
