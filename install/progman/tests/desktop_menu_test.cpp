// The program-group manager on a desktop menu in temporary XDG folders, read back by the desktop's menu
// library.
#include "progman/desktop_menu.h"
#include "progman/group_manager.h"
#include "progman/progman.h"
#include "test_programs.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/resource.h>

namespace install::progman {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using Strings = std::vector<std::string>;

// A launcher and a submenu as the menu library shows them.
struct TSeenItem {
    // The reader prints these four in this order, and Argv takes whatever follows them on the
    // line.
    std::string Id, Name, Icon, Categories;
    Strings Argv;
};
// MenuName is the menu's internal name, such as "install-quellor", and Shown is the title the user
// sees, "Quellor". Items are sorted by Id once ReadMenu returns.
struct TSeenMenu {
    std::string MenuName, Shown;
    std::vector<TSeenItem> Items;
};

// Decodes one field of the menu reader's output, two hex digits to a byte: "4b65" gives "Ke". An
// odd last digit is ignored, and a pair that does not start with a hex digit makes std::stoi
// throw.
std::string FromHex(const std::string& Hex) {
    std::string Text;
    // An empty text needs a visible mark, because the fields are split at blanks and an empty one
    // would vanish.
    if (Hex == "-")
        return Text;
    for (std::size_t I = 0; I + 1 < Hex.size(); I += 2)
        Text += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
    return Text;
}

// Makes the parent folders first, so a test can name a file deep in a tree that does not exist
// yet. The stream is a temporary and closes at the end of its statement, so the text is on disk
// when the function returns.
void WriteFile(const fs::path& Path, const std::string& Text) {
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison and not as an exception.
std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// Gives each test its own root folder and points HOME and the XDG variables into it, so that
// neither the service nor the menu library reads or writes the real user's menus. The helpers
// compare paths relative to that root.
class DesktopMenuTest : public ::testing::Test {
protected:
    fs::path Root, Home, DataHome, ConfigHome, SystemData, SystemConfig, Work, OldFolder;

    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable buffer, and Pattern holds
        // the real path afterwards.
        std::string Pattern = (fs::temp_directory_path() / "progman-menu-XXXXXX").string();
        ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
        Root = Pattern;
        Home = Root / "home";
        // Deep inside the root, so that a name climbing out with ".." would still land where the check sees
        // it.
        DataHome = Root / "a" / "b" / "data";
        // Both user folders lie below "a", so a test can drop all that was written for the user by
        // removing Root / "a". The root menu goes with them.
        ConfigHome = Root / "a" / "b" / "config";
        SystemData = Root / "system-data";
        SystemConfig = Root / "system-config";
        Work = Root / "work";
        // Work has to exist before it can become the current folder below.
        for (const auto& Dir : {Home, DataHome, ConfigHome, SystemData, SystemConfig, Work})
            fs::create_directories(Dir);
        ::setenv("HOME", Home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", DataHome.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", ConfigHome.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", SystemData.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", SystemConfig.c_str(), 1);
        // There is no system menu here: the menu library needs a root menu that merges the user's.
        WriteFile(RootMenu(), "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
                              "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/>"
                              "<DefaultMergeDirs/></Menu>\n");
        // Programs and icons given without a full path are looked up from the current folder, so
        // the tests run inside Work. The old folder is kept for TearDown.
        OldFolder = fs::current_path();
        fs::current_path(Work);
    }

    void TearDown() override {
        // The process has to leave Work before the tree that holds it is removed. The error_code
        // overload keeps a failed clean-up from throwing.
        fs::current_path(OldFolder);
        std::error_code Error;
        fs::remove_all(Root, Error);
    }

    fs::path RootMenu() const { return ConfigHome / "menus" / "applications.menu"; }

    // Runs a whole group through the default connector, that is, the real service. No error
    // handlers are set, so a failure shows only in the files or in the menu read back. Every call
    // uses a new TProgMan, as a separate installer run would.
    void MakeGroup(const std::string& Group, const Strings& Items) {
        TProgMan ProgMan;
        ProgMan.programGroup = Group;
        ProgMan.SetProgramItems(Items);
        ProgMan.MakeGroup();
    }

    // Sends an execute string to the service as the installer's conversation would, waiting for the answer.
    static bool Execute(const std::string& Command) {
        // The link must be open before a command can be sent. The last argument asks for the
        // service's answer; without it the result would tell only that the command was handed
        // over.
        TDdeClientConv Conv;
        return Conv.SetLink("progman", "") && Conv.ExecuteMacro(Command.c_str(), true);
    }

    // The execute permission is what makes the file count as a program; its content is not run by
    // these tests.
    void MakeProgram(const fs::path& Path) {
        WriteFile(Path, "#!/bin/sh\n");
        fs::permissions(Path, fs::perms::owner_all);
    }

    // Every file and link below the root that the test did not make itself.
    Strings WrittenFiles() const {
        // Paths are relative to the root, in the form that MergeFolders and GroupFiles build, and
        // sorted because a directory iterator promises no order. Folders are not listed, so empty
        // ones left behind do not count.
        Strings Files;
        for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
            // is_directory follows links, so a link to a folder needs the second test to be
            // listed.
            if (!Entry.is_directory() || Entry.is_symlink()) {
                // Just the direct children of Work are left out; something written into a folder
                // below it would be reported.
                if (Entry.path() != RootMenu() && Entry.path().parent_path() != Work)
                    Files.push_back(fs::relative(Entry.path(), Root).string());
            }
        }
        std::sort(Files.begin(), Files.end());
        return Files;
    }

