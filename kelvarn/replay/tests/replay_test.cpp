// The lesson runner's interface: its report byte for byte, its error messages and exit codes.
#include "replay/replay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kelvarn {

namespace {

namespace fs = std::filesystem;

// Calls RunReplay inside the test process and compares its exit code, output and error text. The
// fixture keeps a folder for the length of a test, WriteBoard puts a lesson file in it, and Run
// gathers the results in a TRun. Two parameter tables build on the same fixture: one for board
// files that must fail with a message and no output, one for --solve. The last test starts the
// built program itself and expects the same report as the direct call gives for ExitLesson.
struct TRun {
    // RunReplay never returns -1, so a code that was not filled in cannot pass for a real one.
    int Code = -1;
    std::string Out;
    std::string Err;
};

class Replay : public ::testing::Test {
protected:
    // The process number keeps test processes that run at the same time out of each other's
    // folder. Tests within one process share the path, and TearDown empties it between them.
    fs::path Dir = fs::temp_directory_path() / ("kelvarn-replay-test-" + std::to_string(::getpid()));

    void SetUp() override { fs::create_directories(Dir); }
    void TearDown() override { fs::remove_all(Dir); }

    std::string WriteBoard(const std::string& Name, const std::string& Bytes) {
        const fs::path Path = Dir / Name;
        // Binary mode keeps the CR LF ends as given. The unnamed stream closes at the end of the
        // statement, so the file is complete before Run reads it.
        std::ofstream(Path, std::ios::binary) << Bytes;
        return Path.string();
    }

