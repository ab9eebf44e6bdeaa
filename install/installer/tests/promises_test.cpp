// The installer keeps its promises, each through the program as a user runs it (install --silent): records
// of whole paths however a run statement moves the current folder, a script that removes itself, scripts that
// cannot be opened, incomplete distributions, one product per folder, the user's files kept, updates that
// keep what the user changed, every menu file in the log, one reading of the script's characters, commas,
// and the checks that come before the first statement.
#include "install_fixture.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const fs::path DistFolder = DIST_FOLDER;
const std::string InstallProgram = INSTALL_PROGRAM;

// Every entry below Folder: a folder as "/", a file as its content, a link as "-> target".
std::map<std::string, std::string> Tree(const fs::path& Folder) {
    std::map<std::string, std::string> Entries;
    if (!fs::exists(fs::symlink_status(Folder)))
        return Entries;
    for (auto It = fs::recursive_directory_iterator(Folder); It != fs::recursive_directory_iterator(); ++It) {
        const std::string Name = fs::relative(It->path(), Folder).string();
        if (It->is_symlink())
            Entries[Name] = "-> " + fs::read_symlink(It->path()).string();
        else if (It->is_directory())
            Entries[Name] = "/";
        else
            Entries[Name] = TInstallFixture::ReadFile(It->path());
    }
    return Entries;
}

// The hidden temporary files of the installer in Folder.
std::vector<std::string> TemporaryFiles(const fs::path& Folder) {
    std::vector<std::string> Names;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder)) {
        if (Entry.path().filename().string().starts_with(".install-"))
            Names.push_back(Entry.path().string());
    }
    return Names;
}

class PromiseTest : public TInstallFixture {
protected:
    void SetUp() override {
        TInstallFixture::SetUp();
        fs::copy_file(InstallProgram, Path("src/install"));
    }

    TProgramResult Silent(std::vector<std::string> Args) const {
        Args.insert(Args.begin(), {Path("src/install").string(), "--silent"});
        return RunProgram(Args);
    }
    TProgramResult Uninstall(const fs::path& Folder) const {
        return RunProgram({Path("src/install").string(), "--uninstall", Folder.string(), "--silent"});
    }
    void MakeProgram(const std::string& Relative) const {
        WriteFile(Path(Relative), "#!/bin/sh\necho ran\n");
        fs::permissions(Path(Relative), fs::perms::owner_all);
    }
    // The menu's files, as the fixture's XDG folders hold them.
    std::map<std::string, std::string> Menu() const {
        std::map<std::string, std::string> All;
        for (const char* Folder : {"data", "config"}) {
            for (const auto& [Name, Entry] : Tree(Path(Folder)))
                All[std::string(Folder) + "/" + Name] = Entry;
        }
        return All;
    }
};

// 1. Every record holds the whole path: a run statement that moves the current folder moves none of them.
TEST_F(PromiseTest, RecordsKeepTheirPathsWhenARunMovesTheCurrentFolder) {
    WriteFile(Path("src/a.txt"), "alpha");
    for (const bool Fails : {false, true}) {
        SCOPED_TRACE(Fails ? "failed install" : "successful install");
        WriteFile(Path("work/old.txt"), "the old file");
        WriteFile(Path("work/kept/a.txt"), "the old alpha");
        fs::remove_all(Path("dst"));
        // Relative to the current folder, work/, until the run makes the install folder the current one.
        WriteManifest(std::string("defaults\nend\ninstall\ndel old.txt\nmkdir made\ncopy a.txt kept\n"
                                  "copy a.txt made\nrun /bin/true\ncopy a.txt\n") +
                      (Fails ? "copy a.txt $dstdir/missing/folder\n" : "") + "end\n");
        const TProgramResult Run = Silent({"--dir", Path("dst").string(), "--no-icons"});
        EXPECT_EQ(Run.ExitCode, Fails ? 1 : 0) << Run.Err;
        EXPECT_THAT(TemporaryFiles(Path("work")), IsEmpty());
        if (Fails) {
            EXPECT_EQ(ReadFile(Path("work/old.txt")), "the old file");
            EXPECT_EQ(ReadFile(Path("work/kept/a.txt")), "the old alpha");
            EXPECT_FALSE(fs::exists(Path("work/made")));
            EXPECT_FALSE(fs::exists(Path("dst")));
        } else {
            EXPECT_FALSE(fs::exists(Path("work/old.txt")));
            EXPECT_EQ(ReadFile(Path("work/kept/a.txt")), "alpha");
            EXPECT_EQ(ReadFile(Path("work/made/a.txt")), "alpha");
            EXPECT_EQ(ReadFile(Path("dst/a.txt")), "alpha");
            EXPECT_THAT(TemporaryFiles(Path("dst")), IsEmpty());
        }
        fs::remove_all(Path("work/made"));
    }
}