    // The folders of the merged menus: applications-merged and each common desktop's.
    static Strings MergeFolders() {
        // The prefixes come from the product's own list, so a desktop added there is expected here
        // without changing the tests.
        Strings Folders = {"a/b/config/menus/applications-merged"};
        for (const std::string_view Prefix : DesktopMenuPrefixes)
            Folders.push_back("a/b/config/menus/" + std::string(Prefix) + "applications-merged");
        return Folders;
    }

    // The files of the group whose id is "install-<Slug>", sorted.
    static Strings GroupFiles(const std::string& Slug) {
        // For the slug "b" this is install-b.menu in each merge folder and one
        // install-b.directory, which gives the group its title.
        Strings Files;
        for (const std::string& Folder : MergeFolders())
            Files.push_back(Folder + "/install-" + Slug + ".menu");
        Files.push_back("a/b/data/desktop-directories/install-" + Slug + ".directory");
        std::sort(Files.begin(), Files.end());
        return Files;
    }

    // Only launchers, directory files and merged menus, each in its own folder, and no temporary file left.
    void ExpectOnlyMenuFiles() const {
        // Works on paths alone: every file must match one of three pairs of folder and extension,
        // so a launcher in the menus folder fails just as a stray file does.
        const Strings Merged = MergeFolders();
        for (const auto& File : WrittenFiles()) {
            const fs::path Path(File);
            const auto Folder = Path.parent_path().string();
            const bool Expected =
                ((Folder == "a/b/data/applications" || Folder == "a/b/data/install-applications") &&
                 Path.extension() == ".desktop") ||
                (Folder == "a/b/data/desktop-directories" && Path.extension() == ".directory") ||
                (std::find(Merged.begin(), Merged.end(), Folder) != Merged.end() &&
                 Path.extension() == ".menu");
            // The leading dot is tested apart from the extension, because a hidden name such as
            // ".x.desktop" still has the extension ".desktop".
            EXPECT_TRUE(Expected && !Path.filename().string().starts_with(".")) << "unexpected file " << File;
        }
    }

    // Runs the desktop's own checker on launchers and directory files. Menu files are skipped, as
    // they are XML and not desktop entries; ReadMenu is what tests those.
    void ExpectFilesValid() const {
        for (const auto& File : WrittenFiles()) {
            const auto Extension = fs::path(File).extension();
            if (Extension != ".desktop" && Extension != ".directory")
                continue;
            // Its hints are left out: the one it gives, that the launcher has no registered main category, is
            // what keeps the category menus from listing it a second time.
            const auto Run = RunProgram({"desktop-file-validate", "--no-hints", (Root / File).string()});
            // The file's text goes into the message, because the root folder is gone by the time
            // someone reads the failure.
            EXPECT_EQ(Run.ExitCode, 0) << File << ":\n" << Run.Output << ReadFile(Root / File);
            // A warning can be printed with exit code 0, so the output has to be empty as well.
            EXPECT_EQ(Run.Output, "") << File << ":\n" << ReadFile(Root / File);
        }
    }

