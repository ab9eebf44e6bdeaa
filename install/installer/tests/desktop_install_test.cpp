// The installer as a desktop user meets it: install --silent into a home of the test's own, the results read
// back the way the desktop reads them (the menu through python3-xdg, Exec= by the Desktop Entry rules,
// desktop-file-validate), for folders and names of every kind, re-installs, the umask, sources and scripts
// that are not what they seem, and two installs at once.
#include "install_fixture.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace install;

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string InstallProgram = INSTALL_PROGRAM;

// A picture of one pixel: the launcher's icon when it lies beside the program.
const std::string OnePixelPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
    "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\x9c\x63\xf8\xdf\xc0\xf0"
    "\x1f\x00\x06\x80\x02\x7f\x10\x4c\x1b\xe1\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    70);

// The script of the test's distribution: a program with its picture and a data folder, one menu item.
std::string Script(const std::string& ItemName = "Prog", bool Picture = true) {
    return "defaults\n$name = Prog\n$dstdir = $home/default\n$group = Tools\n$category = Game\n"
           "$comment = \"Plays the game\"\nend\n"
           "install\nmkdir $dstdir/data\ncopy prog\n" +
           std::string(Picture ? "copy prog.png\n" : "") + "copy data/* $dstdir/data\nicon \"" + ItemName +
           "\" $dstdir/prog\nend\n";
}

// A folder below Base whose path is exactly Length characters long, in parts of at most 100.
std::string FolderOfLength(const fs::path& Base, std::size_t Length) {
    std::string Folder = Base.string();
    while (Folder.size() < Length) {
        const std::size_t Part = std::min<std::size_t>(100, Length - Folder.size() - 1);
        Folder += "/" + std::string(std::max<std::size_t>(Part, 1), 'd');
    }
    return Folder.substr(0, Length);
}

class DesktopInstallTest : public TInstallFixture {
protected:
    void SetUp() override {
        TInstallFixture::SetUp();
        fs::copy_file(InstallProgram, Path("src/install"));
        WriteFile(Path("src/prog"), "#!/bin/sh\necho ran\n");
        fs::permissions(Path("src/prog"), fs::perms::all);
        WriteFile(Path("src/prog.png"), OnePixelPng);
        WriteFile(Path("src/data/lesson.txt"), "lesson");
        fs::permissions(Path("src/data/lesson.txt"), static_cast<fs::perms>(0666));
        WriteManifest(Script());
    }

    TProgramResult Install(std::vector<std::string> Args) const {
        Args.insert(Args.begin(), {"timeout", "20", Path("src/install").string(), "--silent"});
        return RunProgram(Args);
    }

    // The menu's groups, each launcher checked by desktop-file-validate first.
    std::vector<TMenuGroup> ValidatedMenu() const {
        for (const auto& Entry : fs::directory_iterator(Path("data/applications"))) {
            // Its hints are left out: the one it gives, that the launcher has no registered main category, is
            // what keeps the category menus from listing it a second time.
            const TProgramResult Check =
                RunProgram({"desktop-file-validate", "--no-hints", Entry.path().string()});
            EXPECT_EQ(Check.ExitCode, 0) << ReadFile(Entry.path()) << Check.Out << Check.Err;
        }
        return MenuGroups();
    }

    static bool HaveTools() {
        return HaveMenuReader() && RunProgram({"desktop-file-validate", "--help"}).ExitCode == 0;
    }
};

#define REQUIRE_DESKTOP_TOOLS()                                                                              \
    if (!HaveTools())                                                                                        \
    GTEST_SKIP() << "python3-xdg and desktop-file-validate are needed to read the menu"

