// Folder locks between installs: a lock file of the user's own, which goes with the lock.
#include "files/folder_lock.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace install;
using namespace std::chrono_literals;

TEST(FolderLockTest, ASecondLockWaitsThenGivesUpWithAClearMessage) {
    TTempFolder Folder;
    const TFolder Open = TFolder::Open(Folder.Path());
    {
        const TFolderLock First(Open, Folder.Path());
        struct stat Info {};
        ASSERT_EQ(::lstat((Folder / ".install.lock").c_str(), &Info), 0);
        EXPECT_EQ(Info.st_mode & 07777, 0600u);
        try {
            const TFolderLock Second(Open, Folder.Path(), 100ms);
            ADD_FAILURE() << "the folder was locked twice";
        } catch (const EFolderBusy& Error) {
            EXPECT_EQ(std::string(Error.what()),
                      "Another install is using the folder \"" + Folder.Path() + "\"");
        }
    }
    EXPECT_FALSE(Exists(Folder / ".install.lock")); // the lock file goes with the lock
    EXPECT_NO_THROW(TFolderLock Again(Open, Folder.Path(), 0ms));
    EXPECT_THROW(TFolderLock Missing(TFolder::Open(Folder / "missing"), "missing", 0ms), EFolderBusy);
}

// A lock file that is a link, or no regular file, is not the user's: it is never opened through.
TEST(FolderLockTest, ALockFileThatIsNoFileOfTheUsersIsRefused) {
    TTempFolder Folder;
    WriteFile(Folder / "target", "kept");
    std::filesystem::create_symlink(Folder / "target", Folder / ".install.lock");
    std::filesystem::create_directories(Folder / "sub/.install.lock");
    const TFolder Open = TFolder::Open(Folder.Path());
    EXPECT_THROW(TFolderLock Link(Open, Folder.Path(), 0ms), EFolderBusy);
    EXPECT_THROW(TFolderLock NoFile(TFolder::Open(Folder / "sub"), Folder.Path(), 0ms), EFolderBusy);
    EXPECT_EQ(ReadFile(Folder / "target"), "kept");
}

// A folder that holds only a lock file that this process holds, or that nobody holds (left by a killed run),
// counts as empty; any other entry keeps it, and its lock file.
TEST(FolderLockTest, AFolderHoldingOnlyItsHeldLockFileIsRemovedAsEmpty) {
    TTempFolder Parent;
    std::filesystem::create_directory(Parent / "held");
    std::filesystem::create_directory(Parent / "busy");
    WriteFile(Parent / "busy/other", "x");
    const TFolder Open = TFolder::Open(Parent.Path());
    const TFolderLock Held(TFolder::Open(Parent / "held"), "held");
    const TFolderLock Busy(TFolder::Open(Parent / "busy"), "busy");
    EXPECT_TRUE(RemoveEmptyFolder(Open.Fd(), "held"));
    EXPECT_FALSE(Exists(Parent / "held"));
    std::filesystem::create_directory(Parent / "stale");
    WriteFile(Parent / "stale/.install.lock", "");
    EXPECT_TRUE(RemoveEmptyFolder(Open.Fd(), "stale"));
    EXPECT_FALSE(Exists(Parent / "stale"));
    EXPECT_FALSE(RemoveEmptyFolder(Open.Fd(), "busy"));
    EXPECT_TRUE(Exists(Parent / "busy/.install.lock"));
}

} // namespace
