// The install shared by the form and the silent run: the start-up pass, the install pass, its commands.
#include "install_fixture.h"
#include "installer/passes/installer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <stdexcept>

namespace install {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class InstallerTest : public TInstallFixture {
protected:
    // The start-up pass over the fixture's source folder.
    void ReadDefaults() { Installer.ReadDefaults(SrcDir()); }

    TInstaller Installer;
};

TEST_F(InstallerTest, StartUpPassSetsTheVariablesTheFormShows) {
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
}

// An empty script names nothing; a script that cannot be opened is an error.
TEST_F(InstallerTest, AnEmptyScriptNamesNothingAndAMissingOneIsAnError) {
    WriteManifest("");
    ReadDefaults();
    EXPECT_EQ(Installer.NameCaption(), "Installing: (unknown)");
    EXPECT_EQ(Installer.Variable("dstdir"), std::nullopt);
    EXPECT_EQ(Installer.Variable("group"), std::nullopt);
    fs::remove(Path("src/manifest"));
    TInstaller Fresh;
    EXPECT_THAT(
        [&] { Fresh.ReadDefaults(SrcDir()); },
        ::testing::ThrowsMessage<EScriptUnusable>(::testing::StrEq(
            "Cannot open the install script \"" + SrcDir() + "manifest\": No such file or directory")));
}

TEST_F(InstallerTest, CleanupIsSetOnlyByYesInAnyCase) {
    for (const auto& [Assignment, Expected] : std::vector<std::pair<std::string, bool>>{
             {"$cleanup = YES", true}, {"$cleanup = yes", true}, {"$cleanup = y", false}, {"", false}}) {
        WriteManifest("defaults\n" + Assignment + "\nend\n");
        TInstaller Fresh;
        Fresh.ReadDefaults(SrcDir());
        EXPECT_EQ(Fresh.Cleanup(), Expected) << Assignment;
    }
}

TEST_F(InstallerTest, ProgramFolderIsTheFolderOfTheRunningProgram) {
    const std::string Folder = ProgramFolder();
    ASSERT_FALSE(Folder.empty());
    EXPECT_EQ(Folder.back(), '/');
    EXPECT_TRUE(fs::equivalent(Folder, fs::read_symlink("/proc/self/exe").parent_path()));
}

// Before a folder is chosen a copy has no destination: it must not land in the root folder.
TEST_F(InstallerTest, CopyInTheStartUpPassCopiesNothing) {
    const std::string Name = "installer-test-" + Root.filename().string();
    WriteFile(Root / "src" / Name, "data");
    WriteManifest("defaults\ncopy " + Name + "\nend\n");
    ReadDefaults();
    EXPECT_FALSE(fs::exists("/" + Name));
    std::error_code Ignored;
    fs::remove("/" + Name, Ignored);
}

TEST_F(InstallerTest, InstallPassCopiesIntoTheFolderAsTyped) {
    WriteFile(Root / "src" / "Read.Me", "read me");
    WriteFile(Root / "src" / "data" / "one.dat", "one");
    WriteManifest("defaults\n$dstdir = elsewhere\n$group = Old\nend\n"
                  "install\n"
                  "copy Read.Me\n"
                  "mkdir $dstdir/Data\n"
                  "copy data/*.dat $dstdir/Data\n"
                  "copy Read.Me $dstdir/$group\n" // no such folder: the copy fails
                  "end\n");
    ReadDefaults();
    const std::string Folder = Path("Apps/MixedCase").string();
    EXPECT_THAT([&] { Installer.Install(Folder, "New Group", false); },
                ::testing::ThrowsMessage<ECopyError>(HasSubstr("/MixedCase/New Group/Read.Me")));
    EXPECT_EQ(Installer.State().InstallDir, Folder);
    EXPECT_EQ(Installer.GroupName(), "New Group");
    // The failed install is undone: the copies before the failing one and the folders it made are gone.
    EXPECT_FALSE(fs::exists(Path("Apps")));
    EXPECT_FALSE(fs::exists(Path("elsewhere")));
}

TEST_F(InstallerTest, CopyErrorNamesTheFile) {
    WriteFile(Root / "src" / "a.txt", "a");
    fs::create_directories(Path("dst/a.txt")); // a folder where the file should go
    WriteManifest("defaults\nend\ninstall\ncopy a.txt\nend\n");
    ReadDefaults();
    const std::string Folder = Path("dst").string();
    try {
        Installer.Install(Folder, "", false);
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
    }
    EXPECT_EQ(ReadFile(Root / "blocker"), "a file where a folder should be");
}

TEST_F(InstallerTest, TooLongFolderOrGroupIsRefusedBeforeAnything) {
    WriteManifest("defaults\nend\ninstall\nmkdir made\nend\n");
    ReadDefaults();
    const std::string Long = Path("x").string() + std::string(300, 'y');
    EXPECT_THROW(Installer.Install(Long, "", false), std::runtime_error);
    EXPECT_THROW(Installer.Install(Path("ok").string(), std::string(256, 'g'), false), std::runtime_error);
    EXPECT_FALSE(fs::exists(Path("ok")));
    EXPECT_FALSE(fs::exists(Path("work/made")));
}

TEST_F(InstallerTest, CleanupDeletesCopiedSourcesButNotTheScript) {
    WriteFile(Root / "src" / "a.txt", "a");
    WriteManifest("defaults\n$cleanup = yes\nend\ninstall\ncopy *\nend\n");
    ReadDefaults();
    Installer.Install(Path("dst").string(), "", false);
    EXPECT_EQ(ReadFile(Path("dst/a.txt")), "a");
    EXPECT_TRUE(fs::exists(Path("dst/manifest")));
    EXPECT_FALSE(fs::exists(Path("src/a.txt")));
    EXPECT_TRUE(fs::exists(Path("src/manifest")));
}

TEST_F(InstallerTest, RunStartsTheProgramInTheInstallFolderAndAwaitsIt) {
    WriteFile(Root / "src" / "made.sh", "sleep 0.2; echo ran > ran.txt\n");
    WriteManifest("defaults\nend\ninstall\ncopy made.sh\nrun sh made.sh\nend\n");
    ReadDefaults();
    Installer.Install(Path("dst").string(), "", false);
    EXPECT_EQ(ReadFile(Path("dst/ran.txt")), "ran\n");
}

// A run statement naming a program in a folder with blanks starts that program: the whole command text names
// it, so it is not split at the blanks.
TEST_F(InstallerTest, RunStartsAProgramWhoseFolderHasBlanks) {
    WriteFile(Root / "src" / "setup", "#!/bin/sh\necho set up > \"$(dirname \"$0\")/done.txt\"\n");
    fs::permissions(Root / "src" / "setup", fs::perms::owner_all);
    WriteManifest("defaults\nend\ninstall\ncopy setup\nrun $dstdir/setup\nend\n");
    ReadDefaults();
    Installer.Install(Path("My Games/app").string(), "", false);
    EXPECT_EQ(ReadFile(Path("My Games/app/done.txt")), "set up\n");
}

TEST_F(InstallerTest, IconsMakeTheGroupWithItsItems) {
    if (!HaveMenuReader())
        GTEST_SKIP() << "/usr/bin/python3 with the xdg module is needed to read the menu";
    for (const char* Program : {"edit.sh", "second.sh"}) {
        WriteFile(Root / "src" / Program, "#!/bin/sh\n");
        fs::permissions(Root / "src" / Program, fs::perms::owner_all);
    }
    WriteManifest("defaults\nend\ninstall\ncopy *.sh\n"
                  "icon \"The Editor\" $dstdir/edit.sh\n"
                  "icon \"Second\" $dstdir/second.sh\n"
                  "end\n");
    ReadDefaults();
    const std::string Folder = Path("dst").string();
    Installer.Install(Folder, "My Tools", true);
    EXPECT_EQ(Installer.State().IconCount, 2);
    // The group's last item uninstalls with the installer kept in the install folder.
    const std::string Uninstall = "\"" + Folder + "/.install/install\" --uninstall \"" + Folder + "\"";
    EXPECT_THAT(Installer.ProgMan().programItems,
                ElementsAre(progman::TProgramItem{Folder + "/edit.sh", "The Editor", ""},
                            progman::TProgramItem{Folder + "/second.sh", "Second", ""},
                            progman::TProgramItem{Uninstall, "Uninstall the program", UninstallIcon}));
    const auto Groups = MenuGroups();
    ASSERT_EQ(Groups.size(), 1u);
    EXPECT_EQ(Groups[0].Name, "My Tools");
    ASSERT_EQ(Groups[0].Items.size(), 3u);
    std::vector<std::string> Names;
    for (const TMenuItem& Item : Groups[0].Items) {
        Names.push_back(Item.Name);
        if (Item.Name == "Uninstall the program") {
            EXPECT_THAT(Item.Argv, ElementsAre(Folder + "/.install/install", "--uninstall", Folder));
        }
    }
    std::sort(Names.begin(), Names.end());
    EXPECT_THAT(Names, ElementsAre("Second", "The Editor", "Uninstall the program"));
}

TEST_F(InstallerTest, NoGroupWithoutIconsWantedOrWithoutACommand) {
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
    // The source folder on a drive is a folder of the current one here, "D:/dist/".
    WriteFile(Path("work/D:/dist/manifest"), "");
    WriteManifest("");
    const std::string Dist = SrcDir();
    for (const TCase& Case : std::vector<TCase>{{"D:\\dist\\", "\\app", "D:\\app"},
                                                {"D:\\dist\\", "C:\\APP", "C:\\APP"},
                                                {Dist, "app", Path("work/app").string()},
                                                {Dist, "~/app", Path("home/app").string()},
                                                {Dist, "~", Path("home").string()}}) {
        TInstaller Fresh;
        Fresh.ReadDefaults(Case.SrcDir);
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
    WriteManifest("defaults\n$x = 99999999999\n$name = never\nend\n");
    EXPECT_THAT([&] { ReadDefaults(); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("99999999999")));
    EXPECT_EQ(Installer.Variable("name"), std::nullopt);
}

// A failure after a del and a run: the deleted file is back, the copies are gone, and the program the run
// started saw the copies before it in place. Its own doings stay: they cannot be undone.
TEST_F(InstallerTest, FailureAfterDelAndRunUndoesTheInstallsOwnChanges) {
    WriteFile(Root / "src" / "a.txt", "new a");
    WriteFile(Root / "src" / "check.sh", "cat a.txt > seen.txt\n");
    WriteFile(Path("dst/a.txt"), "old a");
    WriteFile(Path("dst/old.txt"), "old file");
    WriteManifest("defaults\nend\ninstall\n"
                  "copy a.txt\ncopy check.sh\ndel $dstdir/old.txt\nrun sh check.sh\n"
                  "copy a.txt $dstdir/missing\nend\n");
    ReadDefaults();
    EXPECT_THROW(Installer.Install(Path("dst").string(), "", false), ECopyError);
    EXPECT_EQ(ReadFile(Path("dst/seen.txt")), "new a");
    EXPECT_EQ(ReadFile(Path("dst/a.txt")), "old a");
    EXPECT_EQ(ReadFile(Path("dst/old.txt")), "old file");
    EXPECT_FALSE(fs::exists(Path("dst/check.sh")));
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Path("dst")))
        Names.insert(Entry.path().filename().string());
    EXPECT_EQ(Names, (std::set<std::string>{"a.txt", "old.txt", "seen.txt"}));
}

