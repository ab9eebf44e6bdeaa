// The journal of a run: digests of the staged copies, computed beside them.
#include "installer/copy/copy.h"
#include "installer/journal/journal.h"
#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace install {
namespace {

class JournalTest : public ::testing::Test {
protected:
    TTempFolder Src;
    TTempFolder Dst;
};

// The digest sha256sum gives of the file at Path.
std::string Sha256Sum(const std::string& Path) {
    FILE* Pipe = ::popen(("sha256sum '" + Path + "'").c_str(), "r");
    if (Pipe == nullptr)
        return {};
    char Hex[65] = {};
    const std::size_t Got = std::fread(Hex, 1, 64, Pipe);
    ::pclose(Pipe);
    return std::string(Hex, Got);
}

// Bytes that repeat nowhere, so that a stretch hashed twice or skipped changes the digest.
std::string Noise(std::size_t Size) {
    std::mt19937 Random(static_cast<unsigned>(Size));
    std::string Bytes(Size, '\0');
    for (char& Byte : Bytes)
        Byte = static_cast<char>(Random());
    return Bytes;
}

// Staged copies are hashed beside the copy, from what was written: sizes around the pieces a copy is made
// in, the windows a digest reads and the steps that wake it, an expanded file, a copy that fails between
// two others, and a destination copied twice.
TEST_F(JournalTest, StagedCopiesCarryTheDigestOfWhatTheyWrote) {
    constexpr std::size_t MiB = 1 << 20;
    const std::vector<std::size_t> Sizes{0,       1,       4096,        64 * 1024 + 1,
                                         MiB - 1, 2 * MiB, 2 * MiB + 1, 17 * MiB + 3};
    TInstallJournal Work(Dst.Path());
    std::vector<std::string> Copies;
    for (const std::size_t Size : Sizes) {
        const std::string Name = "plain-" + std::to_string(Size);
        WriteFile(Src / Name, Noise(Size));
        ExpandCopy(Dst / Name, Src / Name, {}, Work);
        Copies.push_back(Name);
    }
    EXPECT_THROW(ExpandCopy(Dst / "missing", Src / "missing", {}, Work), ECopyError);
    // Expanded in small blocks: the digest is woken only every few of them.
    WriteFile(Src / "packed", Noise(3 * MiB + 5));
    ASSERT_EQ(std::system(("mscompress '" + Src / "packed" + "'").c_str()), 0) << "mscompress is needed";
    std::filesystem::rename(Src / "packed_", Src / "packed");
    ExpandCopy(Dst / "packed", Src / "packed", {}, Work);
    Copies.push_back("packed");
    WriteFile(Src / "again", "first");
    ExpandCopy(Dst / "again", Src / "again", {}, Work);
    WriteFile(Src / "again", Noise(3 * MiB));
    ExpandCopy(Dst / "again", Src / "again", {}, Work);
    Copies.push_back("again");

    const std::vector<TWrittenFile> Written = Work.WrittenFiles();
    Work.Commit();
    ASSERT_EQ(Written.size(), Copies.size());
    for (std::size_t I = 0; I < Copies.size(); ++I) {
        EXPECT_EQ(Written[I].Path, Dst / Copies[I]);
        EXPECT_EQ(Written[I].Sha256, Sha256Sum(Dst / Copies[I])) << Copies[I];
        EXPECT_EQ(Written[I].Size, std::filesystem::file_size(Dst / Copies[I])) << Copies[I];
    }
}

} // namespace
} // namespace install
