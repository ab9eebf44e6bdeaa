// kelvarn-setup run as a user runs it: the install it makes, its own options, damaged setup files refused
// before anything is written, and its private folder gone however the install ends.
#include "install_fixture.h"
#include "setup_test_support.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Runs the built setup program as a separate process and judges it by its exit code, its output
// and the files it leaves. The fixture points XDG_RUNTIME_DIR at a folder of the test's own, so
// whatever the setup unpacks and fails to remove can be seen there. Tests that need just the
// result use RunSetup, which waits for the end; tests that signal the program midway start it as a
// TStarted, poll the file system until the right moment, send the signal and then collect the
// status. Large files made for the purpose keep the copying or unpacking going long enough to be
// caught.
extern char** environ;

namespace install::setup {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The build hands these paths over as macros, so the tests run the programs and read the folders
// it made.
const fs::path SetupFile = KELVARN_SETUP;
const fs::path DistFolder = DIST_FOLDER;
const fs::path DataFolder = DATA_FOLDER;
const std::string SetupProgram = SETUP_PROGRAM;
const std::string MakeSetup = MAKE_SETUP;
const std::string InstallProgram = INSTALL_PROGRAM;

// Each regular file below Folder by relative path, with its mode and content.
std::map<std::string, std::string> Tree(const fs::path& Folder) {
    std::map<std::string, std::string> Files;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder)) {
        // Folders are left out, so an empty folder makes no difference when two trees are
        // compared.
        if (!Entry.is_regular_file())
            continue;
        struct stat Info {};
        ::stat(Entry.path().c_str(), &Info);
        // The value is the mode in decimal, a space and the digest: mode 0755 gives "493 " and
        // then 64 hex digits. Callers that need the digest alone cut at the first space.
        Files[fs::relative(Entry.path(), Folder).string()] =
            std::to_string(Info.st_mode & 07777) + " " +
            Sha256OfText(TInstallFixture::ReadFile(Entry.path()));
    }
    return Files;
}

