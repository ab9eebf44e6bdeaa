// Open folders kept by path: a folder a caller holds stays open and stays that folder however many others are
// opened meanwhile; those no caller holds are let go of beyond a bound, the least recently used first.
#include "files/open_folders.h"
#include "temp_folder.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace install {
namespace {

namespace fs = std::filesystem;

// Far more folders than are kept open.
constexpr int FolderCount = 300;

class OpenFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int I = 0; I < FolderCount; ++I)
            fs::create_directory(FolderPath(I));
    }
    std::string FolderPath(int I) const { return Root / ("d" + std::to_string(I)); }

    // True when Folder is open on the folder Path, not on another that got its descriptor's number.
    static bool IsOpenOn(const THeldFolder& Folder, const std::string& Path) {
        struct stat Open {
        }, Named{};
        return Folder->IsOpen() && ::fstat(Folder->Fd(), &Open) == 0 && ::stat(Path.c_str(), &Named) == 0 &&
               Open.st_dev == Named.st_dev && Open.st_ino == Named.st_ino;
    }

    static int OpenDescriptors() {
        int Count = 0;
        for ([[maybe_unused]] const auto& Entry : fs::directory_iterator("/proc/self/fd"))
            ++Count;
        return Count;
    }

    TTempFolder Root;
    TFolder Install = TFolder::Open(Root.Path());
    TOpenFolders Folders{&Install};
};

// A rename holds the folder of its source while it opens the folder of its destination: the first must
// still be open, and still be that folder, when more folders than are kept have been opened since.
TEST_F(OpenFoldersTest, AHeldFolderStaysOpenOnItselfWhileManyOthersAreOpened) {
    const THeldFolder First = Folders.FolderOf(FolderPath(0) + "/file");
    for (int I = 1; I < FolderCount; ++I)
        ASSERT_TRUE(IsOpenOn(Folders.Open(FolderPath(I)), FolderPath(I)));
    EXPECT_TRUE(IsOpenOn(First, FolderPath(0)));
    EXPECT_EQ(First->Path(), FolderPath(0));
}

// Held folders are never let go of, however many; Clear forgets them without closing them under their
// holders.
TEST_F(OpenFoldersTest, EveryHeldFolderStaysOpenBeyondTheBoundAndAfterClear) {
    std::vector<THeldFolder> Held;
    for (int I = 0; I < FolderCount; ++I)
        Held.push_back(Folders.Open(FolderPath(I)));
    Folders.Clear();
    for (int I = 0; I < FolderCount; ++I)
        EXPECT_TRUE(IsOpenOn(Held[static_cast<std::size_t>(I)], FolderPath(I))) << I;
}

// A folder used again and again between others is kept open, not opened anew each time the bound is
// reached; the folders no caller holds stay within the bound of descriptors.
TEST_F(OpenFoldersTest, AFolderInUseIsKeptAndTheOthersStayWithinTheBound) {
    const int Before = OpenDescriptors();
    const TFolder* InUse = Folders.Open(FolderPath(0)).get();
    for (int I = 1; I < FolderCount; ++I) {
        Folders.Open(FolderPath(I));
        ASSERT_EQ(Folders.Open(FolderPath(0)).get(), InUse) << I;
    }
    EXPECT_LE(OpenDescriptors() - Before, 64);
}

// A folder that cannot be opened is not kept: it is opened once it exists.
TEST_F(OpenFoldersTest, AFolderThatCannotBeOpenedIsTriedAgain) {
    const std::string Later = Root / "later";
    errno = 0;
    EXPECT_FALSE(Folders.Open(Later)->IsOpen());
    EXPECT_EQ(errno, ENOENT);
    fs::create_directory(Later);
    EXPECT_TRUE(IsOpenOn(Folders.Open(Later), Later));
}

} // namespace
} // namespace install