    static TRun Run(std::vector<std::string> Args) {
        std::ostringstream Out;
        std::ostringstream Err;
        TRun Result;
        Result.Code = RunReplay(Args, Out, Err);
        Result.Out = Out.str();
        Result.Err = Err.str();
        return Result;
    }
};

// A board file: the board lines (missing ones empty), then the rest (time limit and records), CR LF ends.
std::string Lesson(const std::vector<std::string>& Rows, const std::string& Rest) {
    std::string Bytes;
    // Filling up to ten lines puts Rest on line eleven, where the time limit is expected.
    // ExitLesson gives four rows, so six empty lines follow them.
    for (std::size_t Y = 0; Y < 10; ++Y)
        Bytes += (Y < Rows.size() ? Rows[Y] : "") + "\r\n";
    return Bytes + Rest;
}

std::string Row(const std::string& Start) {
    // Start may be at most 30 characters long, since the subtraction is unsigned and would wrap to
    // a huge count.
    return Start + std::string(30 - Start.size(), ' ') + "\n";
}

// A small lesson: dig, collect, leave through the exit; the key after the exit is not processed.
const std::string ExitLesson = Lesson({"@:*X", "####", "#S #", "####"}, "20\r\n");
// From 1,1 the three l keys dig at 2,1, collect the money at 3,1 and reach the exit at 4,1, so
// TimeLeft falls from 20 to 17. The creature starts at 2,3 and ends at 3,3 with step 1 0. Its last
// number is Under, printed as an integer.
const std::string ExitReport = "Lesson: 0\n"
                               "Dead: 0\n"
                               "Finished: 1\n"
                               "KilledBy: you are not dead.\n"
                               "Player: 4 1\n"
                               "TimeLeft: 17\n"
                               "TimeLimit: 20\n"
                               "MoneyCollected: 1\n"
                               "MoneyTotal: 1\n"
                               "MonstersLeft: 0\n"
                               "BabiesToCage: 0\n"
                               "Arrival: 0 0\n"
                               "Keys: 3\n"
                               "Board:\n" +
                               Row("   @") + Row("####") + Row("# S#") + Row("####") + Row("") + Row("") +
                               Row("") + Row("") + Row("") + Row("") +
                               "Monsters: 1\n"
                               "3 3 1 0 22\n"
                               "Sounds: 3\n"
                               "sound/dig.wav 0\n"
                               "sound/ching.wav 0\n"
                               "sound/tada.wav 1\n"
                               "Bangs: 0\n";

TEST_F(Replay, ReportsTheFinishedLesson) {
    const TRun Result = Run({WriteBoard("tutor.0", ExitLesson), "lllh"});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_EQ(Result.Err, "");
    EXPECT_EQ(Result.Out, ExitReport);
}

// The lesson record sets Lesson, the arrival record a spot that the start-up drawing shows; keys after death
// are processed but move nothing.
TEST_F(Replay, ReportsDeathBangsAndRecords) {
    // The l steps onto the bomb at 2,1, which gives the death, the boom and the bang at that cell.
    // The j still counts, so Keys is 2 while Player stays at 2 1. A limit of 0 shows as TimeLeft
    // -1, and the turn played does not lower it.
    const TRun Result = Run({WriteBoard("bomb", Lesson({"@B"}, "0\r\n~ 4\r\nA 10 5\r\n")), "lj"});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_EQ(Result.Out, "Lesson: 4\n"
                          "Dead: 1\n"
                          "Finished: 0\n"
                          "KilledBy: a bomb.\n"
                          "Player: 2 1\n"
                          "TimeLeft: -1\n"
                          "TimeLimit: 0\n"
                          "MoneyCollected: 0\n"
                          "MoneyTotal: 0\n"
                          "MonstersLeft: 0\n"
                          "BabiesToCage: 0\n"
                          "Arrival: 10 5\n"
                          "Keys: 2\n"
                          "Board:\n" +
                              Row("") + Row("") + Row("") + Row("") + Row("         A") + Row("") + Row("") +
                              Row("") + Row("") + Row("") +
                              "Monsters: 0\n"
                              "Sounds: 1\n"
                              "sound/boom.wav 1\n"
                              "Bangs: 1\n"
                              "2 1\n");
}

TEST_F(Replay, WithoutKeysReportsTheStart) {
    // The file ends after its first line: the missing rows stay empty, and a missing time limit
    // gives TimeLeft -1, just as 0 does.
    const TRun Result = Run({WriteBoard("start", "X@ \r\n")});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_NE(Result.Out.find("Keys: 0\nBoard:\n" + Row("X@")), std::string::npos) << Result.Out;
    EXPECT_NE(Result.Out.find("TimeLeft: -1\n"), std::string::npos);
}

// The arrival spot comes back after the key that left it, as the window's drawing after each key does.
TEST_F(Replay, DrawingAfterEachKeyShowsTheArrivalSpot) {
    // h takes the player from 2,1 onto the spot at 1,1 and l takes it back, so the row must read
    // as it did at the start.
    const TRun Result = Run({WriteBoard("spot", "A@\r\n"), "hl"});
    EXPECT_NE(Result.Out.find("Board:\n" + Row("A@")), std::string::npos) << Result.Out;
}

TEST_F(Replay, OtherCharactersMakeNoMove) {
    // None of these characters spends time either: TimeLeft stays at 5 although Keys counts all
    // three.
    const TRun Result = Run({WriteBoard("other", Lesson({"@ "}, "5\r\n")), "xq?"});
    EXPECT_NE(Result.Out.find("Player: 1 1\nTimeLeft: 5\n"), std::string::npos) << Result.Out;
    EXPECT_NE(Result.Out.find("Keys: 3\n"), std::string::npos);
}

struct TErrorCase {
    const char* Name;
    std::string Board; // empty: the file does not exist; "folder", "fifo", "device": a file of that kind
    int Code;
    std::string Err; // "%s" stands for the path
};

// GoogleTest finds this overload through the namespace of TErrorCase and shows the case name in
// its messages; otherwise it would print the raw bytes of the struct.
void PrintTo(const TErrorCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ReplayErrors : public Replay, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(ReplayErrors, PrintTheMessageAlone) {
    const TErrorCase& Case = GetParam();
    // Nothing creates this file, so the path serves as it is for the case with an empty Board.
    std::string Path = (Dir / "missing").string();
    if (Case.Board == "folder") {
        Path = (Dir / "folder").string();
        fs::create_directories(Path);
    } else if (Case.Board == "fifo") {
        Path = (Dir / "fifo").string(); // no writer: reading it would wait for ever
        ASSERT_EQ(::mkfifo(Path.c_str(), 0600), 0);
    } else if (Case.Board == "device") {
        // Opening and reading this device would succeed, so the refusal has to come from the kind
        // of file it is.
        Path = "/dev/null";
    } else if (!Case.Board.empty()) {
        Path = WriteBoard("bad", Case.Board);
    }
    // A key is passed along to show that a failed start plays nothing and leaves Out empty.
    const TRun Result = Run({Path, "l"});
    std::string Expected = Case.Err;
    // Messages about bad numbers hold no %s and are compared unchanged.
    if (const auto At = Expected.find("%s"); At != std::string::npos)
        Expected.replace(At, 2, Path);
    EXPECT_EQ(Result.Code, Case.Code);
    EXPECT_EQ(Result.Err, Expected);
    EXPECT_EQ(Result.Out, "");
}

// Code 2 means the file was not opened. Code 1 means it was, but a number in it did not convert:
// soon as the time limit, or 5-3 in a record.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplayErrors,
    ::testing::Values(TErrorCase{"MissingFile", "", 2, "kelvarn-replay: cannot open %s\n"},
                      TErrorCase{"Folder", "folder", 2, "kelvarn-replay: cannot open %s\n"},
                      TErrorCase{"Fifo", "fifo", 2, "kelvarn-replay: cannot open %s\n"},
                      TErrorCase{"Device", "device", 2, "kelvarn-replay: cannot open %s\n"},
                      TErrorCase{"BadTimeLimit", Lesson({"@"}, "soon\r\n"), 1, "Invalid numeric input\n"},
                      TErrorCase{"BadRecordNumber", Lesson({"@"}, "9\r\nd 5-3 2\r\n"), 1,
                                 "'5-3' is not a valid integer value\n"}));

// The runner's own text is local to replay.cpp, so this is a second copy, and a change to either
// must be made in both.
const std::string Usage = "usage: kelvarn-replay BOARD_FILE [KEYS]\n"
                          "       kelvarn-replay --solve BOARD_FILE [KEYS]\n"
                          "       kelvarn-replay --help\n";

TEST_F(Replay, WrongArgumentsPrintUsage) {
    // In both modes these lie just outside the accepted one or two arguments: none, then three,
    // not counting --solve itself.
    for (const std::vector<std::string>& Args :
         {std::vector<std::string>{}, {"a", "b", "c"}, {"--solve"}, {"--solve", "a", "b", "c"}}) {
        const TRun Result = Run(Args);
        EXPECT_EQ(Result.Code, 2);
        EXPECT_EQ(Result.Err, Usage);
        EXPECT_EQ(Result.Out, "");
    }
}

TEST_F(Replay, HelpPrintsTheUsage) {
    // Help that was asked for goes to Out with code 0; the same text after wrong arguments goes to
    // Err with code 2.
    const TRun Result = Run({"--help"});
    EXPECT_EQ(Result.Code, 0);
    EXPECT_EQ(Result.Out, Usage);
    EXPECT_EQ(Result.Err, "");
}

struct TSolveCase {
    const char* Name;
    std::string Board;
    std::string Keys; // played before the search
    int Code;
    std::string Solution; // the first line
    std::string Verdict;  // the line after it
};

void PrintTo(const TSolveCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class ReplaySolve : public Replay, public ::testing::WithParamInterface<TSolveCase> {};

// The first line is the way, the next the verdict, then the figures; the way found finishes the lesson when
// handed back.
TEST_P(ReplaySolve, PrintsTheWayAndTheFigures) {
    const TSolveCase& Case = GetParam();
    const std::string Board = WriteBoard("tutor.0", Case.Board);
    // Keys are passed even when empty; an empty second argument is accepted and plays nothing.
    const TRun Result = Run({"--solve", Board, Case.Keys});
    EXPECT_EQ(Result.Code, Case.Code);
    EXPECT_EQ(Result.Err, "");
    std::istringstream Lines(Result.Out);
    std::string Solution, Verdict, Positions, Time, Memory, More;
    std::getline(Lines, Solution);
    std::getline(Lines, Verdict);
    std::getline(Lines, Positions);
    std::getline(Lines, Time);
    std::getline(Lines, Memory);
    EXPECT_EQ(Solution, Case.Solution);
    EXPECT_EQ(Verdict, Case.Verdict);
    // The figures differ from run to run, so only the wording around them is checked.
    EXPECT_TRUE(Positions.starts_with("Positions: ")) << Result.Out;
    EXPECT_TRUE(Time.starts_with("Time: ") && Time.ends_with(" ms")) << Result.Out;
    EXPECT_TRUE(Memory.starts_with("Memory: ") && Memory.ends_with(" MiB")) << Result.Out;
    // A sixth line would be an error: the output is the way, the verdict and three lines of
    // figures.
    EXPECT_FALSE(std::getline(Lines, More)) << Result.Out;
    if (Case.Code == 0) {
        // The search began after Case.Keys, so these must come first when the lesson is played
        // from its start: l and then ll in AfterTheKeys.
        EXPECT_NE(Run({Board, Case.Keys + Solution}).Out.find("\nFinished: 1\n"), std::string::npos);
    }
}

// Code 0 also covers a lesson the keys have already finished, with an empty way and 0 key presses.
// In the Dead case the l steps onto the bomb before the search begins. The three cases with code 3
// differ only in the reason they print.
INSTANTIATE_TEST_SUITE_P(
    Table, ReplaySolve,
    ::testing::Values(TSolveCase{"FromTheStart", ExitLesson, "", 0, "lll", "Solution: 3 key presses"},
                      TSolveCase{"AfterTheKeys", ExitLesson, "l", 0, "ll", "Solution: 2 key presses"},
                      TSolveCase{"FinishedByTheKeys", ExitLesson, "lll", 0, "", "Solution: 0 key presses"},
                      TSolveCase{"WalledOff", Lesson({" @# X", "## ###"}, "0\r\n"), "", 3, "",
                                 "Solution: none, money or the exit is walled off"},
                      TSolveCase{"Dead", Lesson({"@B  X"}, "0\r\n"), "l", 3, "",
                                 "Solution: none, the player is dead"},
                      TSolveCase{"EveryPositionTried", Lesson({"@ O*X", "####"}, "0\r\n"), "", 3, "",
                                 "Solution: none, every position was tried"}));

// The program itself passes its arguments, output and exit code through.
TEST_F(Replay, ProgramRunsAsTheFunctionDoes) {
    // The program is looked up through this environment variable, so it must be set and the
    // program built before the test runs.
    const char* BinaryDir = std::getenv("PROJECT_BINARY_DIR");
    ASSERT_NE(BinaryDir, nullptr);
    const fs::path Program = fs::path(BinaryDir) / "bin" / "kelvarn-replay";
    ASSERT_TRUE(fs::exists(Program));
    const std::string Board = WriteBoard("tutor.0", ExitLesson);

    // The command goes through a shell, and the single quotes keep a path with spaces in one
    // piece. The pipe carries standard output only.
    FILE* Pipe = ::popen(("'" + Program.string() + "' '" + Board + "' lllh").c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    std::string Out;
    char Buffer[256];
    // fread may deliver the report in pieces of up to 256 bytes; 0 marks its end.
    for (std::size_t N; (N = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;)
        Out.append(Buffer, N);
    // pclose waits for the program and returns a wait status, not the exit code itself;
    // WEXITSTATUS has a meaning only when WIFEXITED holds.
    const int Status = ::pclose(Pipe);
    EXPECT_EQ(Out, ExitReport);
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);

    // The error message is expected here and is thrown away; what counts is that code 2 for a
    // missing file reaches the shell.
    const int Missing =
        std::system(("'" + Program.string() + "' '" + (Dir / "none").string() + "' 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(Missing) && WEXITSTATUS(Missing) == 2);
}

} // namespace

} // namespace kelvarn