class SetupProgramTest : public TInstallFixture {
protected:
    void SetUp() override {
        TInstallFixture::SetUp();
        // The value is copied before setenv changes the variable, since the pointer from getenv
        // may not outlast that; getenv gives null when the variable is unset.
        if (const char* Value = std::getenv("XDG_RUNTIME_DIR"))
            OldRuntime = Value;
        fs::create_directory(Path("runtime"));
        // The runtime folder belongs to its user alone, mode 0700, as programs may expect of
        // XDG_RUNTIME_DIR.
        fs::permissions(Path("runtime"), fs::perms::owner_all);
        ::setenv("XDG_RUNTIME_DIR", Path("runtime").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("XDG_RUNTIME_DIR", OldRuntime.c_str(), 1);
        TInstallFixture::TearDown();
    }

    TProgramResult RunSetup(std::vector<std::string> Args, const fs::path& File = SetupFile) const {
        // RunProgram takes the program as the first argument, so the setup file goes in front of
        // its options.
        Args.insert(Args.begin(), File.string());
        return RunProgram(Args);
    }

    // What is left in the folder the setup unpacks into.
    std::vector<std::string> Unpacked() const {
        std::vector<std::string> Names;
        for (const auto& Entry : fs::directory_iterator(Path("runtime")))
            Names.push_back(Entry.path().filename().string());
        return Names;
    }

    // A setup file of a distribution of the test's own: the installer, a script that copies one large file
    // (Bytes of it), and that file.
    fs::path LargeSetupFile(std::size_t Bytes) const {
        const fs::path Dist = Path("large-dist");
        fs::create_directories(Dist);
        fs::copy_file(InstallProgram, Dist / "install");
        // The destination named here is a default; the tests override it with --dir.
        WriteFile(Dist / "manifest", "defaults\n$name = Large\n$dstdir = $home/large\n$group = Large\nend\n"
                                     "install\ncopy large.dat\nicon Large $dstdir/large.dat\nend\n");
        // One repeated byte compresses to very little, so the setup file stays small while
        // unpacking and copying still handle the full size.
        WriteFile(Dist / "large.dat", std::string(Bytes, 'x'));
        const fs::path File = Path("large-setup");
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return a path.
        EXPECT_EQ(RunProgram({MakeSetup, "setup", SetupProgram, Dist.string(), File.string(), "--level", "1"})
                      .ExitCode,
                  0);
        // With the folder gone, the setup file has nothing but its own archive to install from.
        fs::remove_all(Dist);
        return File;
    }

    std::string OldRuntime;
};

// A program started in the background, with the status it ended with.
class TStarted {
public:
    explicit TStarted(const std::vector<std::string>& Argv) {
        // posix_spawn wants writable char pointers, so the arguments are copied; Pointers refers
        // into Args, which must not change until the spawn is done.
        std::vector<std::string> Args = Argv;
        std::vector<char*> Pointers;
        for (std::string& Arg : Args)
            Pointers.push_back(Arg.data());
        Pointers.push_back(nullptr);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // The path is used as given, without a search in PATH, so the first argument must be the
        // path of the program.
        if (::posix_spawn(&Pid, Pointers[0], &Actions, nullptr, Pointers.data(), environ) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&Actions);
    }
    // Waits until Ready holds (checked every 200 µs), at most 60 s; false when the program ended first.
    template <class TReady> bool WaitFor(TReady&& Ready) {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < Deadline) {
            // Ready is asked before the program's state, so a condition that holds counts even if
            // the program has just ended.
            if (Ready())
                return true;
            // WNOHANG makes waitpid return 0 while the program runs. Once it returns Pid the
            // process is reaped and its status cannot be fetched again, so the status is kept and
            // Ended is set for Wait.
            if (::waitpid(Pid, &Status, WNOHANG) == Pid) {
                Ended = true;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Running out of time gives false as well, with Ended still unset, so Wait can still
        // collect the program.
        return false;
    }
    // The exit status, or 128 + the signal that ended it.
    int Wait() {
        // Skipped when WaitFor has already reaped the process.
        if (!Ended)
            ::waitpid(Pid, &Status, 0);
        Ended = true;
        // A program killed by SIGTERM (15) and one that catches it and exits with 143 both give
        // 143, so the tests need not know which of the two the setup does.
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    }
    // The process it started, or -1.
    pid_t FirstChild() const {
        std::ifstream Children("/proc/" + std::to_string(Pid) + "/task/" + std::to_string(Pid) + "/children");
        pid_t Child = -1;
        // With no child, or when the file cannot be opened, there is no number to read and Child
        // stays -1; with several, the first is taken.
        Children >> Child;
        return Child;
    }
    pid_t Pid = -1;

private:
    // The raw status from waitpid, meaningful once Ended is true.
    int Status = 0;
    bool Ended = false;
};

// True once a staged copy in Folder holds more than a MiB: the install is copying its large file.
bool LargeCopyBegun(const fs::path& Folder) {
    // The install may not have made Folder yet; with an error code the iterator is then simply at
    // its end and the answer is false.
    std::error_code Error;
    for (const auto& Entry : fs::directory_iterator(Folder, Error)) {
        if (Entry.path().filename().string().starts_with(".install-") &&
            fs::file_size(Entry.path(), Error) > (1u << 20))
            return true;
    }
    return false;
}

// Relative folders too: each installer takes them against the folder it was started in.
TEST_F(SetupProgramTest, SilentInstallInstallsWhatTheFolderInstalls) {
    // The folder is relative and turns up below work, which shows that the setup passes on the
    // folder it was started in and not the one it unpacked into.
    const TProgramResult FromSetup = RunSetup({"--silent", "--dir", "from-setup"});
    EXPECT_EQ(FromSetup.ExitCode, 0) << FromSetup.Err;
    EXPECT_EQ(FromSetup.Out, "Done with install\n");
    EXPECT_THAT(FromSetup.Err, IsEmpty());
    EXPECT_THAT(Unpacked(), IsEmpty());
    // The menu is read now because the next lines delete it, so that the second install starts
    // from the same empty state.
    const auto SetupGroups = HaveMenuReader() ? MenuGroups() : std::vector<TMenuGroup>{};
    fs::remove_all(Path("data"));
    fs::remove_all(Path("config"));

    const TProgramResult FromFolder =
        RunProgram({(DistFolder / "install").string(), "--silent", "--dir", "from-folder"});
    ASSERT_EQ(FromFolder.ExitCode, 0) << FromFolder.Err;
    ASSERT_TRUE(fs::is_directory(Path("work/from-setup")));
    auto Installed = Tree(Path("work/from-setup")), Expected = Tree(Path("work/from-folder"));
    // The logs name their folders and times; everything else is the same, byte for byte and mode for mode.
    EXPECT_TRUE(Installed.erase(".install/log") == 1 && Expected.erase(".install/log") == 1);
    // Equal maps mean the same relative paths, the same modes and the same digests.
    EXPECT_EQ(Installed, Expected);
    EXPECT_TRUE(Installed.contains("tutor/tutor.0"));
    if (HaveMenuReader()) {
        const auto FolderGroups = MenuGroups();
        // Both counts are asserted, since the lines below index the first group.
        ASSERT_EQ(SetupGroups.size(), 1u);
        ASSERT_EQ(FolderGroups.size(), 1u);
        EXPECT_EQ(SetupGroups[0].Name, FolderGroups[0].Name);
        EXPECT_EQ(SetupGroups[0].Items.size(), FolderGroups[0].Items.size());
    }
}

TEST_F(SetupProgramTest, DamagedSetupFilesAreRefusedBeforeAnythingIsWritten) {
    const std::string Whole = ReadFile(SetupFile);
    const TSetupTrailer Trailer =
        TSetupTrailer::Read(std::string_view(Whole).substr(Whole.size() - TSetupTrailer::Size), Whole.size());
    const auto Changed = [&](std::size_t At) {
        std::string Bytes = Whole;
        // Flipping one bit keeps the length, so the trailer still fits the file and the digest has
        // to catch the change.
        Bytes[At] = static_cast<char>(Bytes[At] ^ 0x10);
        return Bytes;
    };
    TSetupTrailer Longer = Trailer;
    // With one byte more, offset, length and trailer add up to one more than the file size.
    Longer.ArchiveLength += 1;
    std::vector<TTestEntry> Evil = {{"install", ReadFile(InstallProgram)}, {"manifest", "defaults\nend\n"}};
    // An absolute path into the test's own folder, so a file that escaped would be found as
    // "planted".
    const std::string AbsolutePath = Path("planted").string();
    std::vector<TTestEntry> WithAbsolute = Evil, WithDotDot = Evil;
    WithAbsolute.push_back({AbsolutePath, "planted"});
    // The setup unpacks into a folder directly below runtime, so two levels up from there is the
    // folder where Path("planted") lies.
    WithDotDot.push_back({"../../planted", "planted"});
    // The list is made from the two good entries and does not name the planted file; the reason
    // expected below is still the path, so paths are judged before the list is.
    for (auto* Entries : {&WithAbsolute, &WithDotDot})
        Entries->insert(Entries->begin(), {std::string(ContentsFileName), ListOf(Evil)});
    // The real program goes in front, because these setup files are run and not just read.
    const std::string Program = ReadFile(SetupProgram);

    struct TCase {
        const char* What;
        std::string Bytes;
        const char* Reason;
    };
    for (const TCase& Case : std::vector<TCase>{
             {"one byte changed in the archive", Changed(Trailer.ArchiveOffset + Trailer.ArchiveLength / 2),
              "does not match the SHA-256"},
             {"one byte changed in the trailer's SHA-256", Changed(Whole.size() - 1),
              "does not match the SHA-256"},
             {"cut in the middle of its archive",
              Whole.substr(0, Trailer.ArchiveOffset + Trailer.ArchiveLength / 2), "its end is missing"},
             {"one byte short", Whole.substr(0, Whole.size() - 1), "its end is missing"},
             {"its trailer cut off", Whole.substr(0, Whole.size() - TSetupTrailer::Size),
              "its end is missing"},
             {"a trailer that lies about the length",
              Whole.substr(0, Whole.size() - TSetupTrailer::Size) + Longer.Bytes(),
              "its trailer gives an archive of"},
             {"an archive with an absolute path", SetupFileOf(Program, ArchiveOf(WithAbsolute)),
              "leaves its folder"},
             {"an archive with a .. entry", SetupFileOf(Program, ArchiveOf(WithDotDot)), "leaves its folder"},
         }) {
        const fs::path File = Path("damaged-setup");
        WriteFile(File, Case.Bytes);
        // The file must be executable, since it is started as a program.
        fs::permissions(File, fs::perms::owner_all);
        // Installing and --check must refuse alike, with the same message and exit code 1.
        for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
                 {"--silent", "--dir", Path("dest").string()}, {"--check"}}) {
            const TProgramResult Run = RunSetup(Args, File);
            EXPECT_EQ(Run.ExitCode, 1) << Case.What << ", " << Args[0];
            EXPECT_THAT(Run.Err, StartsWith("The setup file is damaged (")) << Case.What;
            EXPECT_THAT(Run.Err, HasSubstr(Case.Reason)) << Case.What;
            EXPECT_THAT(Run.Err, EndsWith("); download it again\n")) << Case.What;
            EXPECT_THAT(Run.Out, IsEmpty()) << Case.What;
        }
        // Looked at after both runs, so neither the install nor the check may have left anything.
        EXPECT_FALSE(fs::exists(Path("dest"))) << Case.What;
        EXPECT_FALSE(fs::exists(Path("planted"))) << Case.What;
        EXPECT_FALSE(MenuFilesWritten()) << Case.What;
        EXPECT_THAT(Unpacked(), IsEmpty()) << Case.What;
    }
}

