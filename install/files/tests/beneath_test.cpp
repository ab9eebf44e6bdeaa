// Paths opened beneath a folder: never through a link, never out of the folder, by openat2 and by the walk
// that stands in for it.
#include "files/beneath.h"
#include "files/ownership.h"
#include "temp_folder.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {
namespace {

namespace fs = std::filesystem;

using TOpen = TFd (*)(int, std::string_view, int);

class OpenBeneathTest : public ::testing::TestWithParam<TOpen> {
protected:
    void SetUp() override {
        fs::create_directories(Root / "inside/deeper");
        WriteFile(Root / "inside/deeper/file", "inside");
        fs::create_directories(Outside / "docs");
        WriteFile(Outside / "docs/notes.txt", "the victim's");
        fs::create_symlink(Outside.Path(), Root / "link");
        fs::create_symlink(Outside / "docs/notes.txt", Root / "inside/file-link");
        fs::create_symlink("deeper", Root / "inside/relative-link");
    }
    TTempFolder Root;
    TTempFolder Outside;
};

TEST_P(OpenBeneathTest, OpensOnlyWhatLiesBeneathWithoutLinks) {
    const TFolder Folder = TFolder::Open(Root.Path());
    const TOpen Open = GetParam();
    EXPECT_TRUE(Open(Folder.Fd(), "inside/deeper/file", O_RDONLY));
    EXPECT_TRUE(Open(Folder.Fd(), "inside/deeper", O_RDONLY | O_DIRECTORY));
    EXPECT_TRUE(Open(Folder.Fd(), "", O_RDONLY | O_DIRECTORY));
    struct TRefused {
        const char* Path;
        int Flags;
    };
    for (const TRefused& Case :
         {TRefused{"link/docs/notes.txt", O_RDONLY}, TRefused{"link", O_RDONLY | O_DIRECTORY},
          TRefused{"inside/file-link", O_RDONLY}, TRefused{"inside/relative-link/file", O_RDONLY},
          TRefused{"inside/../inside/deeper/file", O_RDONLY}, TRefused{"../outside", O_RDONLY},
          TRefused{"/etc/passwd", O_RDONLY}, TRefused{"inside//deeper/file", O_RDONLY},
          TRefused{"./inside", O_RDONLY}}) {
        errno = 0;
        EXPECT_FALSE(Open(Folder.Fd(), Case.Path, Case.Flags)) << Case.Path;
        EXPECT_NE(errno, 0) << Case.Path;
    }
}

INSTANTIATE_TEST_SUITE_P(Openers, OpenBeneathTest, ::testing::Values(&OpenBeneath, &OpenBeneathByWalk),
                         [](const auto& Info) { return Info.index == 0 ? "Openat2" : "Walk"; });

TEST(PathBelowTest, GivesThePathBelowAFolderAsWritten) {
    EXPECT_EQ(PathBelow("/a/b", "/a/b/c/d"), "c/d");
    EXPECT_EQ(PathBelow("/a/b/", "/a/b/c"), "c");
    EXPECT_EQ(PathBelow("/a/b", "/a/b"), "");
    EXPECT_EQ(PathBelow("/", "/etc"), "etc");
    for (const char* Outside : {"/a/bc", "/a", "a/b/c", "/a/b/../c", "/a/b/./c", "/a/b//c", "/a/b/c/"})
        EXPECT_FALSE(PathBelow("/a/b", Outside).has_value()) << Outside;
}

// As ssh looks at its keys: the user's own or root's, writable by nobody else; a folder others may write is
// the user's only with the sticky bit.
TEST(OwnershipTest, TrustsOnlyWhatNoOtherUserCanChange) {
    struct stat Info {};
    Info.st_uid = ::geteuid();
    for (const mode_t Mode : {0644u, 0600u, 0755u, 01755u})
        EXPECT_TRUE(IsPrivateToUser((Info.st_mode = Mode, Info))) << std::oct << Mode;
    for (const mode_t Mode : {0664u, 0646u, 0777u, 01777u})
        EXPECT_FALSE(IsPrivateToUser((Info.st_mode = S_IFDIR | Mode, Info))) << std::oct << Mode;
    EXPECT_TRUE(IsFolderOfUser((Info.st_mode = S_IFDIR | 01777, Info)));
    EXPECT_FALSE(IsFolderOfUser((Info.st_mode = S_IFDIR | 0777, Info)));
    EXPECT_FALSE(IsFolderOfUser((Info.st_mode = S_IFDIR | 0775, Info)));
    Info.st_mode = S_IFDIR | 0755;
    Info.st_uid = 0;
    EXPECT_TRUE(IsFolderOfUser(Info));
    Info.st_uid = ::geteuid() + 1;
    if (Info.st_uid != 0) {
        EXPECT_FALSE(IsFolderOfUser(Info));
        EXPECT_FALSE(IsPrivateToUser(Info));
    }
}

// The folders on the way to a folder are each looked at: the first that others can change is named.
TEST(OwnershipTest, OpeningAFolderNamesTheFirstFolderOthersCanChange) {
    TTempFolder Root;
    fs::create_directories(Root / "shared/mine");
    ::chmod((Root / "shared").c_str(), 0777);
    const TOpenedFolder Opened = OpenFolderOfUser(Root / "shared/mine");
    EXPECT_TRUE(Opened.Folder.IsOpen());
    EXPECT_EQ(Opened.Unsafe, Root / "shared");
    ::chmod((Root / "shared").c_str(), 01777);
    EXPECT_EQ(OpenFolderOfUser(Root / "shared/mine").Unsafe, "");
    fs::create_symlink(Root / "shared", Root / "link");
    EXPECT_FALSE(OpenFolderOfUser(Root / "link/mine").Folder.IsOpen()); // a resolved path holds no link
}

} // namespace
} // namespace install
