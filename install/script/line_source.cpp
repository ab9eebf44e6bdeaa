// Line sources: one line-splitting loop over the bytes that a string or a file delivers.
#include "script/line_source.h"

#include "script/script_text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

namespace {
constexpr int CR = 13;
constexpr int LF = 10;
constexpr int CtrlZ = 26;
} // namespace

int TLineSource::PeekByte() {
    while (ChunkPos == Chunk.size()) {
        if (Exhausted)
            return -1;
        Chunk = NextChunk();
        ChunkPos = 0;
        Exhausted = Chunk.empty();
    }
    return static_cast<unsigned char>(Chunk[ChunkPos]);
}

bool TLineSource::AtEnd() {
    const int C = PeekByte();
    return C < 0 || C == CtrlZ;
}

std::string TLineSource::ReadLine() {
    std::string Line;
    for (;;) {
        const int C = PeekByte();
        if (C < 0 || C == CtrlZ) // a Ctrl-Z stays unread, so AtEnd reports it from now on
            break;
        SkipByte();
        if (C == CR) {
            if (PeekByte() == LF)
                SkipByte();
            break;
        }
        if (C == LF)
            break;
        if (Line.size() < MaxLineLength)
            Line.push_back(static_cast<char>(C));
    }
    return Line;
}

std::string_view TStringLineSource::NextChunk() {
    if (Delivered)
        return {};
    Delivered = true;
    return Text;
}

std::unique_ptr<TFileLineSource> TFileLineSource::Open(const std::string& Path) {
    // Non-blocking, so that a FIFO cannot hang the open.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0)
        return nullptr;
    // Only a regular file is a script: a folder, FIFO, device or socket counts as a script that is not there
    // (a FIFO would wait for a writer, /dev/zero would never end).
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || ::fcntl(Fd, F_SETFL, 0) != 0) {
        ::close(Fd);
        return nullptr;
    }
    return std::unique_ptr<TFileLineSource>(new TFileLineSource(Fd, Path));
}

TFileLineSource::~TFileLineSource() {
    ::close(Fd);
}

std::string_view TFileLineSource::NextChunk() {
    for (;;) {
        const ssize_t N = ::read(Fd, Buffer.data(), Buffer.size());
        if (N >= 0)
            return {Buffer.data(), static_cast<std::size_t>(N)};
        if (errno != EINTR)
            throw EScriptReadError(Path);
    }
}

} // namespace install