    // Runs the reader script in a process of its own, which inherits the XDG variables set by the
    // fixture, and parses its lines. An "M" line opens a menu, and the "I" lines after it are the
    // items of that menu.
    static std::vector<TSeenMenu> ReadMenu() {
        const auto Run = RunProgram({SystemPython, MENU_READER_SCRIPT});
        // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(Run.ExitCode, 0) << Run.Output;
        std::vector<TSeenMenu> Menus;
        std::istringstream Lines(Run.Output);
        std::string Line;
        while (std::getline(Lines, Line)) {
            std::istringstream Fields(Line);
            std::string Kind, Field;
            Strings Values;
            Fields >> Kind;
            // Names and arguments may hold blanks, tabs or nothing at all. Sent as hex, they
            // survive being split at white space.
            while (Fields >> Field)
                Values.push_back(FromHex(Field));
            if (Kind == "M" && Values.size() == 2) {
                Menus.push_back({Values[0], Values[1], {}});
            } else if (Kind == "I" && Values.size() >= 4 && !Menus.empty()) {
                // Four fixed values come first, and the rest is the argument list, which may be
                // empty. An item line before any menu line has no menu to join and falls through
                // to the failure below.
                Menus.back().Items.push_back(
                    {Values[0], Values[1], Values[2], Values[3], Strings(Values.begin() + 4, Values.end())});
            } else {
                // An unknown line fails the test without ending the loop, so the other menus can
                // still be compared.
                ADD_FAILURE() << "unexpected menu reader line: " << Line;
            }
        }
        // The library's order follows its own rules, so items are sorted by file id to let tests
        // address them by index.
        for (auto& Menu : Menus) {
            std::sort(Menu.Items.begin(), Menu.Items.end(),
                      [](const TSeenItem& A, const TSeenItem& B) { return A.Id < B.Id; });
        }
        return Menus;
    }

