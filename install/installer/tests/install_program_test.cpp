// The program itself: the silent install of the distribution folder, its errors, and the command line.
#include "install_fixture.h"
#include "installer/journal/install_log.h"
#include "installer/passes/form_library.h"
#include "installer/passes/options.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <pty.h>
#include <spawn.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace install {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

const fs::path DistFolder = DIST_FOLDER;
const fs::path DataFolder = DATA_FOLDER; // the lesson and sound files as Kelvarn reads them
const std::string InstallProgram = INSTALL_PROGRAM;
const std::string FormLibrary = FORM_LIBRARY;
// Asks a form to end the program right after its first paint, with status 0.
const std::vector<std::string> EndAfterFirstPaint = {"KELVARN_EXIT_AFTER_FIRST_PAINT=1"};

bool IsCompressed(const fs::path& File) {
    return TInstallFixture::ReadFile(File).starts_with("SZDD\x88\xF0\x27\x33");
}

// Starts Program, asked to end right after its first painted board, and tells whether it got there: it ended
// of its own accord with status 0 within 30 seconds. It is stopped when it did not end.
bool PaintsItsFirstBoard(const fs::path& Program) {
    const std::string Path = Program.string();
    char* Argv[] = {const_cast<char*>(Path.c_str()), nullptr};
    std::vector<std::string> Environment{"KELVARN_EXIT_AFTER_FIRST_PAINT=1"};
    for (char** Entry = environ; *Entry != nullptr; ++Entry)
        if (!std::string_view(*Entry).starts_with("KELVARN_EXIT_AFTER_FIRST_PAINT="))
            Environment.emplace_back(*Entry);
    std::vector<char*> Envp;
    for (std::string& Entry : Environment)
        Envp.push_back(Entry.data());
    Envp.push_back(nullptr);
    pid_t Child = 0;
    if (::posix_spawn(&Child, Argv[0], nullptr, nullptr, Argv, Envp.data()) != 0)
        return false;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int Status = 0;
    while (::waitpid(Child, &Status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > Deadline) {
            ::kill(Child, SIGKILL);
            ::waitpid(Child, &Status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

class InstallProgramTest : public TInstallFixture {
protected:
    TProgramResult RunDistInstall(std::vector<std::string> Args) const {
        Args.insert(Args.begin(), (DistFolder / "install").string());
        return RunProgram(Args);
    }

    // A distribution of the test's own: a copy of the program beside the fixture's script.
    TProgramResult RunOwnInstall(std::vector<std::string> Args) const {
        const fs::path Program = Root / "src" / "install";
        if (!fs::exists(Program))
            fs::copy_file(InstallProgram, Program);
        Args.insert(Args.begin(), Program.string());
        return RunProgram(Args);
    }

    // The data files that Kelvarn's distribution ships, relative to the data folder.
    static std::vector<fs::path> DataFiles() {
        std::vector<fs::path> Files;
        for (const char* Folder : {"tutor", "sound"}) {
            for (const auto& Entry : fs::directory_iterator(DataFolder / Folder))
                Files.push_back(fs::relative(Entry.path(), DataFolder));
        }
        return Files;
    }
};

TEST_F(InstallProgramTest, SilentInstallOfTheDistributionInstallsKelvarn) {
    const fs::path Dest = Path("Games/Kelvarn");
    const TProgramResult Run = RunDistInstall({"--silent", "--dir", Dest.string()});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(Run.Out, "Done with install\n");
    EXPECT_THAT(Run.Err, IsEmpty());

    int Compressed = 0;
    for (const fs::path& File : DataFiles()) {
        EXPECT_EQ(ReadFile(Dest / File), ReadFile(DataFolder / File)) << File;
        Compressed += IsCompressed(DistFolder / File) ? 1 : 0;
    }
    EXPECT_GT(Compressed, 0) << "the distribution ships no compressed file";

    if (!HaveMenuReader())
        GTEST_SKIP() << "/usr/bin/python3 with the xdg module is needed to read the menu";
    const auto Groups = MenuGroups();
    ASSERT_EQ(Groups.size(), 1u);
    EXPECT_EQ(Groups[0].Name, "Quellor");
    ASSERT_EQ(Groups[0].Items.size(), 2u);
    EXPECT_EQ(Groups[0].Items[0].Name, "Kelvarn");
    EXPECT_THAT(Groups[0].Items[0].Argv, ElementsAre((Dest / "kelvarn").string()));
    EXPECT_EQ(Groups[0].Items[1].Name, "Uninstall Kelvarn");
    EXPECT_THAT(Groups[0].Items[1].Argv,
                ElementsAre((Dest / ".install/install").string(), "--uninstall", Dest.string()));

    if (!fs::exists(DistFolder / "kelvarn"))
        GTEST_SKIP() << "Kelvarn is not part of this build";
    EXPECT_EQ(ReadFile(Dest / "kelvarn"), ReadFile(DistFolder / "kelvarn"));
    EXPECT_EQ(fs::status(Dest / "kelvarn").permissions(), fs::status(DistFolder / "kelvarn").permissions());
    EXPECT_TRUE(PaintsItsFirstBoard(Dest / "kelvarn"));
    // The launcher's picture, beside the program.
    EXPECT_EQ(ReadFile(Dest / "kelvarn.png"), ReadFile(DataFolder / "kelvarn.png"));
}

// The launcher's icon goes into the user's icon theme at every size the distribution ships, where the icon
// theme rules find it by the launcher's Icon= name; uninstall takes every size away again.
TEST_F(InstallProgramTest, TheIconGoesIntoTheUsersIconThemeAtEverySizeAndLeavesWithTheUninstall) {
    if (!fs::exists(DistFolder / "icons"))
        GTEST_SKIP() << "Kelvarn's icons are not part of this build";
    const fs::path Dest = Path("Games/Kelvarn");
    ASSERT_EQ(RunDistInstall({"--silent", "--dir", Dest.string()}).ExitCode, 0);
    const std::string Launcher = ReadFile(Path("data/applications/install-quellor-kelvarn.desktop"));
    EXPECT_THAT(Launcher, HasSubstr("\nIcon=install-quellor-kelvarn\n"));
    std::vector<int> Sizes;
    for (const auto& Entry : fs::directory_iterator(DistFolder / "icons")) {
        const std::string Name = Entry.path().stem().string(); // kelvarn-<size>
        Sizes.push_back(std::stoi(Name.substr(Name.rfind('-') + 1)));
    }
    EXPECT_GE(Sizes.size(), 6u);
    for (const int Size : Sizes) {
        SCOPED_TRACE(Size);
        const std::string Each = std::to_string(Size);
        const fs::path Icon =
            Path("data/icons/hicolor/" + Each + "x" + Each + "/apps/install-quellor-kelvarn.png");
        EXPECT_EQ(ReadFile(Icon), ReadFile(DistFolder / "icons" / ("kelvarn-" + Each + ".png")));
        // The rules read the theme's folders from its index, which the system's hicolor theme ships.
        if (!HaveMenuReader() || !fs::exists("/usr/share/icons/hicolor/index.theme"))
            continue;
        const TProgramResult Found =
            RunProgram({"env", "XDG_DATA_DIRS=/usr/share", "/usr/bin/python3", "-c",
                        "import sys, xdg.IconTheme as t; print(t.getIconPath(sys.argv[1], int(sys.argv[2]), "
                        "theme='hicolor'))",
                        "install-quellor-kelvarn", Each});
        EXPECT_EQ(Found.Out, Icon.string() + "\n") << Found.Err;
    }
    const TProgramResult Uninstall =
        RunProgram({(Dest / ".install/install").string(), "--uninstall", Dest.string(), "--silent"});
    EXPECT_EQ(Uninstall.ExitCode, 0) << Uninstall.Err;
    EXPECT_FALSE(fs::exists(Path("data/icons"))) << "the icon theme folders it made stay";
}

TEST_F(InstallProgramTest, OptionsOverrideTheScriptsDefaults) {
    struct TCase {
        std::vector<std::string> Args;
        fs::path Folder;
        std::vector<std::string> Groups;
    };
    for (const TCase& Case : std::vector<TCase>{
             {{"--silent"}, "home/.local/share/kelvarn", {"Quellor"}},
             {{"--silent", "--group", "Puzzles", "--dir=" + Path("a").string()}, "a", {"Puzzles"}},
             {{"--silent", "--no-icons", "--dir", Path("b").string()}, "b", {}},
         }) {
        const TProgramResult Run = RunDistInstall(Case.Args);
        EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
        EXPECT_TRUE(fs::exists(Path(Case.Folder.string()) / "sound" / "boom.wav")) << Case.Folder;
        if (!HaveMenuReader())
            continue;
        std::vector<std::string> Groups;
        for (const auto& Group : MenuGroups())
            Groups.push_back(Group.Name);
        EXPECT_EQ(Groups, Case.Groups) << Case.Folder;
        fs::remove_all(Path("data"));
        fs::remove_all(Path("config"));
    }
}

TEST_F(InstallProgramTest, SilentErrorsGoToStandardErrorWithStatusOne) {
    // Compressed data cut short: the distribution's own compressed sound, truncated.
    fs::path Sample;
    for (const fs::path& File : DataFiles()) {
        if (IsCompressed(DistFolder / File))
            Sample = DistFolder / File;
    }
    ASSERT_FALSE(Sample.empty());
    const std::string Cut = ReadFile(Sample).substr(0, 200);
    WriteFile(Root / "src" / "cut.wav", Cut);
    WriteFile(Root / "src" / "plain.txt", "plain");
    WriteFile(Root / "blocker", "a file where a folder should be");
    WriteManifest("defaults\nend\ninstall\ncopy plain.txt\ncopy cut.wav\nend\n");

    struct TCase {
        std::string Folder, Message;
    };
    for (const TCase& Case : std::vector<TCase>{
             {Path("blocker/dst").string(),
              "Error creating folder \"" + Path("blocker/dst").string() + "\": Not a directory\n"},
             {Path("dst").string(), "Error reading source file \"" + SrcDir() + "cut.wav\"\n"},
         }) {
        const TProgramResult Run = RunOwnInstall({"--silent", "--dir", Case.Folder});
        EXPECT_EQ(Run.ExitCode, 1) << Case.Folder;
        EXPECT_EQ(Run.Err, Case.Message);
        EXPECT_THAT(Run.Out, IsEmpty());
    }
    // The failed install is undone: neither the copy before the failing one nor the folder is left.
    EXPECT_FALSE(fs::exists(Path("dst")));
}

// The install pass goes on from the end of the defaults section: a script whose install section stands
// before it (or that has none) would install nothing of that section, so it is refused before anything is
// written, never with "Done with install".
TEST_F(InstallProgramTest, AnInstallSectionTheInstallWouldSkipIsRefusedBeforeAnythingIsWritten) {
    WriteFile(Root / "src" / "a.txt", "a");
    for (const char* Script : {
             "install\ncopy a.txt\nend\n",                           // no defaults section
             "$name = A\ninstall\ncopy a.txt\nend\ndefaults\nend\n", // the install section first
             "defaults\n$name = A\ninstall\ncopy a.txt\nend\n",      // the defaults never ended
         }) {
        WriteManifest(Script);
        const TProgramResult Run = RunOwnInstall({"--silent", "--dir", Path("dst").string()});
        EXPECT_EQ(Run.ExitCode, 1) << Script;
        EXPECT_EQ(Run.Err, "The install script \"" + SrcDir() +
                               "manifest\" cannot be carried out: the install section must follow a defaults "
                               "section and its \"end\"\n")
            << Script;
        EXPECT_THAT(Run.Out, IsEmpty()) << Script;
        EXPECT_FALSE(fs::exists(Path("dst"))) << Script;
    }
}

// What a program wrote to a terminal of Columns columns, standard output and error together.
std::string RunOnTerminal(const std::vector<std::string>& Argv, unsigned short Columns) {
    winsize Size{};
    Size.ws_col = Columns;
    Size.ws_row = 24;
    int Terminal = -1;
    const pid_t Child = ::forkpty(&Terminal, nullptr, nullptr, &Size);
    if (Child == 0) {
        std::vector<char*> Args;
        for (const std::string& Arg : Argv)
            Args.push_back(const_cast<char*>(Arg.c_str()));
        Args.push_back(nullptr);
        ::execv(Args[0], Args.data());
        ::_exit(127);
    }
    std::string Output;
    char Buffer[4096];
    for (ssize_t Got; (Got = ::read(Terminal, Buffer, sizeof Buffer)) > 0;)
        Output.append(Buffer, static_cast<std::size_t>(Got));
    ::close(Terminal);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    return Output;
}

// On a terminal the progress is one line, redrawn in place and never wider than the terminal (so that it
// does not wrap into many); on a pipe there is none.
TEST_F(InstallProgramTest, ProgressIsOneLineOfTheTerminalsWidth) {
    const std::string Folder =
        Path("a folder with a rather long name to fit into sixty columns/kelvarn").string();
    const std::string Output =
        RunOnTerminal({(DistFolder / "install").string(), "--silent", "--dir", Folder}, 60);
    ASSERT_THAT(Output, ::testing::EndsWith("Done with install\r\n"));
    const std::string Progress =
        Output.substr(0, Output.size() - std::string("Done with install\r\n").size());
    EXPECT_EQ(Progress.find('\n'), std::string::npos) << "the progress took more than one line";
    std::size_t Lines = 0;
    for (std::size_t At = 0; (At = Progress.find("\r\033[K", At)) != std::string::npos; At += 4) {
        const std::size_t Next = Progress.find('\r', At + 1);
        const std::string Line = Progress.substr(At + 4, Next == std::string::npos ? Next : Next - At - 4);
        EXPECT_LT(Line.size(), 60u) << Line; // ASCII here: bytes are columns
        ++Lines;
    }
    EXPECT_GT(Lines, 3u);
    EXPECT_THAT(Progress, HasSubstr(" files, "));

    fs::remove_all(Folder);
    const TProgramResult Piped = RunDistInstall({"--silent", "--dir", Folder});
    EXPECT_EQ(Piped.ExitCode, 0);
    EXPECT_THAT(Piped.Err, IsEmpty());
}

TEST_F(InstallProgramTest, HelpAndWrongOptions) {
    const TProgramResult Help = RunDistInstall({"--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_THAT(Help.Out,
                StartsWith("usage: install [--silent [--dir PATH | -- PATH] [--group NAME] [--no-icons]]\n"));
    EXPECT_THAT(Help.Out, HasSubstr("Done with install"));
    EXPECT_THAT(Help.Out, HasSubstr("Exit status: 0 when"));
    EXPECT_THAT(Help.Out, HasSubstr("\nExample: "));
    // The distribution's own defaults, as its script proposes them.
    EXPECT_THAT(Help.Out, HasSubstr("Installs Kelvarn, whose script"));
    EXPECT_THAT(Help.Out, HasSubstr("(the script's: " + Path("home").string() + "/.local/share/kelvarn)"));
    EXPECT_THAT(Help.Out, HasSubstr("(the script's: \"Quellor\")"));
    EXPECT_THAT(Help.Err, IsEmpty());
    const TProgramResult ShortHelp = RunDistInstall({"-h"});
    EXPECT_EQ(ShortHelp.ExitCode, 0);
    EXPECT_EQ(ShortHelp.Out, Help.Out);

    const TProgramResult Version = RunDistInstall({"--version"});
    EXPECT_EQ(Version.ExitCode, 0);
    EXPECT_EQ(Version.Out, "install " + std::string(PROJECT_VERSION) + ", the installer of Kelvarn\n");
    EXPECT_THAT(Version.Err, IsEmpty());

    for (const std::vector<std::string>& Args :
         std::vector<std::vector<std::string>>{{"--bogus"},
                                               {"--silent", "--dir"},
                                               {"--dir", "x"},
                                               {"-silent"},
                                               {"-v"},
                                               {"--version=1"},
                                               {"--silent", "--", "a", "b"},
                                               {"--silent", "--dir", "a", "--", "b"}}) {
        const TProgramResult Run = RunDistInstall(Args);
        EXPECT_EQ(Run.ExitCode, 2) << Args[0];
        EXPECT_THAT(Run.Err, HasSubstr("usage: install")) << Args[0];
        EXPECT_THAT(Run.Out, IsEmpty());
    }
    EXPECT_FALSE(MenuFilesWritten());
}

// Without a window system the form cannot open: one line that points to --silent, and status 2. For the
// uninstall form the line says to add --silent to that command.
TEST_F(InstallProgramTest, WithoutADisplayTheFormSaysToUseSilent) {
    const std::vector<std::string> Names = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    std::map<std::string, std::string> Saved;
    for (const std::string& Name : Names) {
        if (const char* Value = std::getenv(Name.c_str()))
            Saved[Name] = Value;
        ::unsetenv(Name.c_str());
    }
    for (const std::vector<std::string>& Environment :
         std::vector<std::vector<std::string>>{{},
                                               {"DISPLAY=:9999"},
                                               {"QT_QPA_PLATFORM=xcb"},
                                               {"QT_QPA_PLATFORM=wayland;xcb", "DISPLAY=:9999"}}) {
        const std::string What = Environment.empty() ? "nothing set" : Environment.back();
        const TProgramResult Run = RunProgram({(DistFolder / "install").string()}, Environment);
        EXPECT_EQ(Run.ExitCode, 2) << What;
        EXPECT_EQ(Run.Err, std::string(NoDisplayMessage) + "\n") << What;
        EXPECT_THAT(Run.Err, HasSubstr("--silent"));
        EXPECT_THAT(Run.Out, IsEmpty());
    }
    const TProgramResult Uninstall =
        RunProgram({(DistFolder / "install").string(), "--uninstall", Path("x")});
    EXPECT_EQ(Uninstall.ExitCode, 2);
    EXPECT_EQ(Uninstall.Err, std::string(NoDisplayUninstallMessage) + "\n");
    for (const auto& [Name, Value] : Saved)
        ::setenv(Name.c_str(), Value.c_str(), 1);
    EXPECT_FALSE(MenuFilesWritten());
}

// The forms live in a library of their own beside the installer: the distribution's installer shows its form
// from there, and the copy of both that an install keeps in its log folder shows the uninstall form.
TEST_F(InstallProgramTest, TheFormsOpenFromTheLibraryBesideTheInstaller) {
    const TProgramResult Form = RunProgram({(DistFolder / "install").string()}, EndAfterFirstPaint);
    EXPECT_EQ(Form.ExitCode, 0) << Form.Err;

    const fs::path Dest = Path("Games/Kelvarn");
    const fs::path LogFolder = Dest / std::string(LogFolderName);
    ASSERT_EQ(RunDistInstall({"--silent", "--no-icons", "--dir", Dest.string()}).ExitCode, 0);
    EXPECT_EQ(ReadFile(LogFolder / FormLibraryName), ReadFile(DistFolder / FormLibraryName));
    const TProgramResult Uninstall =
        RunProgram({(LogFolder / "install").string(), "--uninstall", Dest.string()}, EndAfterFirstPaint);
    EXPECT_EQ(Uninstall.ExitCode, 0) << Uninstall.Err;
    EXPECT_TRUE(fs::exists(Dest / "tutor")); // shown, not carried out
}

// Without its form library, or with one that cannot be loaded, the installer says so and ends with 2, as it
// does without a display. An install without a window needs no library; its log folder then holds none (an
// older one there would not fit the new installer), and the uninstall form there says the same.
TEST_F(InstallProgramTest, WithoutItsFormLibraryTheFormCannotOpenAndSilentInstallsStill) {
    WriteManifest("defaults\n$name = Demo\nend\ninstall\nend\n");
    const fs::path Library = Root / "src" / FormLibraryName;
    Dl_info Standard{}; // a shared library without the form's entry point
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&std::terminate), &Standard), 0);
    const std::string Loading = "install: the install form cannot be loaded: ";
    const std::string Hint = "; use install --silent to install without a window\n";
    struct TCase {
        const char* What;
        std::function<void()> Make;
        std::string Reason;
    };
    for (const TCase& Case : std::vector<TCase>{
             {"missing", [] {}, Library.string() + ": cannot open shared object file"},
             {"not a library", [&] { WriteFile(Library, "not a library"); }, Library.string()},
             {"another library",
              [&] { fs::copy_file(Standard.dli_fname, Library, fs::copy_options::overwrite_existing); },
              "undefined symbol: " + std::string(FormEntryName)},
         }) {
        Case.Make();
        const TProgramResult Run = RunOwnInstall({});
        EXPECT_EQ(Run.ExitCode, 2) << Case.What;
        EXPECT_THAT(Run.Err, StartsWith(Loading)) << Case.What;
        EXPECT_THAT(Run.Err, HasSubstr(Case.Reason)) << Case.What;
        EXPECT_THAT(Run.Err, EndsWith(Hint)) << Case.What;
        EXPECT_THAT(Run.Out, IsEmpty());
    }

    const fs::path Dest = Path("dst");
    const fs::path LogFolder = Dest / std::string(LogFolderName);
    fs::copy_file(FormLibrary, Library, fs::copy_options::overwrite_existing);
    ASSERT_EQ(RunOwnInstall({"--silent", "--dir", Dest.string()}).ExitCode, 0);
    EXPECT_TRUE(fs::exists(LogFolder / FormLibraryName));
    fs::remove(Library);
    const TProgramResult Again = RunOwnInstall({"--silent", "--dir", Dest.string()});
    EXPECT_EQ(Again.ExitCode, 0) << Again.Err;
    EXPECT_FALSE(fs::exists(LogFolder / FormLibraryName));
    const TProgramResult Form = RunProgram({(LogFolder / "install").string(), "--uninstall", Dest.string()});
    EXPECT_EQ(Form.ExitCode, 2);
    EXPECT_THAT(Form.Err, StartsWith(Loading));
}

// An install without a window loads no part of Qt, nor the form library beside it: a program that the script
// runs reads the installer's mappings.
TEST_F(InstallProgramTest, ASilentInstallLoadsNoQt) {
    const fs::path Reader = Root / "src" / "maps.sh";
    WriteFile(Reader, "#!/bin/sh\ncat /proc/$PPID/maps >\"$1\"\n");
    fs::permissions(Reader, fs::perms::owner_all);
    fs::copy_file(FormLibrary, Root / "src" / FormLibraryName);
    WriteManifest("defaults\n$name = Demo\nend\ninstall\nrun " + Reader.string() + " " +
                  Path("maps").string() + "\nend\n");
    const TProgramResult Run = RunOwnInstall({"--silent", "--no-icons", "--dir", Path("dst").string()});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;
    const std::string Maps = ReadFile(Path("maps"));
    EXPECT_THAT(Maps, HasSubstr((Root / "src" / "install").string()));
    EXPECT_THAT(Maps, Not(HasSubstr("libQt6")));
    EXPECT_THAT(Maps, Not(HasSubstr(FormLibraryName)));
}

TEST(CommandLineTest, ReadsTheOptions) {
    const TCommandLine Line = ParseCommandLine({"--silent", "--dir", "a b", "--group=G", "--no-icons"});
    EXPECT_EQ(Line.Mode, TCommandLine::mdSilent);
    EXPECT_EQ(Line.Dir, "a b");
    EXPECT_EQ(Line.Group, "G");
    EXPECT_TRUE(Line.NoIcons);
    EXPECT_EQ(ParseCommandLine({}).Mode, TCommandLine::mdForm);
    EXPECT_EQ(ParseCommandLine({"--silent", "--help"}).Mode, TCommandLine::mdHelp);
    EXPECT_EQ(ParseCommandLine({"-h", "--silent"}).Mode, TCommandLine::mdHelp);
    EXPECT_EQ(ParseCommandLine({"--version", "--help"}).Mode, TCommandLine::mdHelp);
    EXPECT_EQ(ParseCommandLine({"--silent", "--version"}).Mode, TCommandLine::mdVersion);
    EXPECT_EQ(ParseCommandLine({"--silent", "--dir", "--group"}).Dir, "--group");
    // "--" before a folder that starts with '-'.
    EXPECT_EQ(ParseCommandLine({"--silent", "--", "-games"}).Dir, "-games");
    EXPECT_EQ(ParseCommandLine({"--silent", "--dir", "--", "-games"}).Dir, "-games");
    EXPECT_EQ(ParseCommandLine({"--uninstall", "--", "-games"}).Uninstall, "-games");
    EXPECT_THROW(ParseCommandLine({"--group"}), std::invalid_argument);
    EXPECT_THROW(ParseCommandLine({"--directory=x", "--silent"}), std::invalid_argument);
}

} // namespace

} // namespace install