// Every folder a user may choose: the files arrive there and the menu item starts exactly that program.
TEST_F(DesktopInstallTest, AnyFolderGivesALauncherOfTheInstalledProgram) {
    REQUIRE_DESKTOP_TOOLS();
    struct TCase {
        std::string Typed;  // --dir as given
        fs::path Installed; // where the files must be
    };
    const fs::path Home = Path("home");
    const std::vector<TCase> Cases = {
        {(Home / "My Games/kelvarn").string(), Home / "My Games/kelvarn"},
        {(Home / "say \"hi\"").string(), Home / "say \"hi\""},
        {(Home / "it's $HOME and 100% off").string(), Home / "it's $HOME and 100% off"},
        {(Home / "semi;colon & (x) `id` #1 ~x *?").string(), Home / "semi;colon & (x) `id` #1 ~x *?"},
        {(Home / "f\xC3\xBCr Gr\xC3\xB6\xC3\x9F\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC").string(),
         Home / "f\xC3\xBCr Gr\xC3\xB6\xC3\x9F\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
        {(Home / "back\\slash").string(), Home / "back/slash"}, // '\' separates folders in install paths
        {"~/tilde games", Home / "tilde games"},
        {"--dir=~", Home},
        {"relative folder", Path("work/relative folder")},
        {FolderOfLength(Home, 230), FolderOfLength(Home, 230)},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Typed);
        const TProgramResult Run =
            Case.Typed.starts_with("--dir=") ? Install({Case.Typed}) : Install({"--dir", Case.Typed});
        ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
        EXPECT_EQ(Run.Out, "Done with install\n");
        EXPECT_EQ(ReadFile(Case.Installed / "data/lesson.txt"), "lesson");
        const auto Groups = ValidatedMenu();
        ASSERT_EQ(Groups.size(), 1u);
        EXPECT_EQ(Groups[0].Name, "Tools");
        // The program and its uninstall. A command line cannot carry a folder holding '"', nor one so long
        // that the item's command would be cut: such a folder gets no uninstall item.
        const std::string Installed = Case.Installed.string();
        const std::string UninstallCommand = "[AddItem(\"" + Installed +
                                             "/.install/install\" --uninstall \"" + Installed +
                                             "\",Uninstall Prog)]\r\n";
        const bool Carried = Installed.find('"') == std::string::npos && UninstallCommand.size() <= 255;
        ASSERT_EQ(Groups[0].Items.size(), Carried ? 2u : 1u);
        // GLib loads no launcher whose program path holds "%%": such a program is started through env.
        const std::vector<std::string> Start = Installed.find('%') == std::string::npos
                                                   ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"env"};
        const auto Started = [&](std::vector<std::string> Argv) {
            Argv.insert(Argv.begin(), Start.begin(), Start.end());
            return Argv;
        };
        if (Carried) {
            EXPECT_EQ(Groups[0].Items[1].Name, "Uninstall Prog");
            EXPECT_EQ(Groups[0].Items[1].Argv, Started({(Case.Installed / ".install/install").string(),
                                                        "--uninstall", Case.Installed.string()}));
        }
        const TMenuItem& Item = Groups[0].Items[0];
        EXPECT_EQ(Item.Name, "Prog");
        EXPECT_EQ(Item.Argv, Started({(Case.Installed / "prog").string()}));
        EXPECT_EQ(Item.Icon, (Case.Installed / "prog.png").string());
        EXPECT_EQ(Item.Categories, "X-install-tools;"); // the group's own: listed there only
        EXPECT_EQ(RunProgram(Item.Argv).Out, "ran\n");  // the argv the desktop starts is the program
        fs::remove_all(Path("data"));
        fs::remove_all(Path("config"));
    }
}