    // The result points into Menus, so that vector must outlive it unchanged. Null means that no
    // menu has this title.
    static const TSeenMenu* FindMenu(const std::vector<TSeenMenu>& Menus, const std::string& Shown) {
        const auto Found =
            std::find_if(Menus.begin(), Menus.end(), [&](const TSeenMenu& M) { return M.Shown == Shown; });
        return Found == Menus.end() ? nullptr : &*Found;
    }
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and inside a helper
// it would leave just the helper while the test ran on. The do-while makes it a single statement.
#define REQUIRE_MENU_TOOLS()                                                                                 \
    do {                                                                                                     \
        if (!HaveDesktopFileValidate())                                                                      \
            GTEST_SKIP() << "desktop-file-validate is missing (Debian package desktop-file-utils)";          \
        if (!HavePythonXdg())                                                                                \
            GTEST_SKIP() << SystemPython << " with the xdg module is missing (Debian package python3-xdg)";  \
    } while (false)

TEST_F(DesktopMenuTest, GroupAppearsInTheMenuWithItsItems) {
    REQUIRE_MENU_TOOLS();
    MakeProgram(Work / "kelvarn");
    // The four items cover a program in the current folder, the same program with arguments and an
    // icon, a full path, and a program that is found nowhere and has no name.
    MakeGroup("Quellor", {"kelvarn,Kelvarn", "kelvarn --lesson 3,Kelvarn lesson 3,icons\\kelvarn.png",
                          "/usr/bin/env,Env", "notinhere"});

    const auto Menus = ReadMenu();
    // Exact, so an empty or doubled menu for the group would fail here.
    ASSERT_EQ(Menus.size(), 1U);
    EXPECT_EQ(Menus[0].MenuName, "install-quellor");
    EXPECT_EQ(Menus[0].Shown, "Quellor");
    const std::string Kelvarn = (Work / "kelvarn").string();
    // The launcher of a program that is nowhere is there, but the menu hides it (its TryExec).
    ASSERT_EQ(Menus[0].Items.size(), 3U);
    // The "-" of "kelvarn-lesson-3" sorts before the "." of "kelvarn.desktop", which puts the
    // lesson at index 1 and the plain program at index 2.
    const auto& Items = Menus[0].Items; // by file id
    EXPECT_EQ(Items[0].Id, "install-quellor-env.desktop");
    EXPECT_EQ(Items[0].Name, "Env");
    EXPECT_THAT(Items[0].Argv, ElementsAre("/usr/bin/env"));
    EXPECT_EQ(Items[1].Id, "install-quellor-kelvarn-lesson-3.desktop");
    EXPECT_EQ(Items[1].Name, "Kelvarn lesson 3");
    EXPECT_THAT(Items[1].Argv, ElementsAre(Kelvarn, "--lesson", "3"));
    // The backslash of the item line has become a path separator and the icon a full path,
    // although no such picture was made.
    EXPECT_EQ(Items[1].Icon, (Work / "icons" / "kelvarn.png").string());
    EXPECT_EQ(Items[2].Id, "install-quellor-kelvarn.desktop");
    EXPECT_EQ(Items[2].Name, "Kelvarn");
    EXPECT_THAT(Items[2].Argv, ElementsAre(Kelvarn)); // found in the current folder
    EXPECT_EQ(Items[2].Icon, "");
    // Read straight from the file, because the menu library does not show this launcher.
    const std::string Hidden = ReadFile(DataHome / "applications" / "install-quellor-notinhere.desktop");
    EXPECT_THAT(Hidden, HasSubstr("Name=notinhere\n"));    // no name: the program's
    EXPECT_THAT(Hidden, HasSubstr("TryExec=notinhere\n")); // not here: left to PATH
    for (const auto& Item : Items)
        EXPECT_EQ(Item.Categories, "X-install-quellor;") << Item.Id; // the group's own: listed there only

    ExpectFilesValid();
    ExpectOnlyMenuFiles();
    // The four launchers include the hidden one; the 1 is the directory file with the group's
    // title.
    EXPECT_EQ(WrittenFiles().size(), 4 + 1 + MergeFolders().size()); // launchers, name, a menu per folder
}

TEST_F(DesktopMenuTest, UnusualNamesAndArgumentsComeBackIntact) {
    REQUIRE_MENU_TOOLS();
    // These names hold characters with a meaning in paths, XML, desktop entries or the command
    // syntax. Two of them, and ".." most plainly, would leave the folder if they were used as file
    // names unchanged.
    const Strings Names = {
        "Say \"hi\", it's me", // a group only: an item name ends at a comma
        "$HOME and 100% off",
        "a/b/../../../../escape",
        "..",
        "back\\slash\\",
        " spaced  out ",
        "f\xC3\xBCr Gr\xC3\xB6\xC3\x9F\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC",
        "semi;colon #hash [x] = y ~ * ? | & < >",
        "Kelvarn (tutorial) `id`",
        "tab\there",
    };
    const std::string Program = (Work / "my prog").string();
    MakeProgram(Program);
    // The program's path contains a blank and is therefore quoted. The rest would be changed by a
    // shell: a variable, a home folder, a pattern, a comment sign, backquotes. The pair of quotes
    // near the end is an empty argument.
    const std::string CmdLine =
        "\"" + Program + "\" $HOME 100% a\\b 'q' ~/x ;&|<>*?# (x) `id` \xC3\xBC \"\" ../..";
    // Twelve arguments, each as it was typed. Single quotes stay part of the text, while the
    // double quotes group and are removed.
    const Strings Argv = {Program,    "$HOME", "100%", "a\\b",     "'q'", "~/x",
                          ";&|<>*?#", "(x)",   "`id`", "\xC3\xBC", "",    "../.."};
    for (const auto& Name : Names) {
        // An item line is cut at commas, so the first name gives the item name `Say "hi"`. Without
        // a comma, find returns npos and substr keeps the whole name.
        const std::string ItemName = Name.substr(0, Name.find(','));
        MakeGroup(Name, {CmdLine + "," + ItemName});
    }

    const auto Menus = ReadMenu();
    // Equal counts show that no two of the names ended up in one group, even those that leave few
    // characters usable in a file name.
    EXPECT_EQ(Menus.size(), Names.size());
    for (const auto& Name : Names) {
        const auto* Menu = FindMenu(Menus, Name);
        ASSERT_NE(Menu, nullptr) << "no group \"" << Name << '"';
        ASSERT_EQ(Menu->Items.size(), 1U) << Name;
        EXPECT_EQ(Menu->Items[0].Name, Name.substr(0, Name.find(',')));
        // The command line is the same for every group, so one expected list serves all of them.
        EXPECT_EQ(Menu->Items[0].Argv, Argv) << Name;
    }
    ExpectFilesValid();
    ExpectOnlyMenuFiles();
}

// A re-install replaces its launcher: same group name, same item name and command. Another command under the
// same name is a second launcher.
TEST_F(DesktopMenuTest, AGroupIsFoundAgainByItsNameAndSameNamedItemsAreTwoLaunchers) {
    REQUIRE_MENU_TOOLS();
    // The second run repeats the first and must add nothing. The third repeats it once more and
    // adds a new command under the same name, so two launchers are expected, not four.
    MakeGroup("Quellor", {"/usr/bin/env,Kelvarn"});
    MakeGroup("Quellor", {"/usr/bin/env,Kelvarn"});
    MakeGroup("Quellor", {"/usr/bin/env,Kelvarn", "/usr/bin/env -i,Kelvarn"});
    // Lower case and a dash for the blank would turn both titles into "my-games". The groups must
    // stay apart all the same.
    MakeGroup("My Games", {"/usr/bin/env,A"});
    MakeGroup("my-games", {"/usr/bin/env,B"});

    const auto Menus = ReadMenu();
    ASSERT_EQ(Menus.size(), 3U);
    const auto* Quellor = FindMenu(Menus, "Quellor");
    ASSERT_NE(Quellor, nullptr);
    ASSERT_EQ(Quellor->Items.size(), 2U);
    EXPECT_EQ(Quellor->Items[0].Name, "Kelvarn");
    EXPECT_EQ(Quellor->Items[1].Name, "Kelvarn");
    const auto* Mine = FindMenu(Menus, "My Games");
    const auto* Other = FindMenu(Menus, "my-games");
    ASSERT_NE(Mine, nullptr);
    ASSERT_NE(Other, nullptr);
    // Were the internal names equal, the menu library would merge the two submenus into one.
    EXPECT_NE(Mine->MenuName, Other->MenuName);
    ASSERT_EQ(Mine->Items.size(), 1U);
    EXPECT_EQ(Mine->Items[0].Name, "A");
    ASSERT_EQ(Other->Items.size(), 1U);
    EXPECT_EQ(Other->Items[0].Name, "B");
    ExpectFilesValid();
}

TEST_F(DesktopMenuTest, GroupsRequestListsTheGroupsOfUserAndSystemMenus) {
    // The tools are not required here: the service itself answers the request. A group without
    // items must be listed too.
    MakeGroup("Quellor", {});
    MakeGroup("Games, Puzzles", {});
    // A system menu as another package would install it. "gone" names a directory file that does
    // not exist, so it has no title and is left out of the answer.
    WriteFile(SystemConfig / "menus" / "applications-merged" / "vendor-tools.menu",
              "<Menu><Name>Applications</Name><Menu><Name>vendor-tools</Name>"
              "<Directory>vendor-tools.directory</Directory></Menu>"
              "<Menu><Name>gone</Name><Directory>missing.directory</Directory></Menu>"
              "<Menu><Name>evil</Name><Directory>../../evil.directory</Directory></Menu></Menu>\n");
    // The title has to come from the plain Name key and not from the German one. Blanks around "="
    // are dropped, and "\s" is the desktop entry escape for a space, which gives "Vendor Tools".
    WriteFile(SystemData / "desktop-directories" / "vendor-tools.directory",
              "[Desktop Entry]\nType=Directory\nName[de]=Werkzeuge\nName = Vendor\\sTools\n");
    WriteFile(SystemData / "evil.directory", "[Desktop Entry]\nType=Directory\nName=Evil\n");

    TDdeClientConv Conv;
    ASSERT_TRUE(Conv.SetLink("Progman", "Progman"));
    // Titles are separated by CR LF, not by commas, so "Games, Puzzles" stays one entry. The order
    // is not that of creation, as Quellor was made first.
    EXPECT_EQ(Conv.RequestData("Groups"), "Games, Puzzles\r\nQuellor\r\nVendor Tools\r\n");
    EXPECT_EQ(Conv.RequestData("Other"), "");
}

TEST_F(DesktopMenuTest, FailedCommandsLeaveNoFileOfTheirOwn) {
    // FilesAfter lists what may remain: a command string can fail after its first commands have
    // already taken effect.
    struct TCase {
        const char* What;
        std::string Command;
        Strings FilesAfter;
    };
    // A string that cannot be parsed runs none of its commands, not even the valid ones before the
    // bad one. If a later command fails when it runs, the group made before it stays, hence the
    // files of "b" and "c". A command line with a byte that is not UTF-8 is refused, unlike a
    // name, which is converted.
    const TCase Cases[] = {
        {"unparseable string", "[CreateGroup(A)][AddItem(/bin/true,y)][Bogus(z)]", {}},
        {"item without a group", "[AddItem(/bin/true,y)]", {}},
        {"empty group name", "[CreateGroup()]", {}},
        {"empty command line", "[CreateGroup(B)][AddItem(,y)]", GroupFiles("b")},
        {"command line not UTF-8",
         "[CreateGroup(C)][AddItem(/bin/tr\xFF"
         "ue,y)]",
         GroupFiles("c")},
    };
    for (const auto& Case : Cases) {
        EXPECT_FALSE(Execute(Case.Command)) << Case.What;
        EXPECT_EQ(WrittenFiles(), Case.FilesAfter) << Case.What;
        // Clears both user folders, so the next case does not count files of this one.
        fs::remove_all(Root / "a");
    }
}

TEST_F(DesktopMenuTest, AnItemWhoseMenuCannotBeWrittenIsRemovedAgain) {
    // The group is made under the normal limit, so that the item is the part that fails later.
    ASSERT_TRUE(Execute("[CreateGroup(D)]"));
    const auto FilesBefore = WrittenFiles();
    // Files may grow to 200 bytes: the launcher fits, the rewritten menu does not.
    rlimit Old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error that the service can handle.
    const auto OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    // Lowering just the soft limit leaves the hard one alone, so the old value can be restored
    // without special rights.
    Small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
    // The answer is kept and checked after the limit and the handler are back, so that a failure
    // message is not written under the small limit.
    const bool Added = Execute("[CreateGroup(D)][AddItem(/bin/true,y)]");
    ::setrlimit(RLIMIT_FSIZE, &Old);
    std::signal(SIGXFSZ, OldHandler);
    EXPECT_FALSE(Added);
    // The launcher that did fit must be gone, and a temporary file left by the failed write would
    // show up here as well.
    EXPECT_EQ(WrittenFiles(), FilesBefore);
}

TEST_F(DesktopMenuTest, AnItemIsNotAddedToAMenuThatCannotBeRead) {
    ASSERT_TRUE(Execute("[CreateGroup(D)]"));
    const fs::path Menu = ConfigHome / "menus" / "applications-merged" / "install-d.menu";
    // A folder in the file's place cannot be read as a file by any user. Taking away the read
    // permission would not stop root.
    fs::remove(Menu);
    fs::create_directory(Menu); // a menu that cannot be read would lose its launchers if rewritten
    // Taken after the swap, because the removed menu is no longer in the list and the folder in
    // its place is not counted.
    const auto FilesBefore = WrittenFiles();
    EXPECT_FALSE(Execute("[CreateGroup(D)][AddItem(/bin/true,y)]"));
    EXPECT_EQ(WrittenFiles(), FilesBefore);
}

TEST_F(DesktopMenuTest, AGroupWhoseMenuCannotBeWrittenIsRemovedAgain) {
    // The folder occupies the name of the group's menu file, so that one file cannot be written
    // while the others could be.
    fs::create_directories(ConfigHome / "menus" / "applications-merged" / "install-e.menu");
    EXPECT_FALSE(Execute("[CreateGroup(E)]"));
    // The directory file and the menus in the other merge folders must be gone too. The blocking
    // folder itself is not listed.
    EXPECT_THAT(WrittenFiles(), ElementsAre());
}

TEST_F(DesktopMenuTest, LegacyNamesAreReadAsWindows1252) {
    REQUIRE_MENU_TOOLS();
    // The literal is split before the last "e" because a hex escape takes in every hex digit that
    // follows: "\xDFe" would be read as one number.
    ASSERT_TRUE(Execute("[CreateGroup(Spiele f\xFCr \x80)][AddItem(/bin/true,Gr\xF6\xDF"
                        "e)]"));
    const auto Menus = ReadMenu();
    ASSERT_EQ(Menus.size(), 1U);
    // Byte FC becomes U+00FC, in UTF-8 C3 BC. Byte 80 tells the code page: Windows-1252 has the
    // euro sign there, U+20AC or E2 82 AC, where Latin-1 has a control character.
    EXPECT_EQ(Menus[0].Shown, "Spiele f\xC3\xBCr \xE2\x82\xAC");
    ASSERT_EQ(Menus[0].Items.size(), 1U);
    EXPECT_EQ(Menus[0].Items[0].Name, "Gr\xC3\xB6\xC3\x9F"
                                      "e");
    ExpectFilesValid();
}

// Each desktop's merge folder gets the group's menu, the running desktop's too (XDG_MENU_PREFIX, when it can
// be part of a folder name). A folder that links to ours, as the menu tools make it for GNOME, is not written
// twice, and a link to somewhere else is not written through.
TEST_F(DesktopMenuTest, EveryDesktopsMergeFolderGetsTheGroupsMenuOnce) {
    const fs::path Menus = ConfigHome / "menus";
    fs::create_directories(Menus / "applications-merged");
    // A relative target is resolved from the link's own folder, so this points to the
    // applications-merged beside it.
    fs::create_directory_symlink("applications-merged", Menus / "gnome-applications-merged");
    fs::create_directories(Root / "elsewhere");
    // This link leads out of the menus folder; a file written through it would land in
    // "elsewhere".
    fs::create_directory_symlink(Root / "elsewhere", Menus / "xfce-applications-merged");
    struct TCase {
        const char* Prefix;
        const char* Folder; // the running desktop's merge folder, when it is one of its own
    };
    // "budgie-" adds one more folder to the common ones. The two prefixes with a slash would lead
    // into other folders and are ignored. For "gnome-" the folder is the link made above, so
    // nothing is added.
    const TCase Cases[] = {{"budgie-", "budgie-applications-merged"},
                           {"../../x-", nullptr},
                           {"a/b-", nullptr},
                           {"gnome-", nullptr}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Prefix);
        ::setenv("XDG_MENU_PREFIX", Case.Prefix, 1);
        ASSERT_TRUE(Execute("[CreateGroup(G)]"));
        Strings Written;
        // The iterator does not enter linked folders, so a menu is found under its real path and
        // not a second time through the GNOME link. WrittenFiles would also list the links
        // themselves.
        for (const auto& Entry : fs::recursive_directory_iterator(Root)) {
            if (Entry.path().filename() == "install-g.menu")
                Written.push_back(fs::relative(Entry.path(), Root).string());
        }
        std::sort(Written.begin(), Written.end());
        Strings Expected;
        for (const std::string& Folder : MergeFolders()) {
            // Neither linked folder may appear: the first leads to a folder already counted, the
            // second to one that must stay empty.
            if (!Folder.ends_with("/gnome-applications-merged") &&
                !Folder.ends_with("/xfce-applications-merged"))
                Expected.push_back(Folder + "/install-g.menu");
        }
        if (Case.Folder != nullptr)
            Expected.push_back("a/b/config/menus/" + std::string(Case.Folder) + "/install-g.menu");
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(Written, Expected);
        EXPECT_TRUE(fs::is_empty(Root / "elsewhere"));
        // The data folder goes as a whole, but of the config folder just the menus found above,
        // since the links have to be there for the next prefix.
        fs::remove_all(Root / "a" / "b" / "data");
        for (const std::string& File : Written)
            fs::remove(Root / File);
    }
    ::unsetenv("XDG_MENU_PREFIX");
}

