// The install shared by the form and the silent run: the start-up pass, the install pass, its commands.
#include "install_fixture.h"
#include "installer/installer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdexcept>

namespace install {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test writes a small script and source files into the fixture's temporary folders, then
// drives an installer object directly, without a form or a separate process. ReadDefaults comes
// first and runs the defaults section against the source folder; Install then takes the typed
// folder, the group and whether icons are wanted, and runs the install section. Results are read
// from the installer's variables and state, and from the files and menu entries left on disk.
// Tests that loop over cases make a new installer for each one.
class InstallerTest : public TInstallFixture {
protected:
    // The start-up pass over the fixture's source folder.
    void ReadDefaults() { Installer.ReadDefaults(SrcDir()); }

    TInstaller Installer;
};

TEST_F(InstallerTest, StartUpPassSetsTheVariablesTheFormShows) {
    // The second assignment to $name sits in the install section. The caption must still show the
    // first value, which proves that the start-up pass does not run install statements.
    WriteManifest("defaults\n"
                  "$name = \"Test Product\"\n"
                  "$dstdir = $home/Apps/Test\n"
                  "$group = Tools\n"
                  "end\n"
                  "install\n"
                  "$name = later\n"
                  "end\n");
    ReadDefaults();
    EXPECT_EQ(Installer.NameCaption(), "Installing: Test Product");
    EXPECT_EQ(Installer.Variable("dstdir"), Path("home").string() + "/Apps/Test");
    EXPECT_EQ(Installer.Variable("group"), "Tools");
    EXPECT_EQ(Installer.Variable("srcdir"), SrcDir());
    EXPECT_EQ(Installer.State().IconCount, 0);
    EXPECT_FALSE(Installer.InstallStarted());
}

TEST_F(InstallerTest, WithoutScriptNothingIsKnown) {
    ReadDefaults();
    EXPECT_EQ(Installer.NameCaption(), "Installing: (unknown)");
    EXPECT_EQ(Installer.Variable("dstdir"), std::nullopt);
    EXPECT_EQ(Installer.Variable("group"), std::nullopt);
}

TEST_F(InstallerTest, CleanupIsSetOnlyByYesInAnyCase) {
    // Only the whole word counts: "y" leaves cleanup off, and so does a script that never sets the
    // variable.
    for (const auto& [Assignment, Expected] : std::vector<std::pair<std::string, bool>>{
             {"$cleanup = YES", true}, {"$cleanup = yes", true}, {"$cleanup = y", false}, {"", false}}) {
        WriteManifest("defaults\n" + Assignment + "\nend\n");
        // A new installer for each case, so that a value set by one script cannot decide the next
        // case.
        TInstaller Fresh;
        Fresh.ReadDefaults(SrcDir());
        EXPECT_EQ(Fresh.Cleanup(), Expected) << Assignment;
    }
}

TEST_F(InstallerTest, HomeHasNoFinalSlash) {
    // "/" becomes empty rather than staying "/", because scripts write $home/Apps: the joined path
    // is then "/Apps" and not "//Apps".
    for (const auto& [Home, Expected] : std::vector<std::pair<std::string, std::string>>{
             {"/home/someone/", "/home/someone"}, {"/home/someone", "/home/someone"}, {"/", ""}}) {
        ::setenv("HOME", Home.c_str(), 1);
        EXPECT_EQ(HomeFolder(), Expected) << Home;
    }
}

TEST_F(InstallerTest, ProgramFolderIsTheFolderOfTheRunningProgram) {
    const std::string Folder = ProgramFolder();
    // An assertion that stops the test, because back() on an empty string is undefined.
    ASSERT_FALSE(Folder.empty());
    EXPECT_EQ(Folder.back(), '/');
    // Compares the folders themselves rather than their spelling, so the final slash makes no
    // difference.
    EXPECT_TRUE(fs::equivalent(Folder, fs::read_symlink("/proc/self/exe").parent_path()));
}

// Before a folder is chosen a copy has no destination: it must not land in the root folder.
TEST_F(InstallerTest, CopyInTheStartUpPassCopiesNothing) {
    // If the copy did go wrong, the file would land in the real root folder. The last part of the
    // test's own root in its name keeps it apart from files already there.
    const std::string Name = "installer-test-" + Root.filename().string();
    WriteFile(Root / "src" / Name, "data");
    WriteManifest("defaults\ncopy " + Name + "\nend\n");
    ReadDefaults();
    // EXPECT lets the test go on after a failure, so the removal below still clears the stray
    // file. The removal takes an error code so that it does not throw if it is refused.
    EXPECT_FALSE(fs::exists("/" + Name));
    std::error_code Ignored;
    fs::remove("/" + Name, Ignored);
}

TEST_F(InstallerTest, InstallPassCopiesIntoTheFolderAsTyped) {
    WriteFile(Root / "src" / "Read.Me", "read me");
    WriteFile(Root / "src" / "data" / "one.dat", "one");
    // Both defaults differ from what Install is given, so the checks show that the arguments win.
    // The last copy expands to Apps/MixedCase/New Group/Read.Me: the blank in the group does not
    // split the operand.
    WriteManifest("defaults\n$dstdir = elsewhere\n$group = Old\nend\n"
                  "install\n"
                  "copy Read.Me\n"
                  "mkdir $dstdir/Data\n"
                  "copy data/*.dat $dstdir/Data\n"
                  "copy Read.Me $dstdir/$group\n" // no such folder: the copy fails
                  "end\n");
    ReadDefaults();
    const std::string Folder = Path("Apps/MixedCase").string();
    // The failure comes from the last statement. The checks after it therefore also show that
    // Install, when it throws, leaves the earlier copies, the chosen folder and the group in
    // place.
    EXPECT_THAT([&] { Installer.Install(Folder, "New Group", false); },
                ::testing::ThrowsMessage<ECopyError>(HasSubstr("/MixedCase/New Group/Read.Me")));
    EXPECT_EQ(Installer.State().InstallDir, Folder);
    EXPECT_EQ(Installer.GroupName(), "New Group");
    EXPECT_EQ(ReadFile(Path("Apps/MixedCase/Read.Me")), "read me");
    EXPECT_EQ(ReadFile(Path("Apps/MixedCase/Data/one.dat")), "one");
    EXPECT_FALSE(fs::exists(Path("elsewhere")));
    EXPECT_TRUE(Installer.InstallStarted());
}

TEST_F(InstallerTest, CopyErrorNamesTheFile) {
    WriteFile(Root / "src" / "a.txt", "a");
    fs::create_directories(Path("dst/a.txt")); // a folder where the file should go
    WriteManifest("defaults\nend\ninstall\ncopy a.txt\nend\n");
    ReadDefaults();
    const std::string Folder = Path("dst").string();
    try {
        Installer.Install(Folder, "", false);
        // Without this, an install that threw nothing would skip the handler and the test would
        // pass unchecked.
        ADD_FAILURE() << "the copy did not fail";
    } catch (const ECopyError& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "Error opening destination file \"" + Folder + "/a.txt\": Is a directory");
    }
}