// The comment of the script reaches the launcher; without a picture there is no Icon= line.
TEST_F(DesktopInstallTest, LauncherCarriesCommentAndPicture) {
    REQUIRE_DESKTOP_TOOLS();
    for (const bool Picture : {true, false}) {
        SCOPED_TRACE(Picture ? "with picture" : "without picture");
        if (!Picture) {
            fs::remove(Path("src/prog.png"));
            fs::remove_all(Path("dst"));
            WriteManifest(Script("Prog", false));
        }
        ASSERT_EQ(Install({"--dir", Path("dst").string()}).ExitCode, 0);
        const auto Groups = ValidatedMenu();
        ASSERT_EQ(Groups.size(), 1u);
        ASSERT_EQ(Groups[0].Items.size(), 2u); // the program and its uninstall
        EXPECT_EQ(Groups[0].Items[0].Icon, Picture ? Path("dst/prog.png").string() : "");
        const std::string Launcher = (Path("data/applications") / Groups[0].Items[0].Id).string();
        const TProgramResult Comment = RunProgram(
            {"/usr/bin/python3", "-c",
             "import sys, xdg.DesktopEntry as d; print(d.DesktopEntry(sys.argv[1]).getComment())", Launcher});
        EXPECT_EQ(Comment.Out, "Plays the game\n");
    }
}

// Folders and names that would give a wrong result are errors with status 1, and a name that the group
// command cannot carry is refused before anything is written.
TEST_F(DesktopInstallTest, FoldersAndNamesThatCannotBeCarriedAreErrors) {
    struct TCase {
        const char* What;
        std::vector<std::string> Args;
        std::string Message; // a part of the error
        bool NothingWritten; // refused before the install folder was touched
    };
    const std::string Folder = Path("dst").string();
    const std::string Long252 = FolderOfLength(Path("home"), 252);
    const std::string Long255 = FolderOfLength(Path("home"), 255);
    const std::string Long238 = FolderOfLength(Path("home"), 238);
    const std::string Hostile = "G)][AddItem(/bin/evil,Injected)][CreateGroup(G";
    const std::vector<TCase> Cases = {
        {"empty folder", {"--dir", ""}, "The path to install to is empty\n", true},
        {"252 characters",
         {"--dir", Long252},
         "The text \"" + Long252 + "/data\" is longer than 255 characters",
         false},
        {"255 characters",
         {"--dir", Long255},
         "The text \"" + Long255 + "/data\" is longer than 255 characters",
         false},
        {"240-character group",
         {"--dir", Folder, "--group", std::string(240, 'g')},
         "The menu group \"" + std::string(39, 'g') +
             "...\" cannot be made: the name is too long (the menu would need 257 characters for it, at most "
             "255 fit)\n",
         true},
        {"folder too long for the menu item",
         {"--dir", Long238},
         "The menu item \"Prog\" cannot be made: the name or folder is too long (the menu would need 261 "
         "characters for it, at most 255 fit)\n",
         true},
        {"injected commands", {"--dir", Folder, "--group", Hostile}, "it holds \")]\"", true},
        {"newline in the group", {"--dir", Folder, "--group", "a\nb"}, "it holds a control character", true},
        {"bracket in the group", {"--dir", Folder, "--group", "a[b"}, "it holds \"[\"", true},
        {"group not UTF-8", {"--dir", Folder, "--group", "Spiele f\xFCr"}, "it is not UTF-8 text", true},
        {"newline in the folder", {"--dir", Folder + "\nx"}, "it holds a control character", false},
        {"folder not UTF-8", {"--dir", Folder + "\xFF"}, "it is not UTF-8 text", false},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const TProgramResult Run = Install(Case.Args);
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_THAT(Run.Err, HasSubstr(Case.Message));
        EXPECT_THAT(Run.Out, IsEmpty());
        EXPECT_FALSE(MenuFilesWritten());
        if (Case.NothingWritten) {
            EXPECT_FALSE(fs::exists(Folder)) << "written before the refusal";
        }
        fs::remove_all(Folder);
        fs::remove_all(Path("home"));
        fs::create_directory(Path("home"));
    }
    // No script folder: no copy into the root folder.
    WriteManifest("defaults\nend\ninstall\ncopy prog\nend\n");
    const TProgramResult NoFolder = Install({});
    EXPECT_EQ(NoFolder.ExitCode, 1);
    EXPECT_EQ(NoFolder.Err, "The path to install to is empty\n");
}

