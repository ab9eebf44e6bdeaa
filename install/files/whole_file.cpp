// Reading and writing whole files.
#include "files/whole_file.h"

#include "files/descriptor.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

// Writes and reads whole files through descriptors, repeating calls that a signal interrupts and
// leaving the reason for a failure in errno. Both readers by name open with the same flags and
// hand the descriptor to ReadOpened, which tests the opened file itself before ReadWholeFd gathers
// its content. WriteAll carries on after a short write with what is left.
bool WriteAll(int Fd, std::string_view Text) {
    while (!Text.empty()) {
        const ssize_t Done = ::write(Fd, Text.data(), Text.size());
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done <= 0) {
            if (Done == 0)
                errno = ENOSPC; // a write that takes nothing finds no room
            return false;
        }
        Text.remove_prefix(static_cast<std::size_t>(Done));
    }
    return true;
}

std::optional<std::string> ReadWholeFd(int Fd, std::size_t MaxBytes) {
    std::string Text;
    std::array<char, 16384> Block{};
    for (;;) {
        const ssize_t Got = ::pread(Fd, Block.data(), Block.size(), static_cast<off_t>(Text.size()));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return std::nullopt;
        if (Got == 0)
            return Text;
        // Tested before appending, so Text never outgrows MaxBytes, while a file of exactly that
        // size passes. With a limit of 4, a first block of 9 bytes gives 0 + 9 > 4 and is refused.
        if (Text.size() + static_cast<std::size_t>(Got) > MaxBytes) {
            errno = EFBIG;
            return std::nullopt;
        }
        Text.append(Block.data(), static_cast<std::size_t>(Got));
    }
}

namespace {

// The content of File, a regular file, described in Info once it is open.
std::optional<std::string> ReadOpened(const TFd& File, struct stat& Info, std::size_t MaxBytes) {
    if (!File || ::fstat(File.Get(), &Info) != 0)
        return std::nullopt;
    if (!S_ISREG(Info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    return ReadWholeFd(File.Get(), MaxBytes);
}

// The file's type is known only after opening: O_NONBLOCK keeps the open from waiting for a FIFO's
// writer, and O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int ReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

} // namespace

std::optional<std::string> ReadWholeFile(const std::string& Path, TLinks Links, std::size_t MaxBytes) {
    struct stat Info {};
    return ReadOpened(TFd(::open(Path.c_str(), ReadFlags | (Links == TLinks::NoFollow ? O_NOFOLLOW : 0))),
                      Info, MaxBytes);
}

std::optional<std::string> ReadWholeFileAt(int FolderFd, const std::string& Name, struct stat& Info,
                                           std::size_t MaxBytes) {
    return ReadOpened(TFd(::openat(FolderFd, Name.c_str(), ReadFlags | O_NOFOLLOW)), Info, MaxBytes);
}

} // namespace install