// 2. A script may delete or replace its own script and installer: the log keeps them as the pass began.
TEST_F(PromiseTest, AScriptThatRemovesItsOwnFilesInstallsAsWithoutTheLog) {
    WriteFile(Path("src/replace.sh"), "printf 'changed\\n' > \"$(dirname \"$0\")/manifest\"\n");
    WriteFile(Path("src/new/manifest"), "a script put over the one that runs\n");
    const std::string Installer = ReadFile(Path("src/install"));
    for (const char* Statement : {"del $srcdir\"manifest\"", "del $srcdir\"install\"",
                                  "run /bin/sh $srcdir\"replace.sh\"", "copy new/manifest $srcdir"}) {
        SCOPED_TRACE(Statement);
        const std::string Script =
            std::string("defaults\n$name = Self\nend\ninstall\ncopy replace.sh\n") + Statement + "\nend\n";
        WriteManifest(Script);
        if (!fs::exists(Path("src/install")))
            WriteFile(Path("src/install"), Installer);
        fs::permissions(Path("src/install"), fs::perms::owner_all);
        fs::remove_all(Path("dst"));
        const TProgramResult Run = Silent({"--dir", Path("dst").string(), "--no-icons"});
        ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
        EXPECT_EQ(Run.Out, "Done with install\n");
        EXPECT_EQ(ReadFile(Path("dst/.install/manifest")), Script);
        EXPECT_EQ(ReadFile(Path("dst/.install/install")), Installer);
    }
}

// 3. No script, or one that is not a regular file: an error naming it, before anything is written.
TEST_F(PromiseTest, AScriptThatCannotBeOpenedIsAnError) {
    struct TCase {
        const char* What;
        std::function<void(const fs::path&)> Make;
        std::string Reason;
    };
    const std::vector<TCase> Cases = {
        {"missing", [](const fs::path&) {}, ": No such file or directory"},
        {"a folder", [](const fs::path& P) { fs::create_directory(P); }, ": Is a directory"},
        {"a FIFO", [](const fs::path& P) { ::mkfifo(P.c_str(), 0644); }, ""},
        {"a device", [](const fs::path& P) { fs::create_symlink("/dev/zero", P); }, ""},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        fs::remove_all(Path("src/manifest"));
        Case.Make(Path("src/manifest"));
        const TProgramResult Run = RunProgram(
            {"timeout", "20", Path("src/install").string(), "--silent", "--dir", Path("dst").string()});
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_EQ(Run.Err,
                  "Cannot open the install script \"" + SrcDir() + "manifest\"" + Case.Reason + "\n");
        EXPECT_THAT(Run.Out, IsEmpty());
        EXPECT_FALSE(fs::exists(Path("dst")));
        EXPECT_FALSE(MenuFilesWritten());
    }
}