TEST_F(DesktopMenuTest, FoldersComeFromTheEnvironmentWithTheirDefaults) {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_HOME", "relative/config", 1); // relative: ignored
    ::setenv("XDG_DATA_DIRS", "relative:/srv/data", 1);
    ::setenv("XDG_CONFIG_DIRS", "", 1);
    // HOME still points into the test's root, so the defaults derived from it stay there.
    auto Folders = progman::TXdgFolders::FromEnvironment();
    ASSERT_TRUE(Folders.has_value());
    EXPECT_EQ(Folders->DataHome, Home / ".local/share");
    EXPECT_EQ(Folders->ConfigHome, Home / ".config");
    // The relative entry is dropped and the full path beside it kept.
    EXPECT_THAT(Folders->DataDirs, ElementsAre("/srv/data"));
    // An empty variable counts as unset and gives the default.
    EXPECT_THAT(Folders->ConfigDirs, ElementsAre("/etc/xdg"));

    ::setenv("XDG_DATA_DIRS", "relative", 1);
    // Once the relative entry is dropped nothing is left, so the defaults apply as if the variable
    // were not set.
    EXPECT_THAT(progman::TXdgFolders::FromEnvironment()->DataDirs,
                ElementsAre("/usr/local/share", "/usr/share"));

    // Shows that the service works with these folders as well: the files must appear under HOME,
    // not in the fixture's data and config folders.
    ASSERT_TRUE(Execute("[CreateGroup(Home)]"));
    EXPECT_TRUE(fs::exists(Home / ".local/share/desktop-directories/install-home.directory"));
    EXPECT_TRUE(fs::exists(Home / ".config/menus/applications-merged/install-home.menu"));
}