// An install folder on a file system that does not allow running programs is refused before anything is
// written when the script runs a program or makes a menu item: neither would run from there. A script that
// only copies installs there.
TEST_F(DesktopInstallTest, ANoexecFolderIsRefusedWhenProgramsMustRunFromIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    const fs::path Mount = Path("noexec");
    fs::create_directory(Mount);
    if (RunProgram({"mount", "-t", "tmpfs", "-o", "noexec,size=64m", "tmpfs", Mount.string()}).ExitCode != 0)
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    struct TUnmount {
        fs::path Where;
        ~TUnmount() { ::umount2(Where.c_str(), MNT_DETACH); }
    } Unmount{Mount};
    struct TCase {
        const char* What;
        std::string Script;
        std::vector<std::string> Args;
        bool Refused;
    };
    const std::string RunScript = "defaults\nend\ninstall\ncopy prog\nrun /bin/true\nend\n";
    for (const TCase& Case : std::vector<TCase>{
             {"a menu item", Script(), {}, true},
             {"a run statement", RunScript, {"--no-icons"}, true},
             {"copies only", Script(), {"--no-icons"}, false},
         }) {
        SCOPED_TRACE(Case.What);
        WriteManifest(Case.Script);
        const fs::path Folder = Mount / "prog";
        std::vector<std::string> Args{"--dir", Folder.string()};
        Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
        const TProgramResult Run = Install(Args);
        if (Case.Refused) {
            EXPECT_EQ(Run.ExitCode, 1);
            EXPECT_EQ(Run.Err, "The folder \"" + Folder.string() +
                                   "\" is on a file system that does not allow running programs\n");
            EXPECT_FALSE(fs::exists(Folder)) << "written before the refusal";
            EXPECT_FALSE(MenuFilesWritten());
        } else {
            EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
            EXPECT_TRUE(fs::exists(Folder / "prog"));
        }
        fs::remove_all(Folder);
    }
}

// Item names the menu cannot carry are refused before any menu file is written; a group of 200 accented
// letters is not too long, as characters count.
TEST_F(DesktopInstallTest, ItemNamesAreCheckedAndCharactersCount) {
    REQUIRE_DESKTOP_TOOLS();
    for (const char* Name : {"tab\there", "bell\x07", "a [b]"}) {
        SCOPED_TRACE(Name);
        WriteManifest(Script(Name));
        const TProgramResult Run = Install({"--dir", Path("dst").string()});
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_THAT(Run.Err, HasSubstr("cannot be used"));
        EXPECT_FALSE(MenuFilesWritten());
    }
    WriteManifest(Script());
    std::string Accented;
    for (int I = 0; I < 200; ++I)
        Accented += "\xC3\xA9";
    const TProgramResult Run = Install({"--dir", Path("dst").string(), "--group", Accented});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    const auto Groups = ValidatedMenu();
    ASSERT_EQ(Groups.size(), 1u);
    EXPECT_EQ(Groups[0].Name, Accented);
}

// A group or item the menu cannot make stops the install with an error naming it, and the reason.
TEST_F(DesktopInstallTest, MenuFilesThatCannotBeWrittenAreErrors) {
    struct TCase {
        const char* Blocked; // below the data folder: a file where the menu needs a folder
        std::string Message;
    };
    for (const TCase& Case :
         {TCase{"desktop-directories", "Error creating group \"Tools\": Not a directory\n"},
          TCase{"applications", "Error creating menu item \"Prog\": Not a directory\n"}}) {
        SCOPED_TRACE(Case.Blocked);
        WriteFile(Path("data") / Case.Blocked, "a file where a folder should be");
        const TProgramResult Run = Install({"--dir", Path("dst").string()});
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_EQ(Run.Err, Case.Message);
        EXPECT_THAT(Run.Out, IsEmpty());
        fs::remove_all(Path("data"));
        fs::remove_all(Path("config"));
    }
}

// A launcher as a desktop's own menu library shows it: its id, name and file, and the submenus it is in.
struct TShownLauncher {
    std::string Id, Name, File;
    std::vector<std::string> Menus;
};