// 4. A distribution with a file missing, or something else in its place, does not install.
TEST_F(PromiseTest, AnIncompleteDistributionDoesNotInstall) {
    struct TCase {
        const char* Name; // below the distribution
        std::function<void(const fs::path&)> Replace;
    };
    const std::vector<TCase> Cases = {
        {"kelvarn", [](const fs::path&) {}},
        {"tutor/tutor.3", [](const fs::path&) {}},
        {"kelvarn", [](const fs::path& P) { ::mkfifo(P.c_str(), 0755); }},
        {"kelvarn", [](const fs::path& P) { fs::create_directory(P); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        fs::remove_all(Path("dist"));
        fs::copy(DistFolder, Path("dist"), fs::copy_options::recursive);
        fs::remove(Path("dist/.contents")); // without its list of files, the script's own copies must tell
        if (!fs::exists(Path("dist") / Case.Name))
            GTEST_SKIP() << Case.Name << " is not part of this build's distribution";
        fs::remove(Path("dist") / Case.Name);
        Case.Replace(Path("dist") / Case.Name);
        const TProgramResult Run = RunProgram(
            {"timeout", "20", Path("dist/install").string(), "--silent", "--dir", Path("dst").string()});
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_EQ(Run.Err, "Source file \"" + Path("dist").string() + "/" + Case.Name + "\" not found\n");
        EXPECT_FALSE(fs::exists(Path("dst")));
        EXPECT_FALSE(MenuFilesWritten());
    }
}

// 6. A folder whose log names another product is refused before anything is written; the other product
// stays as it was, and its uninstall still takes all of it away.
TEST_F(PromiseTest, AFolderOfAnotherProductIsRefused) {
    MakeProgram("src/other");
    WriteManifest("defaults\n$name = Other\n$group = Others\nend\ninstall\ncopy other\n"
                  "icon Other $dstdir/other\nend\n");
    const fs::path Shared = Path("home/shared");
    ASSERT_EQ(Silent({"--dir", Shared.string()}).ExitCode, 0);
    const auto Before = Tree(Shared);
    const auto MenuBefore = Menu();

    MakeProgram("src/mine");
    WriteManifest(
        "defaults\n$name = Mine\n$group = Mine\nend\ninstall\ncopy mine\nicon Mine $dstdir/mine\nend\n");
    const TProgramResult Run = Silent({"--dir", Shared.string()});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Err, "The folder \"" + Shared.string() +
                           "\" holds another product, \"Other\"; choose another folder\n");
    EXPECT_EQ(Tree(Shared), Before);
    EXPECT_EQ(Menu(), MenuBefore);

    const TProgramResult Removed = Uninstall(Shared);
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_FALSE(fs::exists(Shared));
    EXPECT_THAT(Menu(), ::testing::Each(::testing::Pair(::testing::_, "/")));
}

// 7. A file of the user's that a copy replaces is kept, and uninstall puts it back; when the user changed
// the installed file since, both stay.
TEST_F(PromiseTest, AFileOfTheUsersThatACopyReplacesIsKept) {
    WriteFile(Path("src/prog.png"), "the product's picture");
    WriteManifest("defaults\n$name = Prog\nend\ninstall\ncopy prog.png\nend\n");
    for (const bool ChangedSince : {false, true}) {
        SCOPED_TRACE(ChangedSince ? "installed file changed since" : "installed file as installed");
        WriteFile(Path("Apps/prog.png"), "mine");
        const TProgramResult Installed = Silent({"--dir", Path("Apps").string(), "--no-icons"});
        ASSERT_EQ(Installed.ExitCode, 0) << Installed.Err;
        EXPECT_EQ(Installed.Out, "Done with install\n"); // --silent asks nothing
        EXPECT_EQ(ReadFile(Path("Apps/prog.png")), "the product's picture");
        EXPECT_EQ(ReadFile(Path("Apps/.install/replaced/prog.png")), "mine");
        if (ChangedSince)
            WriteFile(Path("Apps/prog.png"), "edited by the user");
        const TProgramResult Removed = Uninstall(Path("Apps"));
        ASSERT_EQ(Removed.ExitCode, 0) << Removed.Err;
        if (ChangedSince) {
            EXPECT_EQ(Removed.Out, "Kept, changed since the install:\n" + Path("Apps/prog.png").string() +
                                       "\nKept, the file the install had replaced: " +
                                       Path("Apps/.install/replaced/prog.png").string() +
                                       "\nDone with uninstall\n");
            EXPECT_EQ(ReadFile(Path("Apps/prog.png")), "edited by the user");
            EXPECT_EQ(ReadFile(Path("Apps/.install/replaced/prog.png")), "mine");
        } else {
            EXPECT_EQ(Removed.Out, "Done with uninstall\n");
            EXPECT_EQ(Tree(Path("Apps")), (std::map<std::string, std::string>{{"prog.png", "mine"}}));
        }
        fs::remove_all(Path("Apps"));
    }
}

// The same in more folders than the installer keeps open at once: each replaced file is moved from its
// folder into the replaced files' folder of the same name, both open together, and uninstall puts each back.
TEST_F(PromiseTest, FilesOfTheUsersReplacedInManyFoldersAreEachKept) {
    constexpr int Folders = 150;
    std::string Script = "defaults\n$name = Prog\nend\ninstall\n";
    std::map<std::string, std::string> Users;
    for (int I = 0; I < Folders; ++I) {
        // Folders one and two levels deep, so that the folders opened per file vary.
        const std::string Top = "d" + std::to_string(I), Folder = I % 2 == 0 ? Top : Top + "/e",
                          Name = Folder + "/f";
        WriteFile(Path("src/" + Name), "the product's " + Name);
        WriteFile(Path("Apps/" + Name), "mine " + Name);
        Users[Top] = Users[Folder] = "/";
        Users[Name] = "mine " + Name;
        Script += "copy " + Name + " $dstdir/" + Folder + "\n";
    }
    WriteManifest(Script + "end\n");
    const TProgramResult Installed = Silent({"--dir", Path("Apps").string(), "--no-icons"});
    ASSERT_EQ(Installed.ExitCode, 0) << Installed.Err;
    for (const auto& [Name, Mine] : Users) {
        if (Mine == "/")
            continue;
        EXPECT_EQ(ReadFile(Path("Apps/" + Name)), "the product's " + Name);
        EXPECT_EQ(ReadFile(Path("Apps/.install/replaced/" + Name)), Mine);
    }
    const TProgramResult Removed = Uninstall(Path("Apps"));
    ASSERT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_EQ(Tree(Path("Apps")), Users);
}

// 8. An update keeps a file the user changed (the new version beside it as NAME.new) and removes what the
// old version wrote and the new one does not, unless the user changed that too.
TEST_F(PromiseTest, AnUpdateKeepsWhatTheUserChangedAndRemovesWhatTheOldVersionLeft) {
    for (const char* File : {"tuttxt.1", "a.txt", "gone.txt", "edited.txt"})
        WriteFile(Path("src/tutor") / File, std::string("first ") + File);
    WriteManifest(
        "defaults\n$name = Prog\nend\ninstall\nmkdir $dstdir/tutor\ncopy tutor/* $dstdir/tutor\nend\n");
    ASSERT_EQ(Silent({"--dir", Path("dst").string(), "--no-icons"}).ExitCode, 0);
    WriteFile(Path("dst/tutor/tuttxt.1"), "the user's notes");
    WriteFile(Path("dst/tutor/edited.txt"), "the user's edit");
    fs::remove(Path("src/tutor/gone.txt"));
    fs::remove(Path("src/tutor/edited.txt"));
    WriteFile(Path("src/tutor/tuttxt.1"), "second tuttxt.1");
    WriteFile(Path("src/tutor/a.txt"), "second a.txt");

    const TProgramResult Update = Silent({"--dir", Path("dst").string(), "--no-icons"});
    ASSERT_EQ(Update.ExitCode, 0) << Update.Err;
    EXPECT_EQ(Update.Out,
              "Prog is already installed here; it will be updated\n"
              "Kept, changed since the install: tutor/tuttxt.1 (the new version is tutor/tuttxt.1.new)\n"
              "Kept, changed since the install: tutor/edited.txt\n"
              "Done with install\n");
    EXPECT_EQ(Tree(Path("dst/tutor")),
              (std::map<std::string, std::string>{{"a.txt", "second a.txt"},
                                                  {"edited.txt", "the user's edit"},
                                                  {"tuttxt.1", "the user's notes"},
                                                  {"tuttxt.1.new", "second tuttxt.1"}}));
    // Uninstall takes what it wrote and keeps what the user changed.
    const TProgramResult Removed = Uninstall(Path("dst"));
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_EQ(Tree(Path("dst")),
              (std::map<std::string, std::string>{{"tutor", "/"},
                                                  {"tutor/edited.txt", "the user's edit"},
                                                  {"tutor/tuttxt.1", "the user's notes"}}));
}

// 9. The log lists every menu file the group and its items use, also those found as they were: an install
// over a folder removed by hand is uninstalled without a menu file left; launchers name their program.
TEST_F(PromiseTest, TheLogListsEveryMenuFileTheGroupUses) {
    MakeProgram("src/prog");
    WriteManifest(
        "defaults\n$name = Prog\n$group = Tools\nend\ninstall\ncopy prog\nicon Prog $dstdir/prog\nend\n");
    ASSERT_EQ(Silent({"--dir", Path("dst").string()}).ExitCode, 0);
    std::string Launchers;
    for (const auto& Entry : fs::directory_iterator(Path("data/applications")))
        Launchers += ReadFile(Entry.path());
    EXPECT_THAT(Launchers, HasSubstr("TryExec=" + Path("dst/prog").string() + "\n"));
    fs::remove_all(Path("dst"));
    ASSERT_EQ(Silent({"--dir", Path("dst").string()}).ExitCode, 0);
    const TProgramResult Removed = Uninstall(Path("dst"));
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_THAT(Menu(), ::testing::Each(::testing::Pair(::testing::_, "/")));
}

// 10. A script that is not UTF-8 is read as Windows-1252 as a whole: its names are UTF-8 in the file system
// and the menu, and a group that is not used is not checked.
TEST_F(PromiseTest, AScriptInWindows1252MakesUtf8Names) {
    if (!HaveMenuReader())
        GTEST_SKIP() << "/usr/bin/python3 with the xdg module is needed to read the menu";
    MakeProgram("src/prog");
    WriteManifest(
        "defaults\n$name = Spiel\n$dstdir = $home/K\xfcnstler\n$group = \"Spiele f\xfcr Kinder\"\nend\n"
        "install\ncopy prog\nicon \"Spiel f\xfcr Kinder\" $dstdir/prog\nend\n");
    const TProgramResult Run = Silent({});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_TRUE(fs::exists(Path("home/K\xc3\xbcnstler/prog")));
    const auto Groups = MenuGroups();
    ASSERT_EQ(Groups.size(), 1u);
    EXPECT_EQ(Groups[0].Name, "Spiele f\xc3\xbcr Kinder");
    ASSERT_EQ(Groups[0].Items.size(), 2u);
    EXPECT_EQ(Groups[0].Items[0].Name, "Spiel f\xc3\xbcr Kinder");

    WriteManifest("defaults\n$group = \"Spiele f\xfcr Kinder\"\nend\ninstall\ncopy prog\nend\n");
    const TProgramResult NoIcons = Silent({"--dir", Path("plain").string()});
    EXPECT_EQ(NoIcons.ExitCode, 0) << NoIcons.Err;
}

// 11. Commas in the folder, the command or the item's name make working launchers with exactly that name.
TEST_F(PromiseTest, CommasInFoldersCommandsAndNamesWork) {
    if (!HaveMenuReader())
        GTEST_SKIP() << "/usr/bin/python3 with the xdg module is needed to read the menu";
    MakeProgram("src/prog");
    WriteManifest("defaults\n$name = Demo\n$group = Demos\nend\ninstall\ncopy prog\n"
                  "icon \"Demo, the program\" $dstdir/prog\nend\n");
    const fs::path Folder = Path("home/Games, old");
    const TProgramResult Run = Silent({"--dir", Folder.string()});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    const auto Groups = MenuGroups();
    ASSERT_EQ(Groups.size(), 1u);
    ASSERT_EQ(Groups[0].Items.size(), 2u);
    EXPECT_EQ(Groups[0].Items[0].Name, "Demo, the program");
    EXPECT_THAT(Groups[0].Items[0].Argv, ::testing::ElementsAre((Folder / "prog").string()));
    EXPECT_EQ(RunProgram(Groups[0].Items[0].Argv).Out, "ran\n");
    EXPECT_EQ(Groups[0].Items[1].Name, "Uninstall Demo");
    EXPECT_THAT(Groups[0].Items[1].Argv, ::testing::ElementsAre((Folder / ".install/install").string(),
                                                                "--uninstall", Folder.string()));
}

// 12. What a statement would fail with is found before the first statement runs: nothing is written.
TEST_F(PromiseTest, WhatCanBeKnownToFailStopsTheInstallBeforeItStarts) {
    MakeProgram("src/prog");
    const std::string Long(250, 'x');
    struct TCase {
        const char* What;
        std::string Install;
        std::vector<std::string> Args;
        std::string Error;
    };
    const std::vector<TCase> Cases = {
        {"empty group", "icon Prog $dstdir/prog\n", {"--group", ""}, "Error creating group \"\"\n"},
        {"item name",
         "icon \"A [b]\" $dstdir/prog\n",
         {},
         "The menu item name \"A [b]\" cannot be used: it holds \"[\"\n"},
        {"long text", "mkdir $dstdir/" + Long + "\n", {}, " is longer than 255 characters\n"},
        {"missing source", "copy missing\n", {}, "Source file \"" + SrcDir() + "missing\" not found\n"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        WriteManifest("defaults\n$name = Prog\n$group = Tools\nend\ninstall\ncopy prog\n" + Case.Install +
                      "end\n");
        std::vector<std::string> Args = {"--dir", Path("dst").string()};
        Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
        const TProgramResult Run = Silent(Args);
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_THAT(Run.Err, ::testing::EndsWith(Case.Error));
        EXPECT_FALSE(fs::exists(Path("dst"))) << "a copy was made before the error";
        EXPECT_FALSE(MenuFilesWritten());
    }
    // A group that cannot be carried matters only where an icon statement makes an item.
    WriteManifest("defaults\n$name = Prog\nend\ninstall\ncopy prog\nend\n");
    EXPECT_EQ(Silent({"--dir", Path("dst").string(), "--group", "a [b]"}).ExitCode, 0);
}

} // namespace
} // namespace install
