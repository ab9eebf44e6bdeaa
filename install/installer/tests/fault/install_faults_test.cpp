// The install program in silent mode when copies fail: a full destination, a kill in the middle of a large
// file, a source it may not read, a read-only destination. Each ends with status 1 and the error on standard
// error, and loses nothing.
#include "files/digest.h"
#include "install_fixture.h"
#include "scratch_mounts.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace install {

namespace {

namespace fs = std::filesystem;

const std::string InstallProgram = INSTALL_PROGRAM;

std::string Quoted(const fs::path& Path) {
    return "\"" + Path.string() + "\"";
}

// Size bytes of Mark, each 4 KiB block starting with its number, so that blocks and versions differ.
std::string LargeData(std::size_t Size, char Mark) {
    std::string Data(Size, Mark);
    for (std::size_t Start = 0; Start < Size; Start += 4096) {
        const std::string Number = std::to_string(Start / 4096);
        Data.replace(Start, std::min(Number.size(), Size - Start), Number, 0, Size - Start);
    }
    return Data;
}

// True when File holds exactly Data; read in blocks, as the files here are large.
bool HoldsExactly(const fs::path& File, const std::string& Data) {
    std::ifstream In(File, std::ios::binary);
    std::string Block(1 << 20, '\0');
    std::size_t Done = 0;
    while (In.read(Block.data(), static_cast<std::streamsize>(Block.size())) || In.gcount() > 0) {
        const auto Got = static_cast<std::size_t>(In.gcount());
        if (Data.compare(Done, Got, Block, 0, Got) != 0)
            return false;
        Done += Got;
    }
    return In.eof() && Done == Data.size();
}

// The names in Folder that start with '.'.
std::set<std::string> HiddenNames(const fs::path& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder)) {
        const std::string Name = Entry.path().filename().string();
        if (Name.front() == '.')
            Names.insert(Name);
    }
    return Names;
}

std::set<std::string> Listing(const fs::path& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : fs::directory_iterator(Folder))
        Names.insert(Entry.path().filename().string());
    return Names;
}

class InstallFaultsTest : public TInstallFixture {
protected:
    fs::path Dst;

    void SetUp() override {
        TInstallFixture::SetUp();
        Dst = Path("dst");
        fs::create_directory(Dst);
        fs::copy_file(InstallProgram, Path("src/install"));
    }

    std::vector<std::string> SilentInstall() const {
        return {Path("src/install").string(), "--silent", "--dir", Dst.string(), "--no-icons"};
    }
    // strace in front of a program: its calls Calls that touch one of Paths (or a folder open as one of them)
    // fail with Error. LeakSanitizer, which cannot run under ptrace, is off in a sanitizer build.
    static std::vector<std::string> Failing(const std::string& Calls, const std::string& Error,
                                            const std::vector<std::string>& Paths) {
        const char* Sanitizer = std::getenv("ASAN_OPTIONS");
        std::vector<std::string> Args = {
            "/usr/bin/strace",
            "--quiet=attach,exit,path-resolution",
            "-f",
            "-o",
            "/dev/null",
            "-E",
            "ASAN_OPTIONS=" + (Sanitizer != nullptr ? std::string(Sanitizer) + ":" : std::string()) +
                "detect_leaks=0",
            "-e",
            "trace=" + Calls,
            "-e",
            "inject=" + Calls + ":error=" + Error};
        for (const std::string& Path : Paths)
            Args.insert(Args.end(), {"-P", Path});
        return Args;
    }
    std::vector<std::string> SilentUninstall() const {
        return {(Dst / ".install" / "install").string(), "--uninstall", Dst.string(), "--silent"};
    }

    // Runs the silent install and expects it to fail with Message alone on standard error.
    void ExpectFailure(const std::string& Message, const std::vector<std::string>& Before = {}) const {
        std::vector<std::string> Argv = Before;
        for (const std::string& Arg : SilentInstall())
            Argv.push_back(Arg);
        const TProgramResult Run = RunProgram(Argv);
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_EQ(Run.Err, Message + "\n");
        EXPECT_EQ(Run.Out, "");
    }
};

// --- the destination fills up
// --------------------------------------------------------------------------------

