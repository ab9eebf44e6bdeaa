// Writing a whole file at once: readers see the old file or the complete new one, never a part.
#include "progman/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace install::progman {

namespace {

bool WriteAll(int Fd, std::string_view Text) {
    while (!Text.empty()) {
        const ssize_t Written = ::write(Fd, Text.data(), Text.size());
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            return false;
        Text.remove_prefix(static_cast<std::size_t>(Written));
    }
    return true;
}

// The temporary file's name is hidden and does not end in the real file's suffix, so menu readers skip it.
std::string TemporaryPattern(const std::filesystem::path& Path) {
    return (Path.parent_path() / ("." + Path.filename().string() + ".XXXXXX")).string();
}

} // namespace

TWriteResult WriteFileAtomically(const std::filesystem::path& Path, std::string_view Text, TWriteMode Mode) {
    std::string Temporary = TemporaryPattern(Path);
    const int Fd = ::mkstemp(Temporary.data());
    if (Fd < 0)
        return TWriteResult::Failed;
    const mode_t Umask = ::umask(0); // single-threaded: read by setting it back at once
    ::umask(Umask);
    const bool Complete = WriteAll(Fd, Text) && ::fchmod(Fd, 0644 & ~Umask) == 0 && ::fsync(Fd) == 0;
    const bool Closed = ::close(Fd) == 0;
    TWriteResult Result = TWriteResult::Failed;
    if (Complete && Closed) {
        if (Mode == TWriteMode::Replace) {
            if (::rename(Temporary.c_str(), Path.c_str()) == 0)
                return TWriteResult::Written;
        } else if (::link(Temporary.c_str(), Path.c_str()) == 0) {
            Result = TWriteResult::Written;
        } else if (errno == EEXIST) {
            Result = TWriteResult::Exists;
        }
    }
    ::unlink(Temporary.c_str());
    return Result;
}

} // namespace install::progman
