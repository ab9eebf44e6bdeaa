// Crash consistency: install --silent and --uninstall killed with SIGKILL at moments spread over their whole
// run. After each kill every real name of the folder holds its old file or its new one, complete, and the
// menu's files are whole; an install and an uninstall then leave the folder and the menu folders exactly as
// they were at the start. Each runs on the temporary folder's file system and on a FUSE file system without
// the extended rename, where the installer cannot exchange two names. KELVARN_CRASH_KILLS=N sets the number
// of kills of each (100 unless set, 20 on FUSE). As root the folders lie on a tmpfs of the test's own, so
// that the flushes of the many runs cost nothing: a kill does to a run what it does on any file system.
#include "install_fixture.h"
#include "no_exchange_mount.h"
#include "scratch_mounts.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace install {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

const std::string InstallProgram = INSTALL_PROGRAM;
const std::string NoExchangeFs = NO_EXCHANGE_FS;

enum TFileSystem { fsTemporary, fsNoExchange };

// KELVARN_CRASH_KILLS, else Default.
int KillCount(int Default) {
    const char* Count = std::getenv("KELVARN_CRASH_KILLS");
    return Count != nullptr && std::atoi(Count) > 0 ? std::atoi(Count) : Default;
}

// Bytes that repeat nowhere, so that a file made of two versions shows.
std::string Noise(std::size_t Size, unsigned Seed) {
    std::mt19937 Random(Seed);
    std::string Bytes(Size, '\0');
    for (char& Byte : Bytes)
        Byte = static_cast<char>(Random());
    return Bytes;
}

// The moments: spread evenly over the run's work, from a little before the program has started (the time of
// install --version, which loads the same libraries) to a little past the run's usual end.
std::chrono::microseconds Moment(std::chrono::microseconds StartUp, std::chrono::microseconds Run, int Index,
                                 int Count) {
    const auto First = StartUp.count() * 9 / 10;
    const auto Last = Run.count() * 21 / 20;
    return std::chrono::microseconds(First + (Last - First) * Index / std::max(1, Count - 1));
}

class CrashTest : public TInstallFixture, public ::testing::WithParamInterface<TFileSystem> {
protected:
    fs::path Dst;
    std::map<std::string, std::string> Old; // the real names of Dst at the start, and their content
    std::map<std::string, std::string> New; // what the install writes under them
    std::map<std::string, std::string> Start;
    std::optional<TScratchMount> Scratch;
    std::optional<TNoExchangeMount> NoExchange;
    std::string ScratchFolder;
    std::optional<std::string> OldTmpdir;
    bool FixtureSetUp = false;

    void SetUp() override {
        const bool OnNoExchange = GetParam() == fsNoExchange;
        if (OnNoExchange) {
            if (const std::string Why = NoExchangeUnavailable(NoExchangeFs); !Why.empty())
                GTEST_SKIP() << "no file system without the extended rename: " << Why;
        }
        if (MountsUnavailable().empty() || OnNoExchange) {
            std::string Folder = (fs::temp_directory_path() / "crash-XXXXXX").string();
            ASSERT_NE(::mkdtemp(Folder.data()), nullptr);
            ScratchFolder = Folder;
            if (MountsUnavailable().empty())
                Scratch.emplace(TScratchMount::Tmpfs(Folder, 256 << 20));
            if (OnNoExchange) {
                fs::create_directory(Folder + "/backing");
                fs::create_directory(Folder + "/mounted");
                NoExchange.emplace(NoExchangeFs, Folder + "/backing", Folder + "/mounted");
                Folder += "/mounted";
            }
            const char* Tmpdir = std::getenv("TMPDIR");
            OldTmpdir = Tmpdir != nullptr ? std::optional<std::string>(Tmpdir) : std::nullopt;
            ::setenv("TMPDIR", Folder.c_str(), 1);
        }
        TInstallFixture::SetUp();
        FixtureSetUp = true;
        Dst = Path("dst");
        fs::copy_file(InstallProgram, Path("src/install"));
        New["large.dat"] = Noise(6 << 20, 1);
        New["one.txt"] = "the new one";
        for (int I = 0; I < 300; ++I)
            New["small/f" + std::to_string(I) + ".txt"] = "small file " + std::to_string(I);
        New["prog"] = "#!/bin/sh\necho ran\n";
        for (const auto& [Name, Content] : New)
            WriteFile(Path("src") / Name, Content);
        fs::permissions(Path("src/prog"), fs::perms::owner_all);
        WriteManifest("defaults\n$name = Crash\n$group = Crash Tests\nend\ninstall\ncopy large.dat\n"
                      "copy one.txt\ncopy prog\nmkdir $dstdir/small\ncopy small/* $dstdir/small\n"
                      "icon Prog $dstdir/prog\nend\n");
        // The user's: two files the install replaces, one it leaves alone, a launcher of another program.
        Old["large.dat"] = Noise(6 << 20, 2);
        Old["one.txt"] = "the user's one";
        Old["mine.txt"] = "the user's own";
        for (const auto& [Name, Content] : Old)
            WriteFile(Dst / Name, Content);
        WriteFile(Path("data/applications/other.desktop"), "[Desktop Entry]\nType=Application\nName=Other\n");
        Start = Everything();
    }

