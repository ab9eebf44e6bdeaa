// Reading a file a block at a time: which files open, the bytes in order up to the limit, and a read error.
#include "board/file_pieces.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using kelvarn::MaxLessonFileBytes;
using kelvarn::TFilePieces;

// A temporary folder holding one file of Size bytes, "data", whose bytes are not periodic in a block.
class TFileFolder {
public:
    explicit TFileFolder(std::size_t Size) {
        std::string Pattern = (fs::temp_directory_path() / "file-pieces-test-XXXXXX").string();
        if (::mkdtemp(Pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        Root = Pattern;
        for (std::size_t I = 0; I < Size; ++I)
            Bytes += static_cast<char>(I * 7 % 251);
        std::ofstream(Root / "data", std::ios::binary) << Bytes;
    }
    TFileFolder(const TFileFolder&) = delete;
    TFileFolder& operator=(const TFileFolder&) = delete;
    ~TFileFolder() {
        std::error_code Ignored;
        fs::remove_all(Root, Ignored);
    }
    std::string Path(const std::string& Name) const { return (Root / Name).string(); }

    fs::path Root;
    std::string Bytes;
};

struct TReadResult {
    bool Open = false;
    std::string Bytes;
    bool Failed = false;
    std::size_t LongestBlock = 0;
};

TReadResult ReadAll(const std::string& Name, std::uint64_t Limit) {
    TFilePieces File(Name, Limit);
    TReadResult Result{File.IsOpen(), {}, false, 0};
    for (std::string_view Piece = File.Next(); !Piece.empty(); Piece = File.Next()) {
        Result.Bytes += Piece;
        Result.LongestBlock = std::max(Result.LongestBlock, Piece.size());
    }
    Result.Failed = File.ReadFailed();
    EXPECT_TRUE(File.Next().empty()) << Name << ": bytes after the end";
    return Result;
}

constexpr std::size_t FileSize = 200'001; // three whole blocks of 64 KiB and a part of one

// Only a regular file opens, also through a link. A FIFO opens neither without a writer (which would wait for
// one) nor with one that has bytes waiting; a device opens neither when it would read as empty (/dev/null)
// nor when it never ends (/dev/zero).
TEST(FilePieces, OpensRegularFilesOnly) {
    const TFileFolder Folder(FileSize);
    fs::create_directory(Folder.Root / "folder");
    fs::create_symlink(Folder.Path("data"), Folder.Root / "link");
    ASSERT_EQ(::mkfifo(Folder.Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(Folder.Path("fed-fifo").c_str(), 0600), 0);
    const int Feeder = ::open(Folder.Path("fed-fifo").c_str(), O_RDWR | O_NONBLOCK); // its own writer
    ASSERT_GE(Feeder, 0);
    ASSERT_EQ(::write(Feeder, "@\r\n", 3), 3);
    const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string SocketName = Folder.Path("socket");
    ASSERT_LT(SocketName.size(), sizeof Address.sun_path);
    SocketName.copy(Address.sun_path, SocketName.size());
    ASSERT_EQ(::bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address), 0);
    struct TCase {
        std::string Name;
        bool Open;
    };
    const TCase Cases[] = {
        {Folder.Path("data"), true},
        {Folder.Path("link"), true},
        {Folder.Path("missing"), false},
        {Folder.Path("folder"), false},
        {Folder.Path("data/x"), false},
        {Folder.Path("fifo"), false},
        {Folder.Path("fed-fifo"), false},
        {Folder.Path("socket"), false},
        {"/dev/null", false},
        {"/dev/zero", false},
    };
    for (const TCase& Case : Cases) {
        const TReadResult Result = ReadAll(Case.Name, MaxLessonFileBytes);
        EXPECT_EQ(Result.Open, Case.Open) << Case.Name;
        EXPECT_EQ(Result.Bytes.size(), Case.Open ? FileSize : 0) << Case.Name;
        EXPECT_FALSE(Result.Failed) << Case.Name;
    }
    ::close(Socket);
    ::close(Feeder);
}

TEST(FilePieces, GivesTheBytesInOrderUpToTheLimit) {
    const TFileFolder Folder(FileSize);
    const std::uint64_t Limits[] = {MaxLessonFileBytes, FileSize, FileSize - 1, 64 * 1024 + 1, 1, 0};
    for (const std::uint64_t Limit : Limits) {
        const TReadResult Result = ReadAll(Folder.Path("data"), Limit);
        const auto Expected = static_cast<std::size_t>(std::min<std::uint64_t>(Limit, FileSize));
        EXPECT_TRUE(Result.Bytes == Folder.Bytes.substr(0, Expected)) << "limit " << Limit;
        EXPECT_LE(Result.LongestBlock, std::size_t{64 * 1024}) << "limit " << Limit;
        EXPECT_FALSE(Result.Failed) << "limit " << Limit;
    }
}

// The memory of this process opens as a file, but its first bytes lie at address 0, which is not mapped.
TEST(FilePieces, AReadErrorEndsTheBytesAndIsTold) {
    const TReadResult Result = ReadAll("/proc/self/mem", MaxLessonFileBytes);
    EXPECT_TRUE(Result.Open);
    EXPECT_EQ(Result.Bytes, "");
    EXPECT_TRUE(Result.Failed);
}

} // namespace