// A file that differs from the list it comes with, in an archive true to its trailer: the check refuses the
// setup file, and the installer, which checks the unpacked files against their list, installs nothing.
TEST_F(SetupProgramTest, AFileThatDiffersFromItsListIsRefusedBeforeAnythingIsWritten) {
    std::vector<TTestEntry> Entries = {{"install", ReadFile(InstallProgram)},
                                       {"manifest", "defaults\nend\ninstall\ncopy $srcdir\"lesson\"\nend\n"},
                                       {"lesson", "as it was made"}};
    Entries.insert(Entries.begin(), {std::string(ContentsFileName), ListOf(Entries)});
    // "as it was made" and "as it came now" are both 14 characters long, so unpacking, which
    // compares sizes, lets the file through and its digest alone gives it away. The archive is
    // built after this, so the trailer's digest is right.
    Entries.back().Data = "as it came now";
    const fs::path File = Path("setup-with-a-changed-file");
    WriteFile(File, SetupFileOf(ReadFile(SetupProgram), ArchiveOf(Entries)));
    fs::permissions(File, fs::perms::owner_all);

    const TProgramResult Check = RunSetup({"--check"}, File);
    EXPECT_EQ(Check.ExitCode, 1);
    EXPECT_EQ(Check.Err, "The setup file is damaged (\"lesson\" differs from the one it was made with); "
                         "download it again\n");
    const TProgramResult Install = RunSetup({"--silent", "--dir", Path("dest").string()}, File);
    EXPECT_EQ(Install.ExitCode, 1);
    // The message speaks of the distribution and not of the setup file: it was the installer that
    // refused, after the unpacking had gone through.
    EXPECT_THAT(Install.Err, HasSubstr("The distribution is damaged: \""));
    EXPECT_THAT(Install.Err, HasSubstr("lesson\" differs from the one it was made with"));
    EXPECT_FALSE(fs::exists(Path("dest")));
    EXPECT_FALSE(MenuFilesWritten());
    EXPECT_THAT(Unpacked(), IsEmpty());
}

