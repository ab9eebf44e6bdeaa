// RunAndWait and the program-start layer: splitting, finding and starting programs, waiting for their end.
#include "installer/copy/copy.h"
#include "installer/passes/program_start.h"
#include "temp_folder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace install {

namespace {

const std::string Probe = FILEOPS_PROBE;

using Words = std::vector<std::string>;

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> Result;
    std::istringstream In(Text);
    for (std::string Line; std::getline(In, Line);) {
        Result.push_back(Line);
    }
    return Result;
}

// Counts the rounds of event handling; can say that the application is ending.
class CountingPump : public TEventPump {
public:
    void ProcessPendingEvents() override { ++Rounds; }
    bool Terminated() const override { return Ending; }
    int Rounds = 0;
    bool Ending = false;
};

// Can also wait on a descriptor, as the form's pump does with the program's end: the wait sleeps in poll.
class DescriptorPump : public CountingPump {
public:
    bool AwaitReadable(int Fd) override {
        ++Waits;
        pollfd Watch{Fd, POLLIN, 0};
        return ::poll(&Watch, 1, 10000) == 1;
    }
    int Waits = 0;
};

bool KernelHasProcessDescriptors() {
    const int Fd = static_cast<int>(::syscall(SYS_pidfd_open, ::getpid(), 0));
    if (Fd < 0)
        return false;
    ::close(Fd);
    return true;
}

class RunAndWaitTest : public ::testing::Test {
protected:
    TTempFolder Work;
    std::string Out = Work / "out";
    std::string SavedFolder = std::filesystem::current_path().string();

    void TearDown() override { std::filesystem::current_path(SavedFolder); }
};

TEST_F(RunAndWaitTest, PassesTheArgumentsAsSplit) {
    CountingPump Events;
    const std::string Line =
        Probe + " " + Out + " plain\t\"two  words\" join\"ed \"\"\" \"\" back\\slash $HOME *";
    EXPECT_EQ(RunAndWait(Line, ShowNormal, &Events), StartedOk);
    EXPECT_EQ(Lines(ReadFile(Out)),
              (Words{Probe, Out, "plain", "two  words", "joined ", "", "back\\slash", "$HOME", "*"}));
}

TEST_F(RunAndWaitTest, ProgramNameWithBackslashes) {
    std::string Name = Probe;
    std::replace(Name.begin(), Name.end(), '/', '\\');
    EXPECT_EQ(RunAndWait(Name + " " + Out, ShowNormal), StartedOk);
    EXPECT_EQ(Lines(ReadFile(Out)).front(), Probe);
}

TEST_F(RunAndWaitTest, NameWithoutSlashIsLookedForInTheCurrentFolderFirst) {
    std::filesystem::copy_file(Probe, Work / "true");
    std::filesystem::current_path(Work.Path());
    EXPECT_EQ(RunAndWait("true " + Out, ShowNormal), StartedOk);
    EXPECT_EQ(Lines(ReadFile(Out)), (Words{"true", Out}));
}

TEST_F(RunAndWaitTest, NameWithoutSlashIsThenLookedForOnPath) {
    WriteFile(Work / "true", "not a program"); // not executable: passed over
    std::filesystem::current_path(Work.Path());
    EXPECT_EQ(RunAndWait("true", ShowNormal), StartedOk);
}

TEST_F(RunAndWaitTest, ProgramsThatCannotStartGiveTheirStartError) {
    WriteFile(Work / "not-executable", "#!/bin/sh\n");
    WriteFile(Work / "no-format", "neither a program nor a script");
    ::chmod((Work / "no-format").c_str(), 0755);
    const std::vector<std::pair<std::string, std::int16_t>> Cases = {
        {"", StartFileNotFound},
        {"no-such-program-anywhere", StartFileNotFound},
        {Work / "missing", StartFileNotFound},
        {Work / "not-executable/below", StartPathNotFound},
        {Work / "not-executable", StartAccessDenied},
        {Work.Path(), StartAccessDenied},
        {Work / "no-format", StartBadFormat},
    };
    for (const auto& [Line, Code] : Cases) {
        CountingPump Events;
        EXPECT_EQ(RunAndWait(Line, ShowNormal, &Events), Code) << Line;
        EXPECT_EQ(Events.Rounds, 0) << Line; // returned at once, without waiting
    }
}