// The folder to install to must be made first: one that cannot be is the error, named with the reason, and
// an empty one is refused before anything happens.
TEST_F(InstallerTest, FolderThatCannotBeMadeOrIsEmptyIsTheError) {
    WriteFile(Root / "src" / "a.txt", "a");
    WriteFile(Root / "blocker", "a file where a folder should be");
    WriteManifest("defaults\nend\ninstall\ncopy a.txt\nend\n");
    struct TCase {
        std::string Folder, Message;
    };
    for (const TCase& Case : std::vector<TCase>{
             {Path("blocker/sub").string(),
              "Error creating folder \"" + Path("blocker/sub").string() + "\": Not a directory"},
             {"", "The path to install to is empty"}}) {
        TInstaller Fresh;
        Fresh.ReadDefaults(SrcDir());
        EXPECT_THAT([&] { Fresh.Install(Case.Folder, "", false); },
                    ::testing::ThrowsMessage<std::runtime_error>(::testing::StrEq(Case.Message)));
        // The flag tells the two failures apart: an empty folder is refused before the install
        // counts as started, while a folder that cannot be made fails after that point.
        EXPECT_EQ(Fresh.InstallStarted(), !Case.Folder.empty());
    }
    EXPECT_EQ(ReadFile(Root / "blocker"), "a file where a folder should be");
}

