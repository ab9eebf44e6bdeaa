// The LZ expansion layer over libmspack.
#include "installer/copy/lz_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mspack.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace install {

// Our own file callbacks let the library read the opened source and write the caller's destination, so that
// bytes are counted, read and write errors told apart, and decoding stopped at the header's length.

namespace {

constexpr std::size_t SzddHeaderSize = 14;
constexpr std::array<unsigned char, 8> SzddSignature = {'S', 'Z', 'D', 'D', 0x88, 0xF0, 0x27, 0x33};
constexpr unsigned char SzddModeA = 'A';
constexpr std::size_t BlockSize = 64 * 1024;
// What one call copies inside the kernel: the progress hook runs after each.
constexpr std::size_t KernelChunk = 2 * 1024 * 1024;

// The state of one copy; the library's two file handles, input and output, both point at it. The library
// hands over its output one byte at a time, so the bytes are gathered into blocks here before they are
// written.
struct TCopyState {
    int SourceFd = -1;
    int DestFd = -1;
    std::uint64_t Expected = 0;   // length from the header
    std::uint64_t SourceSize = 0; // size of the compressed file at open
    timespec SourceModified{};    // its modification time then
    std::uint64_t Written = 0;
    std::unique_ptr<unsigned char[]> Block = std::make_unique_for_overwrite<unsigned char[]>(BlockSize);
    unsigned char* Next = Block.get(); // where the next byte goes; those before it wait to be written
    // Where Block is full or the header's length is reached: below it, a byte takes the short way in.
    unsigned char* Limit = Block.get();
    bool ReadFailed = false;
    bool WriteFailed = false;
    int Errno = 0;     // the system's reason for the failed read or write
    bool Full = false; // the header's length was reached and decoding stopped there
    const TLzProgress* Progress = nullptr;
    std::exception_ptr HookError;

    // Bytes waiting in Block.
    std::size_t Fill() const { return static_cast<std::size_t>(Next - Block.get()); }
    // Bytes taken from the library, written or waiting in Block.
    std::uint64_t Accepted() const { return Written + Fill(); }
    void MeasureRoom() { Limit = Next + std::min<std::uint64_t>(BlockSize - Fill(), Expected - Accepted()); }
};

// Writes all of Size bytes; false on a failed write.
bool WriteAll(int Fd, const void* Data, std::size_t Size) {
    const auto* Bytes = static_cast<const unsigned char*>(Data);
    while (Size > 0) {
        const ssize_t Done = ::write(Fd, Bytes, Size);
        if (Done < 0 && errno == EINTR) {
            continue;
        }
        if (Done <= 0) {
            if (Done == 0) {
                errno = ENOSPC; // a write that takes nothing finds no room
            }
            return false;
        }
        Bytes += Done;
        Size -= static_cast<std::size_t>(Done);
    }
    return true;
}

// Reads up to Size bytes, short only at the end of the file; -1 on a failed read. From the file's offset, or
// from Offset without moving it.
ssize_t ReadFull(int Fd, void* Data, std::size_t Size, std::optional<off_t> Offset = std::nullopt) {
    auto* Bytes = static_cast<unsigned char*>(Data);
    std::size_t Total = 0;
    while (Total < Size) {
        const ssize_t Done =
            Offset ? ::pread(Fd, Bytes + Total, Size - Total, *Offset + static_cast<off_t>(Total))
                   : ::read(Fd, Bytes + Total, Size - Total);
        if (Done < 0 && errno == EINTR) {
            continue;
        }
        if (Done < 0) {
            return -1;
        }
        if (Done == 0) {
            break;
        }
        Total += static_cast<std::size_t>(Done);
    }
    return static_cast<ssize_t>(Total);
}

// Calls the progress hook. An exception from it must not pass through the library's C frames: it is kept,
// the copy stops as if the write had failed, and LZCopy raises it again once the library has returned.
bool ReportProgress(TCopyState& State) {
    if (State.Progress == nullptr || !*State.Progress) {
        return true;
    }
    try {
        (*State.Progress)(State.Written);
    } catch (...) {
        State.HookError = std::current_exception();
        return false;
    }
    return true;
}

// The library's "file names" are pointers to the copy's state: it passes them through to these callbacks
// unchanged.
mspack_file* EndOpen(mspack_system*, const char* Name, int) {
    return reinterpret_cast<mspack_file*>(const_cast<char*>(Name));
}

TCopyState& StateOf(mspack_file* File) {
    return *reinterpret_cast<TCopyState*>(File);
}

void EndClose(mspack_file*) {
    // The caller owns both descriptors and closes them itself.
}

int EndRead(mspack_file* File, void* Buffer, int Bytes) {
    TCopyState& State = StateOf(File);
    const ssize_t Done = ReadFull(State.SourceFd, Buffer, static_cast<std::size_t>(Bytes));
    if (Done < 0) {
        State.ReadFailed = true;
        State.Errno = errno;
        return -1;
    }
    return static_cast<int>(Done);
}

// Writes the gathered block; false (and WriteFailed) when that fails.
bool FlushBlock(TCopyState& State) {
    if (State.Fill() == 0) {
        return true;
    }
    if (!WriteAll(State.DestFd, State.Block.get(), State.Fill())) {
        State.WriteFailed = true;
        State.Errno = errno;
        return false;
    }
    State.Written += State.Fill();
    State.Next = State.Block.get();
    State.MeasureRoom();
    return ReportProgress(State);
}

// The long way of EndWrite: several bytes, a full block, or the header's length reached. Kept out of line, so
// that the short way saves no registers.
[[gnu::noinline]] int TakeOutput(TCopyState& State, const unsigned char* Data, int Bytes) {
    // The header's length is the file's length: data past it is dropped (an empty file compressed by some
    // tools carries a stray byte), and decoding stops there, so bad data cannot expand without end.
    const auto Size = static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(Bytes), State.Expected - State.Accepted()));
    for (std::size_t Taken = 0; Taken < Size;) {
        const std::size_t Part = std::min(Size - Taken, BlockSize - State.Fill());
        State.Next = std::copy_n(Data + Taken, Part, State.Next);
        Taken += Part;
        if (State.Fill() == BlockSize && !FlushBlock(State)) {
            return -1;
        }
    }
    State.MeasureRoom();
    if (Size < static_cast<std::size_t>(Bytes)) {
        State.Full = true;
        return -1;
    }
    return Bytes;
}