TEST_F(SetupProgramTest, ChecksListsAndExtractsWhatItCarries) {
    const TProgramResult Check = RunSetup({"--check"});
    EXPECT_EQ(Check.ExitCode, 0) << Check.Err;
    EXPECT_THAT(Check.Out, StartsWith("The setup file is whole: "));

    const TProgramResult List = RunSetup({"--list"});
    ASSERT_EQ(List.ExitCode, 0) << List.Err;
    // --list prints the format of .contents, so the parser of that file reads it.
    const std::vector<TContentsEntry> Carried = ParseContents(List.Out);
    EXPECT_THAT(Check.Out, HasSubstr(" " + std::to_string(Carried.size()) + " files, "));

    const fs::path Copy = Path("portable");
    const TProgramResult Extract = RunSetup({"--extract", Copy.string()});
    ASSERT_EQ(Extract.ExitCode, 0) << Extract.Err;
    EXPECT_EQ(Extract.Out, "Unpacked the distribution into \"" + Copy.string() + "\"\n");
    // Every file of the distribution folder, its compressed data expanded, as the list says.
    const auto Extracted = Tree(Copy);
    const auto Folder = Tree(DistFolder);
    // Equal counts, together with the lookup of each listed file below, leave no room for an extra
    // or a missing file.
    EXPECT_EQ(Extracted.size(), Folder.size());
    for (const TContentsEntry& Entry : Carried) {
        // The tree's value is cut after the first space to drop the mode; at() throws for a path
        // that was not extracted, which fails the test.
        EXPECT_EQ(Extracted.at(Entry.Path).substr(Extracted.at(Entry.Path).find(' ') + 1), Entry.Sha256);
        const fs::path Data = DataFolder / Entry.Path;
        // A file in a subfolder is compared with its expanded form in the data folder when there
        // is one, since the distribution may hold it compressed; files at the root are compared
        // with the distribution itself.
        const fs::path Shipped =
            fs::exists(Data) && Entry.Path.find('/') != std::string::npos ? Data : DistFolder / Entry.Path;
        EXPECT_EQ(ReadFile(Copy / Entry.Path), ReadFile(Shipped)) << Entry.Path;
    }
    EXPECT_EQ(fs::status(Copy / "install").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    // Into a folder that is not empty it writes nothing.
    const TProgramResult Again = RunSetup({"--extract", Copy.string()});
    EXPECT_EQ(Again.ExitCode, 1);
    EXPECT_EQ(Again.Err, "The folder \"" + Copy.string() + "\" is not empty; choose a new or empty folder\n");
    // The trees match in content and mode, so the refused second run changed no file in the
    // folder.
    EXPECT_EQ(Tree(Copy), Extracted);

    // The extracted folder is a distribution of its own, and Kelvarn runs in it as it is.
    const TProgramResult Install =
        RunProgram({(Copy / "install").string(), "--silent", "--no-icons", "--dir", Path("dest").string()});
    EXPECT_EQ(Install.ExitCode, 0) << Install.Err;
    // The game is run only when the distribution carries it.
    if (fs::exists(Copy / "kelvarn")) {
        // The variable makes the game leave after its first paint; should it hang, timeout ends it
        // after 30 seconds with a nonzero status.
        const TProgramResult Play =
            RunProgram({"timeout", "30", (Copy / "kelvarn").string()}, {"KELVARN_EXIT_AFTER_FIRST_PAINT=1"});
        EXPECT_EQ(Play.ExitCode, 0) << Play.Err;
    }
    EXPECT_THAT(Unpacked(), IsEmpty());
}

// What others' tools make of it: GNU tar and zstd list the archive, sha256sum gives the trailer's digest.
TEST_F(SetupProgramTest, ItsArchiveIsAnOrdinaryZstdCompressedTar) {
    // GNU tar runs the zstd program for --zstd, so without it the listing could not work.
    if (RunProgram({"zstd", "--version"}).ExitCode != 0)
        GTEST_SKIP() << "zstd is needed to read the archive";
    const std::string Whole = ReadFile(SetupFile);
    const TSetupTrailer Trailer =
        TSetupTrailer::Read(std::string_view(Whole).substr(Whole.size() - TSetupTrailer::Size), Whole.size());
    // Cutting by offset and length drops the program in front and the trailer behind, which leaves
    // a plain .tar.zst.
    WriteFile(Path("archive.tar.zst"), Whole.substr(Trailer.ArchiveOffset, Trailer.ArchiveLength));
    const TProgramResult Listing = RunProgram({"tar", "--zstd", "-tf", Path("archive.tar.zst").string()});
    ASSERT_EQ(Listing.ExitCode, 0) << Listing.Err;
    // The list and the start files lead, before any folder, in the order WriteSetupFile adds them.
    EXPECT_THAT(Listing.Out, StartsWith(".contents\ninstall\nmanifest\ninstall-form.so\n"));
    EXPECT_THAT(Listing.Out, HasSubstr("\ntutor/tutor.0\n"));
    const TProgramResult Sum = RunProgram({"sha256sum", Path("archive.tar.zst").string()});
    // sha256sum prints the digest, then a space and the file name, so the space shows that the
    // whole digest was compared.
    EXPECT_THAT(Sum.Out, StartsWith(Trailer.Sha256 + " "));
}

TEST_F(SetupProgramTest, ItsOwnOptionsStandAlone) {
    const TProgramResult Help = RunSetup({"--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_THAT(Help.Out, StartsWith("usage: kelvarn-setup [--silent"));
    EXPECT_THAT(Help.Out, HasSubstr("--extract DIR"));
    // An own option with an installer option after it, the same mix the other way round, and
    // --extract without its folder: all three are errors of usage, with exit code 2.
    for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
             {"--check", "--silent"}, {"--silent", "--list"}, {"--extract"}}) {
        const TProgramResult Run = RunSetup(Args);
        EXPECT_EQ(Run.ExitCode, 2) << Args[0];
        EXPECT_THAT(Run.Err, HasSubstr("usage: kelvarn-setup")) << Args[0];
    }
    EXPECT_THAT(Unpacked(), IsEmpty());
}

TEST_F(SetupProgramTest, TheUnpackedFolderGoesHoweverTheInstallEnds) {
    // A folder cannot be made below a plain file, so the install into a-file/dest has to fail once
    // it has started.
    WriteFile(Path("a-file"), "where a folder should be");
    struct TCase {
        std::vector<std::string> Args;
        int ExitCode;
    };
    // The three ways to end: installed (0), failed while installing (1) and refused for its
    // options (2).
    for (const TCase& Case : std::vector<TCase>{
             {{"--silent", "--dir", Path("dest").string()}, 0},
             {{"--silent", "--dir", Path("a-file/dest").string()}, 1},
             {{"--silent", "--bogus"}, 2},
         }) {
        EXPECT_EQ(RunSetup(Case.Args).ExitCode, Case.ExitCode) << Case.Args.back();
        EXPECT_THAT(Unpacked(), IsEmpty()) << Case.Args.back();
    }
}

TEST_F(SetupProgramTest, StopSignalsUndoTheInstallAndTheUnpackedFolderGoes) {
    // 64 MiB takes long enough to copy that the signal arrives while the install is still at work.
    const fs::path File = LargeSetupFile(64u << 20);
    // The destination already holds a file of the user's, so undoing the install must not simply
    // delete the folder.
    WriteFile(Path("dst/mine.txt"), "a file of the user's");
    const auto Before = Everything();
    // SIGQUIT dumps core by default. The setup inherits the limit of zero, so no core file can
    // appear and upset the comparison of the files.
    const rlimit NoCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &NoCore);
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        TStarted Setup({File.string(), "--silent", "--dir", Path("dst").string()});
        // Waiting for the staged copy to pass 1 MiB puts the signal in the middle of the install,
        // when there is something to undo.
        ASSERT_TRUE(Setup.WaitFor([&] { return LargeCopyBegun(Path("dst")); })) << Signal;
        ::kill(Setup.Pid, Signal);
        // For SIGINT (2) this is 130, for SIGTERM (15) 143.
        EXPECT_EQ(Setup.Wait(), 128 + Signal) << Signal;
        EXPECT_THAT(Unpacked(), IsEmpty()) << Signal;
        // Rolled back: nothing hidden left, the folder and the menu as they were.
        EXPECT_EQ(Everything(), Before) << Signal;
    }
}