    void TearDown() override {
        if (FixtureSetUp)
            TInstallFixture::TearDown();
        if (ScratchFolder.empty())
            return;
        if (OldTmpdir)
            ::setenv("TMPDIR", OldTmpdir->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        NoExchange.reset();
        Scratch.reset();
        std::error_code Error;
        fs::remove_all(ScratchFolder, Error);
    }

    std::vector<std::string> InstallArgs() const {
        return {Path("src/install").string(), "--silent", "--dir", Dst.string()};
    }
    std::vector<std::string> UninstallArgs() const {
        return {(Dst / ".install/install").string(), "--uninstall", Dst.string(), "--silent"};
    }

    // Runs Args and kills it with SIGKILL after Delay, unless it has ended before.
    static void RunKilled(const std::vector<std::string>& Args, std::chrono::microseconds Delay) {
        std::vector<std::string> Copy = Args;
        std::vector<char*> Argv;
        for (std::string& Arg : Copy)
            Argv.push_back(Arg.data());
        Argv.push_back(nullptr);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t Child = 0;
        const int Spawned = ::posix_spawn(&Child, Argv[0], &Actions, nullptr, Argv.data(), environ);
        posix_spawn_file_actions_destroy(&Actions);
        ASSERT_EQ(Spawned, 0);
        std::this_thread::sleep_for(Delay);
        ::kill(Child, SIGKILL);
        int Status = 0;
        ::waitpid(Child, &Status, 0);
    }

    // The wall time of a whole run of Args, the median of three.
    static std::chrono::microseconds Duration(const std::vector<std::string>& Args,
                                              const std::function<void()>& Between) {
        std::vector<std::chrono::microseconds> Times;
        for (int I = 0; I < 3; ++I) {
            const auto Begin = TClock::now();
            const TProgramResult Run = RunProgram(Args);
            Times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - Begin));
            EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
            Between();
        }
        std::sort(Times.begin(), Times.end());
        return Times[1];
    }

    // Every real name of Dst holds its old file or its new one, complete (a name the user had always one of
    // them, a name the install adds one or nothing), and every menu file is whole. True when so.
    bool NamesHoldWholeFiles(std::string& Problem) const {
        for (const auto& [Name, Content] : Old) {
            const auto Found = New.find(Name);
            if (!fs::exists(Dst / Name)) {
                Problem = Name + " holds no file";
                return false;
            }
            const std::string Now = ReadFile(Dst / Name);
            if (Now != Content && (Found == New.end() || Now != Found->second)) {
                Problem = Name + " holds neither its old file nor its new one";
                return false;
            }
        }
        for (const auto& [Name, Content] : New) {
            if (!Old.contains(Name) && fs::is_regular_file(Dst / Name) && ReadFile(Dst / Name) != Content) {
                Problem = Name + " holds a part of its new file";
                return false;
            }
        }
        for (const char* Folder : {"data", "config"}) {
            for (const auto& Entry : fs::recursive_directory_iterator(Path(Folder))) {
                const std::string Name = Entry.path().filename().string();
                if (!Entry.is_regular_file() || Name.starts_with("."))
                    continue;
                const std::string Text = ReadFile(Entry.path());
                const bool Whole = Name.ends_with(".menu")
                                       ? Text.ends_with("</Menu>\n")
                                       : Text.starts_with("[Desktop Entry]\n") && Text.ends_with("\n");
                if (!Whole) {
                    Problem = Entry.path().string() + " is not whole";
                    return false;
                }
            }
        }
        return true;
    }

    // After a kill: the names, then an install and an uninstall back to the start. True when all held.
    bool RecoversFromTheKill(const std::string& Moment) {
        std::string Problem;
        if (!NamesHoldWholeFiles(Problem)) {
            ADD_FAILURE() << Moment << ": " << Problem;
            return false;
        }
        const TProgramResult Installed = RunProgram(InstallArgs());
        if (Installed.ExitCode != 0) {
            ADD_FAILURE() << Moment << ": the install after the kill failed: " << Installed.Err;
            return false;
        }
        const TProgramResult Removed = RunProgram(UninstallArgs());
        if (Removed.ExitCode != 0) {
            ADD_FAILURE() << Moment << ": the uninstall after the kill failed: " << Removed.Err;
            return false;
        }
        if (const std::string Changed = ChangedSinceTheStart(); !Changed.empty()) {
            ADD_FAILURE() << Moment << ": not as at the start:" << Changed;
            return false;
        }
        return true;
    }

    // The entries that differ from the start, by name: the contents are too large to print.
    std::string ChangedSinceTheStart() const {
        const std::map<std::string, std::string> Now = Everything();
        std::string Names;
        for (const auto& [Name, Entry] : Now) {
            const auto Then = Start.find(Name);
            if (Then == Start.end() || Then->second != Entry)
                Names += " " + Name + (Then == Start.end() ? " (new)" : " (changed)");
        }
        for (const auto& [Name, Entry] : Start) {
            if (!Now.contains(Name))
                Names += " " + Name + " (gone)";
        }
        return Names;
    }

    // Kills the run of Args at moments spread over it, KillCount() times, each kill followed by the checks.
    // Undo takes back a whole run of Args (after each of the three that time it); FromStart makes the state a
    // run of Args starts from out of the state at the start, where the checks leave the folders.
    void KillAtEveryMoment(const char* What, const std::vector<std::string>& Args,
                           const std::function<void()>& Undo, const std::function<void()>& FromStart) {
        FromStart();
        const std::chrono::microseconds Run = Duration(Args, Undo);
        const std::chrono::microseconds StartUp =
            Duration({Path("src/install").string(), "--version"}, [] {});
        // Every run on the FUSE file system costs several times what it costs elsewhere.
        const int Kills = KillCount(GetParam() == fsNoExchange ? 20 : 100);
        int UnderWay = 0, Failures = 0;
        for (int I = 0; I < Kills; ++I) {
            const std::chrono::microseconds Delay = Moment(StartUp, Run, I, Kills);
            RunKilled(Args, Delay);
            UnderWay += RunWasUnderWay() ? 1 : 0;
            if (!RecoversFromTheKill(std::string(What) + " killed after " + std::to_string(Delay.count()) +
                                     " us"))
                ++Failures;
            FromStart();
        }
        Report(What, Kills, UnderWay, Failures);
    }

    // True when the kill came while the run was changing the folder: its journal is there.
    bool RunWasUnderWay() const { return fs::exists(Dst / ".install/journal"); }

    void Report(const char* What, int Kills, int UnderWay, int Failures) {
        RecordProperty(std::string(What) + "_kills", Kills);
        RecordProperty(std::string(What) + "_kills_under_way", UnderWay);
        RecordProperty(std::string(What) + "_failures", Failures);
        std::cout << What << ": " << Kills << " kills, " << UnderWay
                  << " of them while the run changed the folder, " << Failures << " failures\n";
    }
};

TEST_P(CrashTest, AnInstallKilledAtAnyMomentIsUndoneByTheNextRun) {
    KillAtEveryMoment(
        "install", InstallArgs(), [this] { EXPECT_EQ(RunProgram(UninstallArgs()).ExitCode, 0); }, [] {});
}

TEST_P(CrashTest, AnUninstallKilledAtAnyMomentIsUndoneByTheNextRun) {
    const auto Install = [this] { EXPECT_EQ(RunProgram(InstallArgs()).ExitCode, 0); };
    KillAtEveryMoment("uninstall", UninstallArgs(), Install, Install);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CrashTest, ::testing::Values(fsTemporary, fsNoExchange),
                         [](const ::testing::TestParamInfo<TFileSystem>& Info) {
                             return Info.param == fsTemporary ? "Temporary" : "NoExchange";
                         });

} // namespace
} // namespace install
