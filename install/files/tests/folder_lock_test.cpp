// Folder locks between installs.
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

} // namespace
