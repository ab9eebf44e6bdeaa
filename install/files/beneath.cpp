// Opening beneath a folder: openat2 where the kernel has it, else a walk of O_NOFOLLOW opens.
#include "files/beneath.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace install {

namespace {

// Set once a call shows that the kernel has no openat2.
std::atomic<bool> NoOpenat2{false};

// The next part of Rest, which loses it and the '/' after it.
std::string_view NextPart(std::string_view& Rest) {
    const std::size_t Slash = Rest.find('/');
    // Without a '/' left, Slash is npos and the part is all of Rest: "a/b" gives "a" and leaves
    // "b", then "b" leaves nothing.
    const std::string_view Part = Rest.substr(0, Slash);
    Rest = Slash == std::string_view::npos ? std::string_view() : Rest.substr(Slash + 1);
    return Part;
}

} // namespace

bool IsPlainRelativePath(std::string_view Relative) {
    if (Relative.empty())
        return true;
    while (true) {
        const std::size_t Slash = Relative.find('/');
        const std::string_view Part = Relative.substr(0, Slash);
        // An empty part stands for a '/' at the start, at the end or doubled ("/a", "a/", "a//b").
        // A NUL is refused because c_str() would end there, and the kernel would open a shorter
        // path than the one checked.
        if (Part.empty() || Part == "." || Part == ".." || Part.find('\0') != std::string_view::npos)
            return false;
        if (Slash == std::string_view::npos)
            return true;
        Relative.remove_prefix(Slash + 1);
    }
}

std::optional<std::string> PathBelow(std::string_view Folder, std::string_view Path) {
    // The size test keeps "/" itself from being trimmed to nothing.
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.remove_suffix(1);
    if (Path == Folder)
        return std::string();
    // For "/opt/app" Start is 9, so Path[8] has to be '/', which keeps "/opt/apple" out. The root
    // already ends in its separator, hence 1. The size test below goes first so that the index
    // stays in range.
    const std::size_t Start = Folder == "/" ? 1 : Folder.size() + 1;
    if (Path.size() <= Start || !Path.starts_with(Folder) || Path[Start - 1] != '/')
        return std::nullopt;
    const std::string_view Below = Path.substr(Start);
    if (!IsPlainRelativePath(Below))
        return std::nullopt;
    return std::string(Below);
}

TFd OpenBeneath(int FolderFd, std::string_view Relative, int Flags) {
    // Neither route passes a creation mode, which O_CREAT would need.
    if (!IsPlainRelativePath(Relative) || (Flags & O_CREAT) != 0) {
        errno = EINVAL;
        return TFd();
    }
    // Relaxed order is enough: the flag only turns true and guards no other data, so a thread that
    // misses it merely repeats the failing call.
    if (!NoOpenat2.load(std::memory_order_relaxed)) {
        open_how How{};
        How.flags = static_cast<std::uint64_t>(Flags | O_CLOEXEC | O_NOFOLLOW);
        How.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        // openat2 takes no empty path, so "." names the folder itself.
        const std::string Path = Relative.empty() ? std::string(".") : std::string(Relative);
        for (;;) {
            const long Fd = ::syscall(SYS_openat2, FolderFd, Path.c_str(), &How, sizeof How);
            if (Fd >= 0)
                return TFd(static_cast<int>(Fd));
            if (errno == EINTR || errno == EAGAIN)
                continue; // a rename elsewhere on the system made the kernel give up once
            // Only a missing system call leads to the walk; any other error is the answer, left in
            // errno.
            if (errno != ENOSYS)
                return TFd();
            break;
        }
        NoOpenat2.store(true, std::memory_order_relaxed);
    }
    return OpenBeneathByWalk(FolderFd, Relative, Flags);
}

TFd OpenBeneathByWalk(int FolderFd, std::string_view Relative, int Flags) {
    if (!IsPlainRelativePath(Relative) || (Flags & O_CREAT) != 0) {
        errno = EINVAL;
        return TFd();
    }
    if (Relative.empty())
        return TFd(::openat(FolderFd, ".", Flags | O_CLOEXEC));
    TFd Folder;
    int At = FolderFd;
    std::string_view Rest = Relative;
    for (;;) {
        const std::string Part(NextPart(Rest));
        // A plain path has no '/' at its end, so Rest is empty only once the last part is taken;
        // that one gets the caller's Flags.
        if (Rest.empty())
            return TFd(::openat(At, Part.c_str(), Flags | O_CLOEXEC | O_NOFOLLOW));
        // The open runs before the assignment closes the previous folder, so At is still valid for
        // it. For "a/b/c", b is opened from a, then a is closed. FolderFd stays the caller's and
        // is never closed here.
        Folder = TFd(::openat(At, Part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        if (!Folder)
            return TFd();
        At = Folder.Get();
    }
}

} // namespace install