// A stop asked for during the install is a EInstallStopped error, and the install is undone.
TEST_F(InstallerTest, StopRequestUndoesTheInstall) {
    WriteFile(Root / "src" / "a.txt", "a");
    WriteFile(Root / "src" / "b.txt", "b");
    WriteManifest("defaults\nend\ninstall\ncopy a.txt\ncopy b.txt\nend\n");
    ReadDefaults();
    int Asked = 0;
    Installer.SetStopRequest([&] { return ++Asked > 3; });
    EXPECT_THROW(Installer.Install(Path("dst").string(), "", false), install::EInstallStopped);
    EXPECT_FALSE(fs::exists(Path("dst")));
}

} // namespace
} // namespace install

namespace install {
namespace {

std::map<std::string, std::string> FilesBelow(const fs::path& Folder) {
    std::map<std::string, std::string> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder)) {
        if (Entry.is_regular_file())
            Files[fs::relative(Entry.path(), Folder).string()] = TInstallFixture::ReadFile(Entry.path());
    }
    return Files;
}

// An update stopped after it wrote the menu: the group's menu file it changed gets its old content back and
// the launcher it added goes.
TEST_F(InstallerTest, StoppedUpdateGivesTheMenuItsOldFilesBack) {
    WriteFile(Root / "src" / "one.sh", "one");
    WriteFile(Root / "src" / "two.sh", "two");
    WriteManifest("defaults\n$name = Product\nend\ninstall\ncopy one.sh\nicon One $dstdir/one.sh\nend\n");
    ReadDefaults();
    Installer.Install(Path("dst").string(), "Tools", true);
    const auto MenuBefore = FilesBelow(Path("data"));
    const auto ConfigBefore = FilesBelow(Path("config"));

    WriteManifest("defaults\n$name = Product\nend\ninstall\ncopy one.sh\ncopy two.sh\n"
                  "icon One $dstdir/one.sh\nicon Two $dstdir/two.sh\nend\n");
    TInstaller Update;
    Update.ReadDefaults(SrcDir());
    // Stops as soon as the menu lists the second item, that is, after the menu was written.
    Update.SetStopRequest([&] {
        for (const auto& [Name, Text] : FilesBelow(Path("config"))) {
            if (Text.find("-two.desktop") != std::string::npos)
                return true;
        }
        return false;
    });
    EXPECT_THROW(Update.Install(Path("dst").string(), "Tools", true), EInstallStopped);
    EXPECT_EQ(FilesBelow(Path("data")), MenuBefore);
    EXPECT_EQ(FilesBelow(Path("config")), ConfigBefore);
    EXPECT_FALSE(fs::exists(Path("dst/two.sh")));
}

} // namespace
} // namespace install

