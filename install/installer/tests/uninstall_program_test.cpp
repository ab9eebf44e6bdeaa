// Uninstall and re-install through the program: what an install made goes, what the user made stays.
#include "install_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const fs::path DistFolder = DIST_FOLDER;

// Every path below Folder, relative to it.
std::set<std::string> Tree(const fs::path& Folder) {
    std::set<std::string> Paths;
    if (!fs::exists(Folder))
        return Paths;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder))
        Paths.insert(fs::relative(Entry.path(), Folder).string());
    return Paths;
}

class UninstallTest : public TInstallFixture {
protected:
    fs::path Dest;

    void SetUp() override {
        TInstallFixture::SetUp();
        Dest = Path("Games/Kelvarn");
    }

    TProgramResult Install() const {
        return RunProgram({(DistFolder / "install").string(), "--silent", "--dir", Dest.string()});
    }
    // The installer the install kept in the folder, so that the distribution is not needed.
    TProgramResult Uninstall(const fs::path& Program) const {
        return RunProgram({Program.string(), "--uninstall", Dest.string(), "--silent"});
    }
    fs::path KeptInstaller() const { return Dest / ".install" / "install"; }

    // The menu files of the desktop menu: the folders the fixture's XDG variables name.
    std::set<std::string> MenuFiles() const {
        std::set<std::string> Files;
        for (const char* Folder : {"data", "config"}) {
            for (const std::string& Entry : Tree(Path(Folder))) {
                if (fs::is_regular_file(Path(Folder) / Entry))
                    Files.insert(std::string(Folder) + "/" + Entry);
            }
        }
        return Files;
    }
};

TEST_F(UninstallTest, RemovesWhatTheInstallMadeAndKeepsWhatTheUserMadeOrChanged) {
    const TProgramResult Installed = Install();
    ASSERT_EQ(Installed.ExitCode, 0) << Installed.Err;
    ASSERT_TRUE(fs::exists(Dest / ".install" / "log"));
    ASSERT_FALSE(MenuFiles().empty());
    WriteFile(Dest / "notes.txt", "the user's own");
    const fs::path Lesson = Dest / "tutor" / "tutor.1";
    WriteFile(Lesson, ReadFile(Lesson) + "changed by the user\n");

    const TProgramResult Removed = Uninstall(KeptInstaller());
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_EQ(Removed.Out,
              "Kept, changed since the install:\n" + Lesson.string() + "\nDone with uninstall\n");
    EXPECT_THAT(Removed.Err, IsEmpty());
    EXPECT_EQ(Tree(Path("Games")), (std::set<std::string>{"Kelvarn", "Kelvarn/notes.txt", "Kelvarn/tutor",
                                                          "Kelvarn/tutor/tutor.1"}));
    EXPECT_THAT(MenuFiles(), IsEmpty());
    if (HaveMenuReader()) {
        EXPECT_THAT(MenuGroups(), IsEmpty());
    }

    // A second uninstall finds no log: it says so, names the product, and touches nothing.
    const auto Before = Tree(Path("Games"));
    const TProgramResult Again = Uninstall(DistFolder / "install");
    EXPECT_EQ(Again.ExitCode, 1);
    EXPECT_EQ(Again.Err, "Kelvarn is not installed in \"" + Dest.string() + "\"\n");
    EXPECT_EQ(Tree(Path("Games")), Before);
}

TEST_F(UninstallTest, InstallTwiceThenUninstallLeavesNothing) {
    const TProgramResult First = Install();
    ASSERT_EQ(First.ExitCode, 0) << First.Err;
    const TProgramResult Second = Install();
    ASSERT_EQ(Second.ExitCode, 0) << Second.Err;
    EXPECT_EQ(Second.Out, "Kelvarn is already installed here; it will be updated\nDone with install\n");

    const TProgramResult Removed = Uninstall(KeptInstaller());
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_EQ(Removed.Out, "Done with uninstall\n");
    // Games was made by the first install as the parent of the install folder: it goes too.
    EXPECT_FALSE(fs::exists(Path("Games")));
    EXPECT_THAT(MenuFiles(), IsEmpty());
}

TEST_F(UninstallTest, FilesThatWereThereBeforeStay) {
    fs::create_directories(Dest / "tutor");
    WriteFile(Dest / "readme.txt", "older");
    WriteFile(Dest / "tutor" / "extra.txt", "someone else's");
    ASSERT_EQ(Install().ExitCode, 0);
    const TProgramResult Removed = Uninstall(KeptInstaller());
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_EQ(Tree(Dest), (std::set<std::string>{"readme.txt", "tutor", "tutor/extra.txt"}));
}

TEST_F(UninstallTest, LogThatCannotBeReadRemovesNothing) {
    ASSERT_EQ(Install().ExitCode, 0);
    const std::string Log = ReadFile(Dest / ".install" / "log");
    WriteFile(Dest / ".install" / "log", Log.substr(0, Log.size() - 1)); // its last record cut short
    const auto Before = Tree(Dest);
    const TProgramResult Removed = Uninstall(KeptInstaller());
    EXPECT_EQ(Removed.ExitCode, 1);
    EXPECT_THAT(Removed.Err, HasSubstr("Cannot read the install log"));
    EXPECT_EQ(Tree(Dest), Before);
}

} // namespace
} // namespace install