// Called for every byte the library decodes, so the common case, one byte and room for it, is kept short.
int EndWrite(mspack_file* File, void* Buffer, int Bytes) {
    TCopyState& State = StateOf(File);
    if (Bytes == 1 && State.Next != State.Limit) [[likely]] {
        *State.Next++ = *static_cast<const unsigned char*>(Buffer);
        return 1;
    }
    return TakeOutput(State, static_cast<const unsigned char*>(Buffer), Bytes);
}

int EndSeek(mspack_file* File, off_t Offset, int Mode) {
    const int Whence = Mode == MSPACK_SYS_SEEK_START ? SEEK_SET
                       : Mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
                                                     : SEEK_END;
    return ::lseek(StateOf(File).SourceFd, Offset, Whence) < 0 ? -1 : 0;
}

off_t EndTell(mspack_file* File) {
    return ::lseek(StateOf(File).SourceFd, 0, SEEK_CUR);
}

void EndMessage(mspack_file*, const char*, ...) {
    // The library's warnings are not shown: a failed copy is reported by its result.
}

void* EndAlloc(mspack_system*, std::size_t Bytes) {
    return std::malloc(Bytes);
}

void EndFree(void* Pointer) {
    std::free(Pointer);
}

void EndCopy(void* Source, void* Dest, std::size_t Bytes) {
    std::memcpy(Dest, Source, Bytes);
}

mspack_system LzSystem = {EndOpen,    EndClose, EndRead, EndWrite, EndSeek, EndTell,
                          EndMessage, EndAlloc, EndFree, EndCopy,  nullptr};

struct TDecompressorDeleter {
    void operator()(msszdd_decompressor* D) const { mspack_destroy_szdd_decompressor(D); }
};
using TDecompressor = std::unique_ptr<msszdd_decompressor, TDecompressorDeleter>;

// The decompressor of the current series, if one is running.
TDecompressor SeriesDecompressor;

TDecompressor MakeDecompressor() {
    int SelfTest = 0;
    MSPACK_SYS_SELFTEST(SelfTest);
    if (SelfTest != MSPACK_ERR_OK) {
        return nullptr;
    }
    return TDecompressor(mspack_create_szdd_decompressor(&LzSystem));
}

