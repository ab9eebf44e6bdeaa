// Failed and stopped installs through the program in silent mode: whatever stops them, the destination and
// the user's menu folders are afterwards byte for byte what they were, a file the install had replaced
// included.
#include "install_fixture.h"
#include "scratch_mounts.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace install {
namespace {

namespace fs = std::filesystem;

const std::string InstallProgram = INSTALL_PROGRAM;

// An SZDD header promising Length bytes, followed by too little data to give them.
std::string CorruptSzdd() {
    std::string Data = "SZDD\x88\xF0\x27\x33"
                       "A";
    Data += '\0';
    Data += std::string("\x00\x10\x00\x00", 4); // 1 MiB expanded
    Data += "\xFF"
            "abcdefgh";
    return Data;
}

struct TFailureCase {
    const char* Name;
    const char* ThirdCopy; // the script's third copy statement
    bool NeedsMounts;      // a small file system over the destination
    int StopSignal;        // sent once the large copy has begun; 0 for none
    bool BreakMenu;        // the menu's launcher folder is a file
    bool AsOtherUser;      // the install runs as user nobody, who may not read secret.txt
    int ExitCode;
    friend void PrintTo(const TFailureCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class RollbackTest : public TInstallFixture, public ::testing::WithParamInterface<TFailureCase> {
protected:
    fs::path Dst;

    void SetUp() override {
        TInstallFixture::SetUp();
        Dst = Path("dst");
        fs::create_directory(Dst);
        fs::copy_file(InstallProgram, Path("src/install"));
    }

    // The user's things that must survive: a file the install replaces, one it does not know, a menu entry.
    void FillBefore() {
        WriteFile(Dst / "one.txt", "the old one");
        ::chmod((Dst / "one.txt").c_str(), 0600);
        WriteFile(Dst / "mine.txt", "the user's own");
        WriteFile(Path("data/applications/other.desktop"), "[Desktop Entry]\nType=Application\nName=Other\n");
    }

    std::vector<std::string> Argv() const {
        return {Path("src/install").string(), "--silent", "--dir", Dst.string(), "--group", "Tools"};
    }

    // Lets user nobody use the whole fixture, except for reading secret.txt.
    void OpenToOtherUser() const {
        for (const auto& Entry : fs::recursive_directory_iterator(Root))
            ::chmod(Entry.path().c_str(), Entry.is_directory() ? 0777 : 0666);
        ::chmod(Root.c_str(), 0777);
        ::chmod(Path("src/install").c_str(), 0755);
        ::chmod(Path("src/secret.txt").c_str(), 0200);
    }

    // Runs the install; with a Signal, sends it once a temporary file of the large copy holds some data.
    TProgramResult Run(int Signal, bool AsOtherUser) const {
        if (AsOtherUser) {
            std::vector<std::string> Args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                             "--clear-groups"};
            for (const std::string& Arg : Argv())
                Args.push_back(Arg);
            return RunProgram(Args);
        }
        if (Signal == 0)
            return RunProgram(Argv());
        std::vector<std::string> Args = Argv();
        std::vector<char*> Pointers;
        for (std::string& Arg : Args)
            Pointers.push_back(Arg.data());
        Pointers.push_back(nullptr);
        pid_t Child = 0;
        TProgramResult Result;
        if (::posix_spawn(&Child, Pointers[0], nullptr, nullptr, Pointers.data(), environ) != 0)
            return Result;
        int Status = 0;
        bool Sent = false;
        while (::waitpid(Child, &Status, WNOHANG) == 0) {
            if (!Sent && LargeCopyBegun()) {
                ::kill(Child, Signal);
                Sent = true;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (WIFEXITED(Status))
            Result.ExitCode = WEXITSTATUS(Status);
        return Result;
    }

    bool LargeCopyBegun() const {
        std::error_code Error;
        for (const auto& Entry : fs::directory_iterator(Dst, Error)) {
            const std::string Name = Entry.path().filename().string();
            if (Name.starts_with(".install-") && fs::file_size(Entry.path(), Error) > (1u << 20))
                return true;
        }
        return false;
    }
};

TEST_P(RollbackTest, LeavesEverythingAsItWas) {
    const TFailureCase& Case = GetParam();
    if (Case.NeedsMounts && !MountsUnavailable().empty())
        GTEST_SKIP() << "no small destination: " << MountsUnavailable();
    if (Case.AsOtherUser && (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0))
        GTEST_SKIP() << "running the install as another user needs root and setpriv";
    std::optional<TScratchMount> Small;
    if (Case.NeedsMounts)
        Small.emplace(TScratchMount::Tmpfs(Dst.string(), 64 << 20, 40));
    FillBefore();
    WriteFile(Path("src/one.txt"), "the new one");
    WriteFile(Path("src/two.txt"), "second");
    WriteFile(Path("src/corrupt.dat"), CorruptSzdd());
    WriteFile(Path("src/large.dat"), std::string(Case.StopSignal != 0 ? 64u << 20 : 1u << 10, 'x'));
    for (int I = 0; I < 60; ++I)
        WriteFile(Path("src/many/f" + std::to_string(I) + ".txt"), "small");
    WriteFile(Path("src/four.txt"), "fourth");
    WriteFile(Path("src/five.txt"), "fifth");
    WriteFile(Path("src/secret.txt"), "secret");
    if (Case.BreakMenu) {
        fs::remove(Path("data/applications/other.desktop"));
        fs::remove(Path("data/applications"));
        WriteFile(Path("data/applications"), "a file where the launchers' folder should be");
    }
    WriteManifest(std::string("defaults\n$name = Product\n$cleanup = yes\nend\ninstall\n"
                              "copy one.txt\nmkdir $dstdir/sub\ncopy two.txt $dstdir/sub\n") +
                  Case.ThirdCopy + "\ncopy four.txt\ncopy five.txt\nicon Four $dstdir/four.txt\nend\n");
    if (Case.AsOtherUser)
        OpenToOtherUser();
    const auto Before = Everything();
    const auto SourcesBefore = Snapshot(Path("src"));

    const TProgramResult Result = Run(Case.StopSignal, Case.AsOtherUser);
    EXPECT_EQ(Result.ExitCode, Case.ExitCode) << Result.Err;

    EXPECT_EQ(Everything(), Before);
    // The clean-up deletes sources only after a successful install.
    EXPECT_EQ(Snapshot(Path("src")), SourcesBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RollbackTest,
    ::testing::Values(
        TFailureCase{"CorruptCompressedFile", "copy corrupt.dat", false, 0, false, false, 1},
        TFailureCase{"DestinationFillsUp", "copy many/*.txt", true, 0, false, false, 1},
        TFailureCase{"UnreadableSource", "copy secret.txt", false, 0, false, true, 1},
        TFailureCase{"MenuCannotBeWritten", "copy large.dat", false, 0, true, false, 1},
        // Whatever asks a silent install to stop during a large copy: the terminal closed, Ctrl-\, Ctrl-C,
        // kill. The status is 128 and the signal's number.
        TFailureCase{"HungUpDuringALargeCopy", "copy large.dat", false, SIGHUP, false, false, 129},
        TFailureCase{"QuitDuringALargeCopy", "copy large.dat", false, SIGQUIT, false, false, 131},
        TFailureCase{"InterruptedDuringALargeCopy", "copy large.dat", false, SIGINT, false, false, 130},
        TFailureCase{"TerminatedDuringALargeCopy", "copy large.dat", false, SIGTERM, false, false, 143}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace install