TEST_F(DesktopMenuTest, OnlyTheProgmanServiceAnswers) {
    // Service and topic are compared without regard to case, and an empty topic is accepted. An
    // empty service name is not.
    EXPECT_NE(ConnectDdeService("PROGMAN", ""), nullptr);
    EXPECT_NE(ConnectDdeService("Progman", "PROGMAN"), nullptr);
    EXPECT_EQ(ConnectDdeService("progman", "Other"), nullptr);
    EXPECT_EQ(ConnectDdeService("Other", ""), nullptr);
    EXPECT_EQ(ConnectDdeService("", ""), nullptr);
}

TEST(MainCategoryNamedTest, AGroupNamingAMainCategoryGetsIt) {
    // Lower case "games" is recognised, and so is a menu title that differs from its category,
    // "Sound & Video". A name that matches nothing gives no value, not a default category.
    EXPECT_EQ(progman::MainCategoryNamed("games"), "Game");
    EXPECT_EQ(progman::MainCategoryNamed("Sound & Video"), "AudioVideo");
    EXPECT_EQ(progman::MainCategoryNamed("Development"), "Development");
    EXPECT_EQ(progman::MainCategoryNamed("Quellor"), std::nullopt);
    EXPECT_EQ(progman::MainCategoryNamed(""), std::nullopt);
}

