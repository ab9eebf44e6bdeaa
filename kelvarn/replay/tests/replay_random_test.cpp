// Random lesson files and keys through the whole runner: loader, lesson start and rules, without a crash.
#include "replay/replay.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <unistd.h>

namespace kelvarn {

namespace {

namespace fs = std::filesystem;

class TRandomLessons {
public:
    explicit TRandomLessons(unsigned Seed) : Rng(Seed) {}

    int Below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Rng); }

    // Board lines of any length from the lesson characters (and now and then any byte), a time limit, and
    // records with numbers inside and around the playfield.
    std::string Lesson() {
        static constexpr char Cells[] = "@X:O<>MS+=_#^TA/\\C*!~B -%  ::  OO";
        std::string Bytes;
        for (int Y = 0; Y < 10; ++Y) {
            for (int X = Below(40); X > 0; --X)
                Bytes += Below(50) == 0 ? static_cast<char>(Below(256)) : Cells[Below(sizeof Cells - 1)];
            Bytes += "\r\n";
        }
        Bytes += Below(4) == 0 ? "0" : std::to_string(Below(60) - 5);
        Bytes += "\r\n";
        for (int Record = Below(8); Record > 0; --Record) {
            static constexpr char Kinds[] = "ddddAA~:O^S+M";
            Bytes += Kinds[Below(sizeof Kinds - 1)];
            for (int N = Below(5); N > 0; --N)
                Bytes += " " + std::to_string(Below(4) == 0 ? Below(70000) - 35000 : Below(36) - 3);
            Bytes += Below(10) == 0 ? "\r\n\r\n" : "\r\n";
        }
        return Bytes;
    }

    std::string Keys() {
        static constexpr char Alphabet[] = " hjklHJKL2468x";
        std::string Text(static_cast<std::size_t>(Below(50)), ' ');
        for (char& Key : Text)
            Key = Alphabet[Below(sizeof Alphabet - 1)];
        return Text;
    }

private:
    std::mt19937 Rng;
};

// The report's shape: ten board rows of thirty cells, one line per creature.
void ExpectWellFormed(const std::string& Report) {
    std::istringstream In(Report);
    std::string Line;
    while (std::getline(In, Line) && Line != "Board:") {
    }
    for (int Y = 0; Y < 10; ++Y) {
        ASSERT_TRUE(std::getline(In, Line));
        ASSERT_EQ(Line.size(), 30u) << Line;
        ASSERT_EQ(Line.find('?'), std::string::npos) << Line;
    }
    ASSERT_TRUE(std::getline(In, Line));
    ASSERT_EQ(Line.rfind("Monsters: ", 0), 0u) << Line;
    const int Count = std::stoi(Line.substr(10));
    ASSERT_GE(Count, 0);
    ASSERT_LE(Count, 251);
}

// A folder of its own for the lesson file, removed however the test ends.
struct TScratchDir {
    fs::path Path = fs::temp_directory_path() / ("kelvarn-replay-random-" + std::to_string(::getpid()));
    TScratchDir() { fs::create_directories(Path); }
    ~TScratchDir() { fs::remove_all(Path); }
};

TEST(ReplayRandom, AnyLessonAndKeysRunThrough) {
    const TScratchDir Dir;
    const std::string Path = (Dir.Path / "tutor.0").string();
    TRandomLessons Random(20260612);
    int Loaded = 0;
    for (int Round = 0; Round < 2000; ++Round) {
        std::ofstream(Path, std::ios::binary | std::ios::trunc) << Random.Lesson();
        const std::vector<std::string> Args = {Path, Random.Keys()};
        std::ostringstream Out;
        std::ostringstream Err;
        const int Code = RunReplay(Args, Out, Err);
        ASSERT_TRUE(Code == 0 || Code == 1) << "round " << Round << ": " << Err.str();
        if (Code == 0) {
            ++Loaded;
            ASSERT_NO_FATAL_FAILURE(ExpectWellFormed(Out.str())) << "round " << Round;
        } else {
            ASSERT_EQ(Out.str(), "");
        }
    }
    EXPECT_GT(Loaded, 1000);
}

} // namespace

} // namespace kelvarn