TEST_F(InstallerTest, TooLongFolderOrGroupIsRefusedBeforeAnything) {
    WriteManifest("defaults\nend\ninstall\nmkdir made\nend\n");
    ReadDefaults();
    const std::string Long = Path("x").string() + std::string(300, 'y');
    EXPECT_THROW(Installer.Install(Long, "", false), std::runtime_error);
    // The folder here is acceptable and only the group is too long, so the missing "ok" folder
    // shows that the group is checked before the folder is made.
    EXPECT_THROW(Installer.Install(Path("ok").string(), std::string(256, 'g'), false), std::runtime_error);
    EXPECT_FALSE(Installer.InstallStarted());
    EXPECT_FALSE(fs::exists(Path("ok")));
    EXPECT_FALSE(fs::exists(Path("work/made")));
}

TEST_F(InstallerTest, CleanupDeletesCopiedSourcesButNotTheScript) {
    WriteFile(Root / "src" / "a.txt", "a");
    // The pattern * also matches the manifest, which lies in the source folder. It is copied like
    // a.txt, but only a.txt loses its source.
    WriteManifest("defaults\n$cleanup = yes\nend\ninstall\ncopy *\nend\n");
    ReadDefaults();
    Installer.Install(Path("dst").string(), "", false);
    EXPECT_EQ(ReadFile(Path("dst/a.txt")), "a");
    EXPECT_TRUE(fs::exists(Path("dst/manifest")));
    EXPECT_FALSE(fs::exists(Path("src/a.txt")));
    EXPECT_TRUE(fs::exists(Path("src/manifest")));
}

TEST_F(InstallerTest, RunStartsTheProgramInTheInstallFolderAndAwaitsIt) {
    // The delay makes the wait visible: if Install returned at once, ran.txt would not exist yet
    // when it is read. Its relative name puts it in dst only if the program starts in that folder.
    WriteFile(Root / "src" / "made.sh", "sleep 0.2; echo ran > ran.txt\n");
    WriteManifest("defaults\nend\ninstall\ncopy made.sh\nrun sh made.sh\nend\n");
    ReadDefaults();
    Installer.Install(Path("dst").string(), "", false);
    EXPECT_EQ(ReadFile(Path("dst/ran.txt")), "ran\n");
}

// A run statement naming a program in a folder with blanks starts that program: the whole command text names
// it, so it is not split at the blanks.
TEST_F(InstallerTest, RunStartsAProgramWhoseFolderHasBlanks) {
    // The script finds its own folder from $0, so done.txt lands beside it whatever the current
    // folder is.
    WriteFile(Root / "src" / "setup", "#!/bin/sh\necho set up > \"$(dirname \"$0\")/done.txt\"\n");
    // The copy is started directly, not through sh, so the execute permission has to survive the
    // copying.
    fs::permissions(Root / "src" / "setup", fs::perms::owner_all);
    WriteManifest("defaults\nend\ninstall\ncopy setup\nrun $dstdir/setup\nend\n");
    ReadDefaults();
    Installer.Install(Path("My Games/app").string(), "", false);
    EXPECT_EQ(ReadFile(Path("My Games/app/done.txt")), "set up\n");
}