// What the first bytes of a file say it is.
enum THeader { hdPlain, hdCompressed, hdUnreadable };

// Compressed when the file starts with a normal SZDD header of mode 'A' (Length is then its expanded length),
// plain when it starts otherwise or is too short for one, unreadable (errno) when its first bytes cannot be
// read: a read error is never taken for a plain file.
THeader ReadSzddHeader(int Fd, std::uint64_t& Length) {
    std::array<unsigned char, SzddHeaderSize> Header{};
    const ssize_t Got = ReadFull(Fd, Header.data(), Header.size(), 0);
    if (Got < 0) {
        return hdUnreadable;
    }
    if (Got != static_cast<ssize_t>(Header.size()) ||
        std::memcmp(Header.data(), SzddSignature.data(), SzddSignature.size()) != 0 ||
        Header[8] != SzddModeA) {
        return hdPlain;
    }
    Length = 0;
    for (std::size_t I = 0; I < 4; ++I) {
        Length |= static_cast<std::uint64_t>(Header[10 + I]) << (8 * I);
    }
    return hdCompressed;
}

// A failure whose reason, if the system gave one, is left in errno.
std::int64_t Failure(std::int64_t Result, int Reason) {
    errno = Reason;
    return Result;
}

// True when the source still has the size and modification time it had when it was opened: a file
// rewritten in place while it is copied, even to the same size, would install as a mix of two versions.
bool Unchanged(int Fd, std::uint64_t SizeAtOpen, const timespec& ModifiedAtOpen) {
    struct stat Info {};
    return ::fstat(Fd, &Info) == 0 && static_cast<std::uint64_t>(Info.st_size) == SizeAtOpen &&
           Info.st_mtim.tv_sec == ModifiedAtOpen.tv_sec && Info.st_mtim.tv_nsec == ModifiedAtOpen.tv_nsec;
}

// A plain source gives exactly the bytes of its size at open: a file that grows or shrinks while it is read
// would install as neither its old nor its new content.
// Copies up to Size bytes from the source's start inside the kernel, which passes them from file to file
// without this process's memory, or shares the data where the file system can (a reflink). Returns the bytes
// copied; it stops quietly at the first failure, at an early end or where the file systems cannot copy
// between them, and the block copy goes on from there and tells what went wrong.
std::uint64_t CopyInKernel(int SourceFd, std::uint64_t Size, int DestFd, const TLzProgress& Progress) {
    off_t Copied = 0;
    while (static_cast<std::uint64_t>(Copied) < Size) {
        const auto Want = static_cast<std::size_t>(
            std::min<std::uint64_t>(KernelChunk, Size - static_cast<std::uint64_t>(Copied)));
        const ssize_t Done = ::copy_file_range(SourceFd, &Copied, DestFd, nullptr, Want, 0);
        if (Done < 0 && errno == EINTR) {
            continue;
        }
        if (Done <= 0) {
            break;
        }
        if (Progress) {
            Progress(static_cast<std::uint64_t>(Copied));
        }
    }
    return static_cast<std::uint64_t>(Copied);
}

// The source is read at explicit offsets, whatever its descriptor's offset.
std::int64_t CopyPlain(int SourceFd, std::uint64_t SizeAtOpen, const timespec& ModifiedAtOpen, int DestFd,
                       const TLzProgress& Progress) {
    std::uint64_t Written = CopyInKernel(SourceFd, SizeAtOpen, DestFd, Progress);
    // What the kernel did not copy goes in blocks, read on to the end so that a source that grew is seen;
    // after a complete copy the size and time it has now tell that.
    std::vector<unsigned char> Block(Written < SizeAtOpen ? BlockSize : 0);
    while (Written < SizeAtOpen) {
        const ssize_t Got = ReadFull(SourceFd, Block.data(), Block.size(), static_cast<off_t>(Written));
        if (Got < 0) {
            return Failure(LzErrorRead, errno);
        }
        if (Got == 0 || Written + static_cast<std::uint64_t>(Got) > SizeAtOpen) {
            return Failure(LzErrorRead, 0);
        }
        if (!WriteAll(DestFd, Block.data(), static_cast<std::size_t>(Got))) {
            return Failure(LzErrorWrite, errno);
        }
        Written += static_cast<std::uint64_t>(Got);
        if (Progress) {
            Progress(Written);
        }
    }
    if (!Unchanged(SourceFd, SizeAtOpen, ModifiedAtOpen)) {
        return Failure(LzErrorRead, 0);
    }
    return static_cast<std::int64_t>(Written);
}

