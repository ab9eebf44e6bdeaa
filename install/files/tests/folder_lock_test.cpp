// Folder locks between installs, and the clean-up of temporary files that killed copies left behind.
#include "files/folder_lock.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace install;
using namespace std::chrono_literals;

TEST(FolderLockTest, ASecondLockWaitsThenGivesUpWithAClearMessage) {
    TTempFolder Folder;
    {
        const TFolderLock First(Folder.Path());
        try {
            const TFolderLock Second(Folder.Path(), 100ms);
            ADD_FAILURE() << "the folder was locked twice";
        } catch (const EFolderBusy& Error) {
            EXPECT_EQ(std::string(Error.what()),
                      "Another install is using the folder \"" + Folder.Path() + "\"");
        }
    }
    EXPECT_NO_THROW(TFolderLock Again(Folder.Path(), 0ms)); // released with the first
    EXPECT_THROW(TFolderLock Missing(Folder / "missing", 0ms), EFolderBusy);
}

// Only this system's temporary copies that no running copy holds are removed.
TEST(FolderLockTest, StaleCopiesAreRemovedHeldOnesAndOthersStay) {
    TTempFolder Folder;
    for (const char* Name : {".install-Ab12Cd", ".install-HELD01", ".install-toolong1", ".install-ab",
                             "data.bin", ".other-abcdef"})
        WriteFile(Folder / Name, "x");
    std::filesystem::create_directory(Folder / ".install-folder");
    const int Held = ::open((Folder / ".install-HELD01").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(Held, LOCK_EX), 0);
    EXPECT_EQ(RemoveStaleCopies(Folder.Path()), 1);
    ::close(Held);
    EXPECT_EQ(Listing(Folder.Path()),
              (std::set<std::string>{".install-HELD01", ".install-toolong1", ".install-ab", "data.bin",
                                     ".other-abcdef", ".install-folder"}));
    EXPECT_EQ(RemoveStaleCopies(Folder.Path()), 1); // released: stale now
}

} // namespace