// The one rule for what uninstall may touch in the menu: this product's names, each directly in a folder of
// its kind (every merge folder, the group's own launcher folder, the icon theme's folder of each size).
TEST(MenuFoldersTest, KindOfNamesOnlyThisProductsFilesInTheirFolders) {
    // No file is made below /h, so the answers rest on the paths alone. The last value is the
    // running desktop's menu prefix.
    const TMenuFolders Folders(TXdgFolders{"/h/data", "/h/config", {}, {}, "xfce-"});
    struct TCase {
        const char* Path;
        std::optional<TMenuFileKind> Kind;
    };
    // The refused paths break one condition at a time: a foreign name, a capital letter, nothing
    // after "install-", a subfolder, the extension of another kind, an unknown desktop, a size
    // that is not square, and a missing "apps" level.
    const TCase Cases[] = {
        {"/h/data/applications/install-games-kelvarn.desktop", mkLauncher},
        {"/h/data/install-applications/install-games-uninstall.desktop", mkLauncher},
        {"/h/data/desktop-directories/install-games.directory", mkDirectory},
        {"/h/config/menus/applications-merged/install-games.menu", mkGroupMenu},
        {"/h/config/menus/xfce-applications-merged/install-games.menu", mkGroupMenu},
        {"/h/config/menus/gnome-applications-merged/install-games.menu", mkGroupMenu},
        {"/h/data/icons/hicolor/48x48/apps/install-games-kelvarn.png", mkPicture},
        {"/h/data/applications/other.desktop", std::nullopt},
        {"/h/data/applications/install-Games.desktop", std::nullopt},
        {"/h/data/applications/install-.desktop", std::nullopt},
        {"/h/data/applications/sub/install-games.desktop", std::nullopt},
        {"/h/data/applications/install-games.menu", std::nullopt},
        {"/h/config/menus/other-applications-merged/install-games.menu", std::nullopt},
        {"/h/data/icons/hicolor/48x32/apps/install-games-kelvarn.png", std::nullopt},
        {"/h/data/icons/hicolor/48x48/install-games-kelvarn.png", std::nullopt},
        {"/h/data/icons/hicolor/48x48/apps/notes.png", std::nullopt},
        {"/h/thesis.txt", std::nullopt},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(Folders.KindOf(Case.Path), Case.Kind) << Case.Path;
    // The parents on the way to a menu folder count too: "icons" and "48x48" have to be made
    // before "48x48/apps" can exist.
    for (const char* Made :
         {"/h/data/icons", "/h/data/icons/hicolor/48x48", "/h/data/icons/hicolor/48x48/apps",
          "/h/config/menus/xfce-applications-merged", "/h/data/install-applications"})
        EXPECT_TRUE(Folders.MayMake(Made)) << Made;
    // Outside that are folders of no menu kind, and one level below "apps", where no file of ours
    // may lie.
    for (const char* Other : {"/h/Desktop", "/h/data/icons/hicolor/48x48/apps/extra", "/h/config/autostart"})
        EXPECT_FALSE(Folders.MayMake(Other)) << Other;
}

} // namespace

} // namespace install::progman
