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

// The open file FileName, or -1 when it cannot be opened or is a folder (which opens, but holds no bytes).
int OpenFile(const std::string& FileName) {
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat Info {};
    if (Fd >= 0 && (::fstat(Fd, &Info) != 0 || S_ISDIR(Info.st_mode))) {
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
