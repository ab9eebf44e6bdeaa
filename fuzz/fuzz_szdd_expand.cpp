// Fuzz target: any bytes as a source file for the LZ layer, expanded (SZDD) or copied (anything else).
//
// The result is compared with a small decoder of our own: a compressed source expands to exactly the length
// its header gives, or fails with LzErrorRead when its data ends early; any other source is copied byte for
// byte. The same source is then copied twice more inside a series (one shared decompressor), which must give
// the same result each time.
#include "installer/copy/lz_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

using namespace install;

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "fuzz_szdd_expand: %s\n", What);
    std::abort();
}

void Require(bool Condition, const char* What) {
    if (!Condition)
        Fail(What);
}

constexpr std::size_t HeaderSize = 14;
constexpr std::string_view Signature("SZDD\x88\xF0\x27\x33", 8);

// A file held in memory, with a path that opens it.
class TMemoryFile {
public:
    TMemoryFile() : Fd(::memfd_create("fuzz", MFD_CLOEXEC)) { Require(Fd >= 0, "no memory file"); }
    ~TMemoryFile() { ::close(Fd); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    void Fill(std::string_view Bytes) {
        Require(::ftruncate(Fd, 0) == 0 &&
                    ::pwrite(Fd, Bytes.data(), Bytes.size(), 0) == static_cast<ssize_t>(Bytes.size()),
                "the memory file cannot be written");
    }
    // Empties the file and puts its position at the start, for a copy into it.
    void Reset() {
        Require(::ftruncate(Fd, 0) == 0 && ::lseek(Fd, 0, SEEK_SET) == 0, "the memory file cannot be reset");
    }
    std::string Content() const {
        std::string Bytes;
        std::array<char, 65536> Block{};
        for (off_t Offset = 0;;) {
            const ssize_t N = ::pread(Fd, Block.data(), Block.size(), Offset);
            Require(N >= 0, "the memory file cannot be read");
            if (N == 0)
                return Bytes;
            Bytes.append(Block.data(), static_cast<std::size_t>(N));
            Offset += N;
        }
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(Fd); }
    int Descriptor() const { return Fd; }

private:
    int Fd;
};

// The expanded data of a normal SZDD file of mode 'A', or nothing when its data ends before Length bytes.
// LZSS over a 4096-byte window that starts filled with blanks, written from position 4096 - 16: each control
// byte, lowest bit first, announces a literal byte (bit set) or a match of two bytes (bit clear) that copies
// (second & 15) + 3 bytes from window position first + (second & 0xF0) * 16.
std::optional<std::string> ReferenceExpand(std::string_view Data, std::uint32_t Length) {
    std::array<unsigned char, 4096> Window{};
    Window.fill(' ');
    std::size_t Pos = 4096 - 16;
    std::string Out;
    std::size_t In = HeaderSize;
    const auto Emit = [&](unsigned char Byte) {
        Out += static_cast<char>(Byte);
        Window[Pos] = Byte;
        Pos = (Pos + 1) & 4095;
    };
    while (Out.size() < Length) {
        if (In >= Data.size())
            return std::nullopt;
        const auto Control = static_cast<unsigned char>(Data[In++]);
        for (int Bit = 0; Bit < 8 && Out.size() < Length; ++Bit) {
            if ((Control >> Bit) & 1) {
                if (In >= Data.size())
                    return std::nullopt;
                Emit(static_cast<unsigned char>(Data[In++]));
                continue;
            }
            if (In + 1 >= Data.size())
                return std::nullopt;
            const auto First = static_cast<unsigned char>(Data[In]);
            const auto Second = static_cast<unsigned char>(Data[In + 1]);
            In += 2;
            std::size_t From = First | ((Second & 0xF0U) << 4);
            for (int N = (Second & 0x0F) + 3; N > 0 && Out.size() < Length; --N) {
                Emit(Window[From]);
                From = (From + 1) & 4095;
            }
        }
    }
    return Out;
}

bool IsCompressed(std::string_view Data) {
    return Data.size() >= HeaderSize && Data.substr(0, Signature.size()) == Signature && Data[8] == 'A';
}

std::uint32_t HeaderLength(std::string_view Data) {
    std::uint32_t Length = 0;
    for (std::size_t I = 0; I < 4; ++I)
        Length |= static_cast<std::uint32_t>(static_cast<unsigned char>(Data[10 + I])) << (8 * I);
    return Length;
}

struct TCopyResult {
    std::int64_t Result = 0;
    std::string Output;
    bool operator==(const TCopyResult&) const = default;
};

TCopyResult Copy(TLzFile& Source, TMemoryFile& Dest) {
    Dest.Reset();
    std::uint64_t LastProgress = 0;
    const std::int64_t Result = LZCopy(Source, Dest.Descriptor(), [&](std::uint64_t Done) {
        Require(Done >= LastProgress, "the progress went backwards");
        LastProgress = Done;
    });
    TCopyResult Copied{Result, Dest.Content()};
    if (Result >= 0) {
        Require(static_cast<std::uint64_t>(Result) == Copied.Output.size(),
                "the result differs from the bytes written");
        Require(LastProgress <= Copied.Output.size(), "the progress passed the bytes written");
    } else {
        Require(Result == LzErrorRead, "a failure other than a read error on a memory file");
    }
    return Copied;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    // A header may promise up to 4 GB, but the data of an input expands to at most nine times its size, so
    // every copy ends quickly.
    TMemoryFile Source;
    Source.Fill(Input);
    TMemoryFile Dest;
    const std::unique_ptr<TLzFile> File = LZOpenFile(Source.Path());
    Require(File != nullptr, "a memory file does not open");
    Require(File->Compressed() == IsCompressed(Input), "the layer takes the wrong files for compressed");

    const TCopyResult Single = Copy(*File, Dest);
    if (!File->Compressed()) {
        Require(File->Length() == Size, "a plain file's length is not its size");
        Require(Single.Result == static_cast<std::int64_t>(Size) && Single.Output == Input,
                "a plain file is not copied unchanged");
    } else {
        Require(File->Length() == HeaderLength(Input), "the length differs from the header's");
        const std::optional<std::string> Expected = ReferenceExpand(Input, HeaderLength(Input));
        if (Expected) {
            Require(Single.Result == static_cast<std::int64_t>(Expected->size()),
                    "a complete compressed file does not expand to its length");
            Require(Single.Output == *Expected, "the expanded data differs from the reference decoder");
        } else {
            Require(Single.Result == LzErrorRead, "compressed data that ends early is not a read error");
        }
    }

    LZStart();
    const TCopyResult First = Copy(*File, Dest);
    const TCopyResult Second = Copy(*File, Dest);
    LZDone();
    Require(First == Single && Second == Single, "a copy inside a series differs from a single copy");
    return 0;
}
