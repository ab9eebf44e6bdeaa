// Line sources: one line-splitting loop over the bytes that a string or a file delivers.
#include "script/line_source.h"

#include "script/script_text.h"
#include "text/text_length.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

namespace {

// The bytes of Text up to a UTF-8 sequence at its end that is cut short.
std::size_t WholeUtf8Prefix(std::string_view Text) {
    for (std::size_t Back = 1; Back <= 3 && Back <= Text.size(); ++Back) {
        const auto Byte = static_cast<unsigned char>(Text[Text.size() - Back]);
        if ((Byte & 0xC0) == 0x80)
            continue; // a continuation byte: the sequence starts further back
        const std::size_t Length = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC0 ? 2 : 1;
        return Length > Back ? Text.size() - Back : Text.size();
    }
    return Text.size();
}

constexpr int CR = 13;
constexpr int LF = 10;
constexpr int CtrlZ = 26;
} // namespace

int TLineSource::PeekByte() {
    while (ChunkPos == Chunk.size()) {
        if (Exhausted)
            return -1;
        Taken += Chunk.size();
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

// A line cut at its first MaxLineLength characters, counted as the 255-character limits count them: of a
// line that is UTF-8 its characters, of any other its bytes. No more of it is kept than those characters can
// take; a UTF-8 character cut short there is left out.
std::string TLineSource::ReadLine() {
    constexpr std::size_t MaxBytes = 4 * MaxLineLength; // the longest UTF-8 characters
    std::string Line;
    bool Cut = false;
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
        if (Line.size() < MaxBytes)
            Line.push_back(static_cast<char>(C));
        else
            Cut = true;
    }
    if (Cut) {
        const std::size_t Whole = WholeUtf8Prefix(Line);
        if (IsUtf8Text(std::string_view(Line).substr(0, Whole)))
            Line.resize(Whole);
    }
    Line.resize(PrefixBytes(Line, MaxLineLength));
    return Line;
}

std::string_view TStringLineSource::NextChunk() {
    if (Delivered)
        return {};
    Delivered = true;
    return std::string_view(Text).substr(From);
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
