// Reading a file a block at a time.
#include "file_pieces.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvarn {

namespace {
constexpr std::size_t BlockSize = 64 * 1024;

// The open file FileName, or -1 when it cannot be opened or is no regular file. A folder, a device, a FIFO
// or a socket counts as a file that cannot be opened: it is looked at before it is opened, since opening
// some of them waits (a FIFO without a writer) or acts (a device), and once more after, in case it was
// replaced in between; the open itself never waits.
int OpenFile(const std::string& FileName) {
    struct stat Info {};
    if (::stat(FileName.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return -1;
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (Fd >= 0 && (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode))) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}
} // namespace

TFilePieces::TFilePieces(const std::string& FileName, std::uint64_t Limit)
    : Fd(OpenFile(FileName)), Left(Limit) {
    if (IsOpen())
        Buffer.resize(BlockSize);
}

TFilePieces::~TFilePieces() {
    if (Fd >= 0)
        ::close(Fd);
}

std::string_view TFilePieces::Next() {
    while (IsOpen() && !Failed && Left > 0) {
        const auto Wanted = static_cast<std::size_t>(std::min<std::uint64_t>(Buffer.size(), Left));
        const ssize_t N = ::read(Fd, Buffer.data(), Wanted);
        if (N >= 0) {
            Left -= static_cast<std::uint64_t>(N);
            return {Buffer.data(), static_cast<std::size_t>(N)};
        }
        Failed = errno != EINTR; // an interrupted read is tried again
    }
    return {};
}

} // namespace kelvarn
