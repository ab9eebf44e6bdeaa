// Reading a file a block at a time: which files open, the bytes in order up to the limit, and a read error.
#include "board/file_pieces.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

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

TEST(FilePieces, OpensFilesButNotFolders) {
    const TFileFolder Folder(FileSize);
    fs::create_directory(Folder.Root / "folder");
    struct TCase {
        std::string Name;
        bool Open;
    };
    const TCase Cases[] = {
        {Folder.Path("data"), true},
        {Folder.Path("missing"), false},
        {Folder.Path("folder"), false},
        {Folder.Path("data/x"), false},
    };
    for (const TCase& Case : Cases) {
        const TReadResult Result = ReadAll(Case.Name, MaxLessonFileBytes);
        EXPECT_EQ(Result.Open, Case.Open) << Case.Name;
        EXPECT_EQ(Result.Bytes.size(), Case.Open ? FileSize : 0) << Case.Name;
        EXPECT_FALSE(Result.Failed) << Case.Name;
    }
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