std::string FromHex(const std::string& Hex) {
    std::string Text;
    for (std::size_t I = 0; Hex != "-" && I + 1 < Hex.size(); I += 2)
        Text += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
    return Text;
}

// The launchers of our menu (their ids begin with "install-") that Library shows from MenuFile; exit status 3
// of the reader (the library is missing) gives nothing.
std::optional<std::vector<TShownLauncher>> ShownLaunchers(const std::string& Library,
                                                          const fs::path& MenuFile) {
    const TProgramResult Run =
        RunProgram({"/usr/bin/python3", DESKTOP_MENU_READER, Library, MenuFile.string()});
    if (Run.ExitCode == 3)
        return std::nullopt;
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    std::vector<TShownLauncher> Shown;
    std::istringstream Lines(Run.Out);
    for (std::string Line; std::getline(Lines, Line);) {
        std::istringstream Fields(Line);
        std::vector<std::string> Values;
        for (std::string Field; Fields >> Field;)
            Values.push_back(FromHex(Field));
        if (Values.size() < 3 || !Values[0].starts_with("install-"))
            continue;
        Shown.push_back({Values[0], Values[1], Values[2], {Values.begin() + 3, Values.end()}});
    }
    return Shown;
}

// Every common desktop's own menu file, read by that desktop's own menu library (or GNOME's, for the desktops
// that use it), shows the group with the program and its uninstall item, each once and nowhere else; a
// group named like a main category is that category's menu; a re-install with another group moves the items
// there, and the old group is gone.
TEST_F(DesktopInstallTest, EveryCommonDesktopShowsEachItemOnceInItsGroup) {
    struct TDesktop {
        const char* Name;
        const char* Library;
        fs::path MenuFile;
        const char* MenuPrefix; // as the desktop's session sets XDG_MENU_PREFIX
    };
    const fs::path Fixtures = DESKTOP_MENU_FILES;
    const std::vector<TDesktop> Desktops = {
        {"GNOME", "gmenu", "/etc/xdg/menus/gnome-applications.menu", "gnome-"},
        {"KDE Plasma", "kde", "/etc/xdg/menus/kf5-applications.menu", "plasma-"},
        {"XFCE", "garcon", "/etc/xdg/menus/xfce-applications.menu", "xfce-"},
        {"MATE", "matemenu", "/etc/xdg/menus/mate-applications.menu", "mate-"},
        {"LXDE", "gmenu", "/etc/xdg/menus/lxde-applications.menu", "lxde-"},
        {"LXQt", "gmenu", Fixtures / "lxqt-applications.menu", "lxqt-"},
        {"Cinnamon", "cmenu", Fixtures / "cinnamon-applications.menu", "cinnamon-"},
    };
    struct TRound {
        std::string Group;
        std::string Id;                 // of the group, the launchers' ids begin with it
        std::vector<std::string> Menus; // where both items must be
    };
    const std::vector<TRound> Rounds = {{"Tools", "install-tools", {"Tools"}},
                                        {"Games", "install-games", {"Games"}},
                                        {"My Tools", "install-my-tools", {"My Tools"}}};
    const std::string Folder = Path("home/prog").string();
    for (const TDesktop& Desktop : Desktops) {
        SCOPED_TRACE(Desktop.Name);
        if (!fs::exists(Desktop.MenuFile))
            GTEST_SKIP() << Desktop.MenuFile << " is missing: see scripts/debian-packages.txt";
        const fs::path MenuFile = Path("system-config/menus") / Desktop.MenuFile.filename();
        fs::copy_file(Desktop.MenuFile, MenuFile, fs::copy_options::overwrite_existing);
        ::setenv("XDG_MENU_PREFIX", Desktop.MenuPrefix, 1);
        for (const TRound& Round : Rounds) {
            SCOPED_TRACE(Round.Group);
            const TProgramResult Run = Install({"--dir", Folder, "--group", Round.Group});
            ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
            const auto Shown = ShownLaunchers(Desktop.Library, MenuFile);
            if (!Shown)
                GTEST_SKIP() << "the menu library " << Desktop.Library << " is missing";
            std::vector<std::string> Ids;
            for (const TShownLauncher& Launcher : *Shown) {
                Ids.push_back(Launcher.Id);
                EXPECT_EQ(Launcher.Menus, Round.Menus) << Launcher.Id;
            }
            std::sort(Ids.begin(), Ids.end());
            EXPECT_THAT(Ids, ElementsAre(Round.Id + "-prog.desktop", Round.Id + "-uninstall-prog.desktop"));
        }
        ASSERT_EQ(RunProgram({Folder + "/.install/install", "--uninstall", Folder, "--silent"}).ExitCode, 0);
        EXPECT_FALSE(MenuFilesWritten());
        fs::remove(MenuFile);
    }
    ::unsetenv("XDG_MENU_PREFIX");
}