TEST_F(SetupProgramTest, AStopWhileUnpackingInstallsNothing) {
    // 256 MiB keeps the setup unpacking long enough after large.dat has appeared for the signal to
    // fall within it.
    const fs::path File = LargeSetupFile(256u << 20);
    TStarted Setup({File.string(), "--silent", "--dir", Path("dest").string()});
    ASSERT_TRUE(Setup.WaitFor([&] {
        // The folder and its entries can change while they are looked at; with an error code that
        // counts as not ready yet and does not throw.
        std::error_code Error;
        for (const auto& Entry : fs::directory_iterator(Path("runtime"), Error)) {
            if (fs::exists(Entry.path() / "large.dat", Error))
                return true;
        }
        return false;
    }));
    ::kill(Setup.Pid, SIGTERM);
    EXPECT_EQ(Setup.Wait(), 128 + SIGTERM);
    EXPECT_THAT(Unpacked(), IsEmpty());
    EXPECT_FALSE(fs::exists(Path("dest")));
    EXPECT_FALSE(MenuFilesWritten());
}

TEST_F(SetupProgramTest, AKilledSetupStopsItsInstallerAndTheNextOneCleansUp) {
    const fs::path File = LargeSetupFile(64u << 20);
    const fs::path Dest = Path("dest");
    TStarted Setup({File.string(), "--silent", "--dir", Dest.string()});
    ASSERT_TRUE(Setup.WaitFor([&] { return LargeCopyBegun(Dest); }));
    // Taken before the kill, because the child cannot be found through its parent once the parent
    // is gone.
    const pid_t Installer = Setup.FirstChild();
    // A pid of -1 or 0 would make the kill calls below address whole groups of processes.
    ASSERT_GT(Installer, 0);
    ::kill(Setup.Pid, SIGKILL);
    EXPECT_EQ(Setup.Wait(), 128 + SIGKILL);
    // The installer is told to stop (SIGTERM) and undoes its install.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Signal 0 sends nothing and just asks whether the process exists. The installer is a
    // grandchild of the test, so waitpid cannot wait for it.
    while (::kill(Installer, 0) == 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(::kill(Installer, 0), 0) << "the installer goes on without its setup";
    EXPECT_FALSE(fs::exists(Dest));
    const std::vector<std::string> Left = Unpacked(); // its folder stays: SIGKILL cannot be caught
    // Asserted because Left[0] is used below: it is the folder the next setup has to remove.
    ASSERT_EQ(Left.size(), 1u);

    // A folder some running setup holds, and another user's, stay.
    const fs::path Held = Path("runtime/install-setup-held"), Foreign = Path("runtime/install-setup-foreign");
    fs::create_directories(Held);
    fs::create_directories(Foreign);
    // The lock belongs to this open descriptor, so it holds the folder against other processes
    // until the close at the end.
    const int Lock = ::open(Held.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(Lock, LOCK_EX), 0);
    // Only root can give a folder away. In any other run Foreign stays the user's own, and being
    // old and unlocked it is removed like the leftover.
    const bool Chowned = ::geteuid() == 0 && ::chown(Foreign.c_str(), 65534, 65534) == 0;
    // So does one made a moment ago: a setup starting now may not have locked it yet.
    const fs::path Young = Path("runtime/install-setup-young");
    // Its age is left as it is, and that alone sets it apart from the leftover, as nobody holds
    // its lock.
    fs::create_directories(Young);
    // The others are a minute old.
    for (const fs::path& Folder : {Path("runtime") / Left[0], Held, Foreign})
        fs::last_write_time(Folder, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    // This run must succeed and, on its way, remove the leftover, while its own unpacked folder
    // goes as usual.
    EXPECT_EQ(RunSetup({"--silent", "--no-icons", "--dir", Path("other").string()}).ExitCode, 0);
    std::vector<std::string> Remaining = Unpacked();
    // A directory is read in no fixed order, so the names are sorted to compare with the lists
    // below.
    std::sort(Remaining.begin(), Remaining.end());
    const std::vector<std::string> Expected =
        Chowned
            ? std::vector<std::string>{"install-setup-foreign", "install-setup-held", "install-setup-young"}
            : std::vector<std::string>{"install-setup-held", "install-setup-young"};
    EXPECT_EQ(Remaining, Expected);
    ::close(Lock);
}

} // namespace
} // namespace install::setup