// A detached start, as a desktop starts a launcher: the program (found on PATH) runs with the arguments
// given, in the folder given and in a session of its own, and nothing waits for it; what keeps it from
// starting is its errno.
TEST_F(RunAndWaitTest, ADetachedProgramRunsInItsFolderAndSessionUnawaited) {
    const std::string Script = "echo \"$PWD $(awk '{print $6}' /proc/$$/stat) $$ $1\" > '" + Out + "'";
    ASSERT_EQ(StartDetached({"sh", "-c", Script, "sh", "back\\slash"}, Work.Path()), 0);
    for (int Waited = 0; Waited < 200 && (!std::filesystem::exists(Out) || ReadFile(Out).empty()); ++Waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::istringstream Line(ReadFile(Out));
    std::string Folder, Session, Pid, Argument;
    Line >> Folder >> Session >> Pid >> Argument;
    EXPECT_EQ(Folder, Work.Path());
    EXPECT_EQ(Session, Pid) << "not the leader of a session of its own";
    EXPECT_EQ(Argument, "back\\slash");

    EXPECT_EQ(StartDetached({"no-such-program-anywhere"}, Work.Path()), ENOENT);
    EXPECT_EQ(StartDetached({Probe, Out}, Work / "missing"), ENOENT);
    EXPECT_EQ(StartDetached({}, Work.Path()), ENOENT);
}

TEST_F(RunAndWaitTest, ReturnsOnlyAfterTheProgramHasEndedWhileEventsRun) {
    CountingPump Events;
    EXPECT_EQ(RunAndWait(Probe + " " + Out + " --sleep=300", ShowNormal, &Events), StartedOk);
    ASSERT_TRUE(Exists(Out)); // the probe's last act
    const pid_t Pid = std::stoi(ReadFile(Out + ".started"));
    EXPECT_EQ(::kill(Pid, 0), -1); // ended and collected: no such process any more
    EXPECT_GT(Events.Rounds, 1);
}

// A pump that can wait on the program's end sleeps until then: one round of events before the wait, one
// after.
TEST_F(RunAndWaitTest, WaitsOnTheProgramsEndWhenThePumpCan) {
    if (!KernelHasProcessDescriptors())
        GTEST_SKIP() << "this kernel has no process descriptors";
    DescriptorPump Events;
    EXPECT_EQ(RunAndWait(Probe + " " + Out + " --sleep=300", ShowNormal, &Events), StartedOk);
    ASSERT_TRUE(Exists(Out));
    const pid_t Pid = std::stoi(ReadFile(Out + ".started"));
    EXPECT_EQ(::kill(Pid, 0), -1); // ended and collected
    EXPECT_EQ(Events.Waits, 1);
    EXPECT_EQ(Events.Rounds, 2);
}

TEST_F(RunAndWaitTest, WithoutEventsBlocksUntilTheEnd) {
    EXPECT_EQ(RunAndWait(Probe + " " + Out + " --sleep=100", ShowNormal), StartedOk);
    EXPECT_TRUE(Exists(Out));
}

TEST_F(RunAndWaitTest, StopsWaitingWhenTheApplicationIsEnding) {
    CountingPump Events;
    Events.Ending = true;
    EXPECT_EQ(RunAndWait(Probe + " " + Out + " --sleep=20000", ShowNormal, &Events), StartedOk);
    EXPECT_EQ(Events.Rounds, 1);
    EXPECT_FALSE(Exists(Out));
    // The program goes on; stop it here so that it does not outlive the test. Its process id is complete once
    // the line that carries it ends; the file may exist a moment before that.
    std::string Started;
    for (int Try = 0; Try < 1000; ++Try) {
        if (Exists(Out + ".started")) {
            Started = ReadFile(Out + ".started");
            if (!Started.empty() && Started.back() == '\n')
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(Started.empty()) << "the probe never said that it started";
    const pid_t Pid = std::stoi(Started);
    ::kill(Pid, SIGKILL);
    ::waitpid(Pid, nullptr, 0);
}

} // namespace

} // namespace install