std::int64_t CopyExpanded(TCopyState& State) {
    TDecompressor OwnDecompressor;
    msszdd_decompressor* Decompressor = SeriesDecompressor.get();
    if (Decompressor == nullptr) {
        OwnDecompressor = MakeDecompressor();
        Decompressor = OwnDecompressor.get();
    }
    if (Decompressor == nullptr) {
        return Failure(LzErrorRead, ENOMEM);
    }
    const auto* Ends = reinterpret_cast<const char*>(&State);
    msszddd_header* Header = Decompressor->open(Decompressor, Ends);
    if (Header == nullptr) {
        return Failure(LzErrorRead, State.Errno);
    }
    State.MeasureRoom();
    const int Result = Decompressor->extract(Decompressor, Header, Ends);
    Decompressor->close(Decompressor, Header);
    const bool Flushed = !State.HookError && FlushBlock(State);
    if (State.HookError) {
        std::rethrow_exception(State.HookError);
    }
    if (State.WriteFailed || !Flushed) {
        return Failure(LzErrorWrite, State.Errno);
    }
    const bool Completed = Result == MSPACK_ERR_OK || (Result == MSPACK_ERR_WRITE && State.Full);
    if (!Completed || State.ReadFailed || State.Written != State.Expected) {
        return Failure(LzErrorRead, State.Errno);
    }
    if (!Unchanged(State.SourceFd, State.SourceSize, State.SourceModified)) {
        return Failure(LzErrorRead, 0);
    }
    return static_cast<std::int64_t>(State.Written);
}

} // namespace

TLzFile::~TLzFile() {
    ::close(Fd);
}

std::unique_ptr<TLzFile> LZOpenFile(const std::string& Path) {
    // Non-blocking, so that a pipe or device given as a source cannot hang the open; only regular files are
    // kept, and on those the flag changes nothing, so it stays.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (Fd < 0) {
        return nullptr;
    }
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        const int Reason = S_ISREG(Info.st_mode) ? errno : 0; // not a regular file: no system reason
        ::close(Fd);
        errno = Reason;
        return nullptr;
    }
    const auto Size = static_cast<std::uint64_t>(Info.st_size);
    std::uint64_t Length = Size;
    const THeader Header = ReadSzddHeader(Fd, Length);
    std::unique_ptr<TLzFile> File(
        new TLzFile(Fd, Header == hdCompressed, Length, Size, Info.st_mtim, Info.st_mode & 0777));
    if (Header == hdUnreadable) {
        File->HeaderError_ = errno;
    }
    return File;
}

std::unique_ptr<TLzFile> LZOpenPlain(int Fd) {
    struct stat Info {};
    if (::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
        const int Reason = S_ISREG(Info.st_mode) ? errno : 0;
        ::close(Fd);
        errno = Reason;
        return nullptr;
    }
    const auto Size = static_cast<std::uint64_t>(Info.st_size);
    return std::unique_ptr<TLzFile>(new TLzFile(Fd, false, Size, Size, Info.st_mtim, Info.st_mode & 0777));
}

std::int64_t LZCopy(TLzFile& Source, int DestFd, const TLzProgress& Progress) {
    if (Source.HeaderError_ != 0) {
        return Failure(LzErrorRead, Source.HeaderError_);
    }
    if (!Source.Compressed_) {
        return CopyPlain(Source.Fd, Source.SizeAtOpen, Source.ModifiedAtOpen, DestFd, Progress);
    }
    if (::lseek(Source.Fd, 0, SEEK_SET) != 0) {
        return Failure(LzErrorRead, errno);
    }
    TCopyState State;
    State.SourceFd = Source.Fd;
    State.DestFd = DestFd;
    State.Expected = Source.Length_;
    State.SourceSize = Source.SizeAtOpen;
    State.SourceModified = Source.ModifiedAtOpen;
    State.Progress = &Progress;
    return CopyExpanded(State);
}

void LZStart() {
    if (!SeriesDecompressor) {
        SeriesDecompressor = MakeDecompressor();
    }
}

void LZDone() {
    SeriesDecompressor.reset();
}

} // namespace install