// A second install of the same distribution replaces its launcher: one group, one item.
TEST_F(DesktopInstallTest, ReinstallMakesNoDuplicate) {
    REQUIRE_DESKTOP_TOOLS();
    for (int Round = 0; Round < 3; ++Round)
        ASSERT_EQ(Install({"--dir", Path("home/My Games/prog").string()}).ExitCode, 0);
    const auto Groups = ValidatedMenu();
    ASSERT_EQ(Groups.size(), 1u);
    EXPECT_EQ(Groups[0].Items.size(), 2u); // the program and its uninstall
    for (const char* Folder : {"data/applications", "data/install-applications"})
        EXPECT_EQ(std::distance(fs::directory_iterator(Path(Folder)), fs::directory_iterator()), 1) << Folder;
}

// Installed files get the source's bits less the umask, as cp gives them.
TEST_F(DesktopInstallTest, TheUmaskHolds) {
    struct TCase {
        mode_t Umask;
        fs::perms Program, Data;
    };
    for (const TCase& Case : {TCase{077, static_cast<fs::perms>(0700), static_cast<fs::perms>(0600)},
                              TCase{022, static_cast<fs::perms>(0755), static_cast<fs::perms>(0644)}}) {
        const mode_t Old = ::umask(Case.Umask);
        const TProgramResult Run = Install({"--dir", Path("dst").string(), "--no-icons"});
        ::umask(Old);
        ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
        EXPECT_EQ(fs::status(Path("dst/prog")).permissions(), Case.Program);
        EXPECT_EQ(fs::status(Path("dst/data/lesson.txt")).permissions(), Case.Data);
        fs::remove_all(Path("dst"));
    }
}

// Two installs at once into one folder and one menu: both succeed, one group with one item. An install that
// finds the folder locked for longer than it waits stops with a clear message and writes nothing there.
TEST_F(DesktopInstallTest, TwoInstallsAtOnce) {
    REQUIRE_DESKTOP_TOOLS();
    const std::string Folder = Path("dst").string();
    TProgramResult First, Second;
    std::thread Other([&] { First = Install({"--dir", Folder}); });
    Second = Install({"--dir", Folder});
    Other.join();
    EXPECT_EQ(First.ExitCode, 0) << First.Err;
    EXPECT_EQ(Second.ExitCode, 0) << Second.Err;
    const auto Groups = ValidatedMenu();
    ASSERT_EQ(Groups.size(), 1u);
    EXPECT_EQ(Groups[0].Items.size(), 2u); // the program and its uninstall

    fs::remove_all(Folder);
    fs::create_directories(Folder + "/.install");
    const int Lock = ::open((Folder + "/.install/.install.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(::flock(Lock, LOCK_EX), 0);
    const TProgramResult Blocked = Install({"--dir", Folder});
    ::close(Lock);
    EXPECT_EQ(Blocked.ExitCode, 1);
    EXPECT_EQ(Blocked.Err, "Another install is using the folder \"" + Folder + "\"\n");
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(Folder), fs::recursive_directory_iterator()), 2)
        << "only the log folder and its lock file";
}

} // namespace