TEST_F(InstallerTest, IconsMakeTheGroupWithItsItems) {
    if (!HaveMenuReader())
        GTEST_SKIP() << "/usr/bin/python3 with the xdg module is needed to read the menu";
    WriteManifest("defaults\nend\ninstall\n"
                  "icon \"The Editor\" $dstdir/edit.sh\n"
                  "icon \"Second\" $dstdir/second.sh\n"
                  "end\n");
    ReadDefaults();
    const std::string Folder = Path("dst").string();
    Installer.Install(Folder, "My Tools", true);
    EXPECT_EQ(Installer.State().IconCount, 2);
    // Each item holds the command first and then the title, the reverse of the icon statement, and
    // the items keep the script's order.
    EXPECT_THAT(Installer.ProgMan().programItems,
                ElementsAre(Folder + "/edit.sh,The Editor", Folder + "/second.sh,Second"));
    const auto Groups = MenuGroups();
    ASSERT_EQ(Groups.size(), 1u);
    EXPECT_EQ(Groups[0].Name, "My Tools");
    ASSERT_EQ(Groups[0].Items.size(), 2u);
    std::vector<std::string> Names{Groups[0].Items[0].Name, Groups[0].Items[1].Name};
    // The order in which the menu lists its items is not under test, so the names are sorted
    // before comparing.
    std::sort(Names.begin(), Names.end());
    EXPECT_THAT(Names, ElementsAre("Second", "The Editor"));
}

TEST_F(InstallerTest, NoGroupWithoutIconsWantedOrWithoutACommand) {
    // The first script has a complete icon statement but icons are not wanted. The second wants
    // them, but its statement has a single operand and so no command.
    for (const auto& [Script, Wanted] : std::vector<std::pair<std::string, bool>>{
             {"defaults\nend\ninstall\nicon Editor edit.sh\nend\n", false},
             {"defaults\nend\ninstall\nicon edit.sh\nend\n", true}}) {
        WriteManifest(Script);
        TInstaller Fresh;
        Fresh.ReadDefaults(SrcDir());
        Fresh.Install(Path("dst").string(), "Tools", Wanted);
        EXPECT_EQ(Fresh.State().IconCount, 0) << Script;
        EXPECT_FALSE(MenuFilesWritten()) << Script;
    }
}

// Also: "~" names the home folder, and a relative folder is made absolute against the current folder.
TEST_F(InstallerTest, DriveOfTheSourceFolderGoesBeforeADestinationWithout) {
    struct TCase {
        std::string SrcDir, Typed, Expected;
    };
    // "\app" takes "D:" from the source folder and becomes "D:\app", while "C:\APP" has its own
    // drive and stays as typed, capitals included.
    for (const TCase& Case : std::vector<TCase>{{"D:\\dist\\", "\\app", "D:\\app"},
                                                {"D:\\dist\\", "C:\\APP", "C:\\APP"},
                                                {"/dist/", "app", Path("work/app").string()},
                                                {"/dist/", "~/app", Path("home/app").string()},
                                                {"/dist/", "~", Path("home").string()}}) {
        TInstaller Fresh;
        Fresh.ReadDefaults(Case.SrcDir);
        // Only the cases that expect a drive may throw: the second character of "D:\app" is a
        // colon, that of a path starting with "/" is not. The folder is checked even after a
        // throw, so it must be set before the install tries to make it.
        try {
            Fresh.Install(Case.Typed, "", false);
        } catch (const std::runtime_error& Error) {
            // A folder on a drive cannot be made here; the folder the install chose is what counts.
            EXPECT_EQ(Case.Expected.substr(1, 1), ":") << Error.what();
        }
        EXPECT_EQ(Fresh.State().InstallDir, Case.Expected) << Case.SrcDir << " " << Case.Typed;
        EXPECT_EQ(Fresh.Variable("dstdir"), Case.Expected);
    }
}

TEST_F(InstallerTest, ScriptErrorsLeaveTheStartUpPass) {
    // The number is larger than a 32-bit integer can hold. The assignment after it must not
    // happen, so $name stays unknown: the pass stops at the first error.
    WriteManifest("defaults\n$x = 99999999999\n$name = never\nend\n");
    EXPECT_THAT([&] { ReadDefaults(); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("99999999999")));
    EXPECT_EQ(Installer.Variable("name"), std::nullopt);
}

} // namespace

} // namespace install