// Before anything is written, the install compares what it will copy against the destination's free space.
TEST_F(InstallFaultsTest, TooLittleSpaceStopsTheInstallBeforeItWrites) {
    if (!MountsUnavailable().empty())
        GTEST_SKIP() << "no small destination: " << MountsUnavailable();
    const TScratchMount Small = TScratchMount::Tmpfs(Dst.string(), 1 << 20);
    const std::string First = LargeData(200'000, 'a');
    const std::string Large = LargeData(3 << 20, 'b');
    WriteFile(Path("src/a.dat"), First);
    WriteFile(Path("src/b.dat"), Large);
    WriteManifest("defaults\n$cleanup = yes\nend\ninstall\ncopy a.dat\ncopy b.dat\nend\n");

    const TProgramResult Run = RunProgram(SilentInstall());
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_THAT(Run.Err, ::testing::MatchesRegex("Not enough free space in \"" + Dst.string() +
                                                 "\": [0-9.]+ MB needed, 1\\.0 MB free\n"));
    EXPECT_EQ(Run.Out, "");

    EXPECT_EQ(Listing(Dst), std::set<std::string>{});
    EXPECT_EQ(Listing(Path("src")), (std::set<std::string>{"a.dat", "b.dat", "install", "manifest"}));
    EXPECT_EQ(ReadFile(Path("src/b.dat")), Large);
}

// --- a file system that clones
// -------------------------------------------------------------------------------

// True when every extent of the file Path shares its blocks with another file: a clone.
bool SharesAllItsData(const fs::path& Path) {
    constexpr std::size_t MaxExtents = 64;
    std::vector<std::uint64_t> Storage((sizeof(fiemap) + MaxExtents * sizeof(fiemap_extent)) / 8 + 1);
    auto* Map = reinterpret_cast<fiemap*>(Storage.data());
    Map->fm_length = FIEMAP_MAX_OFFSET;
    Map->fm_flags = FIEMAP_FLAG_SYNC;
    Map->fm_extent_count = MaxExtents;
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool Mapped = Fd >= 0 && ::ioctl(Fd, FS_IOC_FIEMAP, Map) == 0;
    if (Fd >= 0)
        ::close(Fd);
    if (!Mapped || Map->fm_mapped_extents == 0)
        return false;
    for (std::uint32_t Each = 0; Each < Map->fm_mapped_extents; ++Each) {
        if ((Map->fm_extents[Each].fe_flags & FIEMAP_EXTENT_SHARED) == 0)
            return false;
    }
    return true;
}

// Where the file system clones (XFS with reflinks), the copy shares the source's data instead of writing it
// again, and the log records the digest of its bytes all the same.
TEST_F(InstallFaultsTest, OnAFileSystemThatClonesTheCopyIsACloneWithItsDigestLogged) {
    if (!MountsUnavailable().empty())
        GTEST_SKIP() << "no XFS image: " << MountsUnavailable();
    fs::create_directory(Path("xfs"));
    std::optional<TScratchMount> Xfs;
    try {
        Xfs.emplace(TScratchMount::XfsWithReflinks(Path("xfs").string(), Path("xfs.img").string()));
    } catch (const std::runtime_error& Error) {
        GTEST_SKIP() << Error.what();
    }
    fs::create_directories(Path("xfs/src"));
    fs::copy_file(InstallProgram, Path("xfs/src/install"));
    const std::string Small = LargeData(3000, 's');
    const std::string Large = LargeData(8 << 20, 'l');
    WriteFile(Path("xfs/src/small.dat"), Small);
    WriteFile(Path("xfs/src/large.dat"), Large);
    WriteFile(Path("xfs/src/manifest"),
              "defaults\n$name = Clones\nend\ninstall\ncopy small.dat\ncopy large.dat\nend\n");

    const TProgramResult Run = RunProgram(
        {Path("xfs/src/install").string(), "--silent", "--dir", Path("xfs/dst").string(), "--no-icons"});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err;

    EXPECT_TRUE(HoldsExactly(Path("xfs/dst/large.dat"), Large));
    EXPECT_TRUE(SharesAllItsData(Path("xfs/dst/large.dat"))) << "the copy was written, not cloned";
    const std::string Log = ReadFile(Path("xfs/dst/.install/log"));
    for (const auto& [Name, Data] : {std::pair{"small.dat", Small}, std::pair{"large.dat", Large}}) {
        const std::string Entry = std::to_string(Data.size()) + " " + Sha256OfText(Data) + " " +
                                  Path("xfs/dst").string() + "/" + Name + "\n";
        EXPECT_NE(Log.find(Entry), std::string::npos) << Name << " is not logged with its digest:\n" << Log;
    }
}

// --- the installer killed in the middle of a large file
// ------------------------------------------------------

class KilledInstallTest : public InstallFaultsTest {
protected:
    static constexpr std::size_t LargeSize = 128u << 20;

    // Starts the silent install, stops it once its copy of large.dat has begun and is not yet complete, and
    // kills it there. A try whose copy finishes before it is caught is undone with Undo and made again. False
    // when every try finished first.
    bool InstallKilledMidway(const std::function<void()>& Undo) {
        for (int Try = 0; Try < 5; ++Try) {
            std::vector<std::string> Args = SilentInstall();
            std::vector<char*> Argv;
            for (std::string& Arg : Args)
                Argv.push_back(Arg.data());
            Argv.push_back(nullptr);
            const std::set<std::string> Before = HiddenNames(Dst);
            pid_t Child = 0;
            if (::posix_spawn(&Child, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0)
                return false;
            bool Caught = false;
            int Status = 0;
            while (::waitpid(Child, &Status, WNOHANG) == 0) {
                if (PartialCopy(Before)) {
                    ::kill(Child, SIGSTOP); // frozen, so that what is looked at next is where it is killed
                    Caught = PartialCopy(Before);
                    ::kill(Child, SIGKILL);
                    ::waitpid(Child, &Status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            if (Caught)
                return true;
            Undo();
        }
        return false;
    }

    // A temporary file of this run exists beside the destination, with part of the data in it.
    bool PartialCopy(const std::set<std::string>& Before) const {
        for (const std::string& Name : HiddenNames(Dst)) {
            std::error_code Error;
            const auto Size = fs::file_size(Dst / Name, Error);
            if (!Before.contains(Name) && !Error && Size > 0 && Size < LargeSize)
                return true;
        }
        return false;
    }
};

TEST_F(KilledInstallTest, LeavesNoHalfFileUnderTheDestinationsName) {
    const std::string First = LargeData(LargeSize, 'x');
    WriteFile(Path("src/large.dat"), First);
    WriteManifest("defaults\nend\ninstall\ncopy large.dat\nend\n");

    // A first install killed midway: no large.dat at all, only the hidden temporary file of the copy and
    // the log folder with the journal that names it.
    ASSERT_TRUE(InstallKilledMidway([this] { fs::remove(Dst / "large.dat"); }))
        << "every install finished before it could be killed";
    EXPECT_FALSE(fs::exists(Dst / "large.dat"));
    const std::set<std::string> Leftovers = HiddenNames(Dst);
    EXPECT_EQ(Leftovers.size(), 2u);
    EXPECT_TRUE(Leftovers.contains(".install"));
    EXPECT_TRUE(fs::exists(Dst / ".install" / "journal"));

    // A later install succeeds and clears away what the killed one left; only the install log's folder is
    // hidden there afterwards.
    const TProgramResult Again = RunProgram(SilentInstall());
    EXPECT_EQ(Again.ExitCode, 0) << Again.Err;
    EXPECT_TRUE(HoldsExactly(Dst / "large.dat", First));
    EXPECT_EQ(HiddenNames(Dst), std::set<std::string>{".install"});

    // An install of a newer version killed midway keeps the complete older copy.
    WriteFile(Path("src/large.dat"), LargeData(LargeSize, 'y'));
    ASSERT_TRUE(InstallKilledMidway([&] { WriteFile(Dst / "large.dat", First); }))
        << "every install finished before it could be killed";
    EXPECT_TRUE(HoldsExactly(Dst / "large.dat", First));

    // An uninstall after that kill still works and takes the killed install's leftovers with it.
    const TProgramResult Removed =
        RunProgram({(Dst / ".install" / "install").string(), "--uninstall", Dst.string(), "--silent"});
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_FALSE(fs::exists(Dst)); // left empty, so the install folder goes too
}

// --- sources and destinations that cannot be used
// ------------------------------------------------------------

// Sources that the user who installs may not read: a file, and a folder whose files the copy asks for. Root
// reads everything, so the install runs as user nobody.
struct TUnreadableCase {
    const char* Name;
    const char* Copy;     // the copy statement's pattern
    const char* Unusable; // made unreadable: mode 0200 for a file, 0300 for a folder
    const char* Message;  // without the path and the reason
    const char* Path;     // what the message names, below the source folder
    friend void PrintTo(const TUnreadableCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class UnreadableInstallSourceTest : public InstallFaultsTest,
                                    public ::testing::WithParamInterface<TUnreadableCase> {};

TEST_P(UnreadableInstallSourceTest, StopsTheInstall) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "running the install as another user needs root and setpriv";
    const TUnreadableCase& Case = GetParam();
    WriteFile(Path("src/a.txt"), "alpha");
    WriteFile(Path("src/b.txt"), "secret");
    WriteFile(Path("src/data/b.txt"), "secret");
    WriteFile(Path("src/c.txt"), "gamma");
    WriteManifest(std::string("defaults\nend\ninstall\ncopy a.txt\ncopy ") + Case.Copy +
                  "\ncopy c.txt\nend\n");
    const fs::path Unusable = Path("src") / Case.Unusable;
    ::chmod(Unusable.c_str(), fs::is_directory(Unusable) ? 0300 : 0200);
    for (const fs::path& Folder : {Root, Path("src"), Path("work")})
        ::chmod(Folder.c_str(), 0755);
    ::chmod(Dst.c_str(), 0777);

    ExpectFailure(Case.Message + (" " + Quoted(Path("src") / Case.Path)) + ": Permission denied",
                  {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});

    // The copy made before the failing one is undone.
    EXPECT_EQ(Listing(Dst), std::set<std::string>{});
    EXPECT_EQ(ReadFile(Path("src/b.txt")), "secret");
    EXPECT_EQ(ReadFile(Path("src/data/b.txt")), "secret");
}

INSTANTIATE_TEST_SUITE_P(Sources, UnreadableInstallSourceTest,
                         ::testing::Values(TUnreadableCase{"File", "b.txt", "b.txt",
                                                           "Error opening source file", "b.txt"},
                                           TUnreadableCase{"Folder", "data/*.txt", "data",
                                                           "Error reading source file", "data/*.txt"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(InstallFaultsTest, ReadOnlyDestinationStopsTheInstall) {
    if (!MountsUnavailable().empty())
        GTEST_SKIP() << "no read-only destination: " << MountsUnavailable();
    WriteFile(Dst / "a.txt", "old alpha");
    WriteFile(Path("src/a.txt"), "new alpha");
    WriteManifest("defaults\n$cleanup = yes\nend\ninstall\ncopy a.txt\nend\n");
    const TScratchMount ReadOnly = TScratchMount::ReadOnly(Dst.string());

    // The log folder, which holds the install's lock, is the first thing the install makes there.
    ExpectFailure("Error creating folder " + Quoted(Dst / ".install") + ": Read-only file system");

    EXPECT_EQ(ReadFile(Dst / "a.txt"), "old alpha");
    EXPECT_EQ(Listing(Dst), std::set<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(Path("src/a.txt")), "new alpha");
}

} // namespace

} // namespace install

namespace install {
namespace {

// An uninstall that cannot remove some files keeps a log of exactly those, and of the user's files the
// install had replaced among them (the installed file stays in the place of such a file); once they can be
// removed, a second uninstall finishes the work and puts the user's files back.
TEST_F(InstallFaultsTest, UninstallStoppedPartWayIsFinishedByTheNextOne) {
    if (!MountsUnavailable().empty())
        GTEST_SKIP() << "no read-only folder: " << MountsUnavailable();
    WriteFile(Path("src/a.txt"), "alpha");
    WriteFile(Path("src/data/b.txt"), "beta");
    WriteFile(Dst / "data/b.txt", "the user's beta");
    WriteManifest(
        "defaults\nend\ninstall\ncopy a.txt\nmkdir $dstdir/data\ncopy data/b.txt $dstdir/data\nend\n");
    const TProgramResult Installed = RunProgram(SilentInstall());
    ASSERT_EQ(Installed.ExitCode, 0) << Installed.Err;
    const std::vector<std::string> Uninstall = SilentUninstall();
    {
        const TScratchMount ReadOnly = TScratchMount::ReadOnly((Dst / "data").string());
        const TProgramResult Stopped = RunProgram(Uninstall);
        EXPECT_EQ(Stopped.ExitCode, 1);
        // The read-only bind mount is a mount of its own: the exchange with the kept file fails with EXDEV.
        EXPECT_EQ(Stopped.Err,
                  "Cannot remove \"" + (Dst / "data" / "b.txt").string() + "\": Invalid cross-device link\n");
        EXPECT_EQ(Listing(Dst), (std::set<std::string>{".install", "data"}));
        const std::string Log = ReadFile(Dst / ".install" / "log");
        EXPECT_NE(Log.find("/data/b.txt\n"), std::string::npos);
        EXPECT_NE(Log.find("replaced " + (Dst / "data/b.txt").string() + "\n"), std::string::npos);
        EXPECT_EQ(Log.find("/a.txt\n"), std::string::npos);
        EXPECT_EQ(ReadFile(Dst / "data/b.txt"), "beta");
    }
    const TProgramResult Finished = RunProgram(Uninstall);
    EXPECT_EQ(Finished.ExitCode, 0) << Finished.Err;
    EXPECT_EQ(ReadFile(Dst / "data/b.txt"), "the user's beta");
    EXPECT_EQ(Listing(Dst), std::set<std::string>{"data"});
}

// When libcrypto cannot be opened (here strace makes its open fail, as a process out of descriptors would
// see it), no digest can be taken: the install fails and is undone instead of writing a log without digests,
// which no uninstall could read.
TEST_F(InstallFaultsTest, AnInstallWithoutDigestsFailsAndIsUndone) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/strace is needed to make libcrypto's open fail";
    WriteFile(Path("src/a.txt"), "new alpha");
    WriteFile(Dst / "a.txt", "old alpha");
    WriteManifest("defaults\nend\ninstall\ncopy a.txt\nend\n");
    std::vector<std::string> Paths;
    for (const char* Folder : {"/lib/", "/usr/lib/", "/lib64/", "/usr/lib64/"}) {
        for (const char* Arch : {"", "x86_64-linux-gnu/", "aarch64-linux-gnu/"})
            Paths.push_back(std::string(Folder) + Arch + "libcrypto.so.3");
    }
    const std::vector<std::string> Strace = Failing("openat,open", "EMFILE", Paths);
    ExpectFailure("Error writing destination file " + Quoted(Dst / "a.txt") + ": Input/output error", Strace);
    EXPECT_EQ(ReadFile(Dst / "a.txt"), "old alpha");
    EXPECT_EQ(Listing(Dst), std::set<std::string>{"a.txt"});
}

// A menu file whose digest the install cannot take would be left out of the log, and no uninstall would take
// it away: the install fails and is undone.
TEST_F(InstallFaultsTest, AMenuFileTheInstallCannotReadFailsIt) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/strace is needed to make a file's open fail";
    WriteFile(Path("src/a.txt"), "alpha");
    WriteManifest("defaults\n$group = Faults\nend\ninstall\ncopy a.txt\nicon Alpha $dstdir/a.txt\nend\n");
    const std::string Menu = Path("config/menus/xfce-applications-merged/install-faults.menu").string();
    std::vector<std::string> Install = Failing("openat", "EIO", {Menu});
    for (const std::string& Arg : SilentInstall())
        Install.push_back(Arg);
    Install.pop_back(); // with the menu
    const TProgramResult Run = RunProgram(Install);
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Err, "Cannot read the menu file " + Quoted(Menu) + ": Input/output error\n");
    EXPECT_FALSE(fs::exists(Dst / "a.txt"));
    EXPECT_FALSE(MenuFilesWritten());
}

// A file of the user's that the install replaces goes to the replaced files before the install commits: when
// that move fails (strace makes the folder it needs or the rename there fail), the install fails naming the
// place it could not write, and the user's file is back under its name with nothing hidden left.
TEST_F(InstallFaultsTest, AReplacedFileThatCannotBeKeptFailsTheInstall) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/strace is needed to make the move fail";
    WriteFile(Path("src/a.txt"), "new alpha");
    WriteManifest("defaults\nend\ninstall\ncopy a.txt\nend\n");
    struct TCase {
        const char* Calls;
        const char* Error;
        fs::path Folder; // where the traced calls fail
        const char* Reason;
    };
    for (const TCase& Case : {TCase{"renameat2", "EIO", Dst / ".install/replaced", "Input/output error"},
                              TCase{"mkdirat", "ENOSPC", Dst / ".install", "No space left on device"}}) {
        SCOPED_TRACE(Case.Calls);
        WriteFile(Dst / "a.txt", "the user's alpha");
        ExpectFailure("Error writing destination file " + Quoted(Dst / ".install/replaced/a.txt") + ": " +
                          Case.Reason,
                      Failing(Case.Calls, Case.Error, {Case.Folder.string()}));
        EXPECT_EQ(ReadFile(Dst / "a.txt"), "the user's alpha");
        EXPECT_EQ(Listing(Dst), std::set<std::string>{"a.txt"});
    }
}

// A menu folder that cannot be opened for its lock is reported with the reason the system gave.
TEST_F(InstallFaultsTest, AMenuFolderThatCannotBeLockedIsReportedWithItsReason) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/strace is needed to make the folder's open fail";
    WriteFile(Path("src/a.txt"), "alpha");
    WriteManifest("defaults\n$group = Faults\nend\ninstall\ncopy a.txt\nicon Alpha $dstdir/a.txt\nend\n");
    const fs::path Merged = Path("config/menus/applications-merged");
    fs::create_directories(Merged);
    std::vector<std::string> Install = Failing("openat", "EIO", {Merged.string()});
    for (const std::string& Arg : SilentInstall())
        Install.push_back(Arg);
    Install.pop_back(); // with the menu
    const TProgramResult Run = RunProgram(Install);
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Err, "Error locking folder " + Quoted(Merged) + ": Input/output error\n");
    EXPECT_FALSE(fs::exists(Dst / "a.txt"));
}

// A file of the install that uninstall cannot look at or read is not taken for one that is gone or that the
// user changed, which would stay without a record: the uninstall fails naming it (strace makes the opens in
// its folder fail), keeps it in the log, and the next uninstall removes it. A file of the install folder
// stops the uninstall before it removes anything.
TEST_F(InstallFaultsTest, AFileUninstallCannotReadStaysInTheLog) {
    if (::access("/usr/bin/strace", X_OK) != 0)
        GTEST_SKIP() << "/usr/bin/strace is needed to make the opens in a folder fail";
    WriteFile(Path("src/a.txt"), "alpha");
    WriteManifest("defaults\n$group = Faults\nend\ninstall\ncopy a.txt\nicon Alpha $dstdir/a.txt\nend\n");
    const fs::path Launcher = Path("data/applications/install-faults-alpha.desktop");
    struct TCase {
        fs::path Folder; // where every open of the traced calls fails
        const char* Calls;
        fs::path Named;
    };
    for (const TCase& Case :
         {TCase{Dst, "openat2", Dst / "a.txt"}, TCase{Launcher.parent_path(), "openat", Launcher},
          TCase{Path("config/menus/xfce-applications-merged"), "openat",
                Path("config/menus/xfce-applications-merged/install-faults.menu")},
          TCase{Path("data/desktop-directories"), "openat",
                Path("data/desktop-directories/install-faults.directory")}}) {
        SCOPED_TRACE(Case.Named.string());
        std::vector<std::string> Install = SilentInstall();
        Install.pop_back(); // with the menu
        ASSERT_EQ(RunProgram(Install).ExitCode, 0);
        ASSERT_TRUE(fs::exists(Launcher));
        const std::vector<std::string> Uninstall = SilentUninstall();
        std::vector<std::string> Traced = Failing(Case.Calls, "EIO", {Case.Folder.string()});
        Traced.insert(Traced.end(), Uninstall.begin(), Uninstall.end());
        const TProgramResult Stopped = RunProgram(Traced);
        EXPECT_EQ(Stopped.ExitCode, 1);
        EXPECT_EQ(Stopped.Err, "Cannot remove " + Quoted(Case.Named) + ": Input/output error\n");
        EXPECT_TRUE(fs::exists(Case.Named));
        EXPECT_NE(ReadFile(Dst / ".install/log").find(Case.Named.string() + "\n"), std::string::npos);
        const TProgramResult Finished = RunProgram(Uninstall);
        EXPECT_EQ(Finished.ExitCode, 0) << Finished.Err;
        EXPECT_FALSE(fs::exists(Dst));
        EXPECT_FALSE(MenuFilesWritten()) << "the group stayed";
    }
}

} // namespace
} // namespace install