namespace install {
namespace {

// Putting the copies in place fails part-way (a folder was made under a copy's name after the copy): the
// files already put in place are undone as well, the one they replaced comes back.
TEST_F(InstallerTest, FailureWhilePuttingCopiesInPlaceUndoesThoseAlreadyInPlace) {
    WriteFile(Root / "src" / "x.txt", "new x");
    WriteFile(Root / "src" / "b.txt", "b");
    WriteFile(Path("dst/x.txt"), "old x");
    WriteManifest("defaults\nend\ninstall\ncopy x.txt\ncopy b.txt\nmkdir $dstdir/b.txt/sub\nend\n");
    ReadDefaults();
    const std::string Folder = Path("dst").string();
    EXPECT_THAT([&] { Installer.Install(Folder, "", false); },
                ::testing::ThrowsMessage<ECopyError>("Error writing destination file \"" + Folder +
                                                     "/b.txt\": Is a directory"));
    EXPECT_EQ(ReadFile(Path("dst/x.txt")), "old x");
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Path("dst")))
        Names.insert(Entry.path().filename().string());
    EXPECT_EQ(Names, std::set<std::string>{"x.txt"});
}

} // namespace
} // namespace install

namespace install {
namespace {

// Progress runs over the whole install: one total, the estimate of every copy, bytes that only grow, and the
// files done of all.
TEST_F(InstallerTest, ProgressCountsTheBytesOfTheWholeInstall) {
    WriteFile(Root / "src" / "a.dat", std::string(300'000, 'a'));
    WriteFile(Root / "src" / "b.dat", std::string(200'000, 'b'));
    WriteManifest("defaults\nend\ninstall\ncopy a.dat\ncopy b.dat\nend\n");
    ReadDefaults();
    struct TSeen {
        std::string File;
        std::uint64_t Done, Total;
        std::size_t FilesDone, FilesTotal;
    };
    std::vector<TSeen> Seen;
    Installer.SetProgress([&](const TInstallProgress& Step) {
        Seen.push_back({fs::path(std::string(Step.File)).filename().string(), Step.BytesDone, Step.BytesTotal,
                        Step.FilesDone, Step.FilesTotal});
    });
    Installer.Install(Path("dst").string(), "", false);
    ASSERT_FALSE(Seen.empty());
    for (std::size_t I = 0; I < Seen.size(); ++I) {
        EXPECT_EQ(Seen[I].Total, 500'000u);
        EXPECT_EQ(Seen[I].FilesTotal, 2u);
        EXPECT_EQ(Seen[I].FilesDone, Seen[I].File == "a.dat" ? 0u : 1u);
        if (I > 0) {
            EXPECT_GE(Seen[I].Done, Seen[I - 1].Done);
        }
    }
    const auto FirstOfB =
        std::find_if(Seen.begin(), Seen.end(), [](const TSeen& S) { return S.File == "b.dat"; });
    ASSERT_NE(FirstOfB, Seen.end());
    EXPECT_EQ(FirstOfB->Done, 300'000u);
    EXPECT_EQ(Seen.back().Done, 500'000u);
}

} // namespace
} // namespace install
