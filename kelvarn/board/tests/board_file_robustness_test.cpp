// Any bytes given as a lesson board file load or stop with one of the two number messages, and what loads is
// sound.
#include "board/board_file.h"
#include "board_text.h"
#include "rules/game_rules.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarn {

namespace {

// Lesson files that use every part of the format; the mutations start from these.
std::vector<std::string> SeedFiles() {
    return {
        LessonFile({"##############################", "#@  ::  M  S  *  +  A  T  B  #", "#O<>=#^/\\C!~X-_ #",
                    "", "S S S + + M M * * *", std::string(40, ':')},
                   {"", "150", "d 3 4 1 0", "d 5 5 -1 1", "A 10 2", "", ": 3 4", "~ 2 7 9", "X 5 5", ""}),
        LessonFile({"@", "M", "S"}, {"0", "d 1 3 0 1", "A 2 2"}, "\n"),
        LessonFile({"@*", "", "BBB"}, {"-7", "d 30 10", "d 1 1 1 1", "~ 32767"}, "\r"),
        "@\r\n",
        "",
    };
}

// Pieces that the mutations splice in: line ends, Ctrl-Z, and numbers valid, too large or malformed.
const std::array<std::string_view, 18> Pieces = {
    "\r\n",       "\n",          "\r",    "\x1a",  "-",  "--", "5-3", "+",   "99999999999",
    "2147483648", "-2147483648", "65535", "32768", "d ", "A ", "~ ",  " 0 ", std::string_view("\0", 1),
};

class TRandomFiles {
public:
    explicit TRandomFiles(std::uint32_t Seed) : Engine(Seed) {}

    int Below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Engine); }

    // Bytes of any value, with the characters of the format much more likely than the rest.
    std::string RandomFile() {
        static constexpr std::string_view Common = "0123456789-+ \r\n\r\ndA~:M S@*#\x1a\t";
        std::string File;
        const int Length = Below(700);
        for (int I = 0; I < Length; ++I)
            File += Below(4) == 0 ? static_cast<char>(Below(256))
                                  : Common[static_cast<std::size_t>(Below(static_cast<int>(Common.size())))];
        return File;
    }

    std::string Mutated(std::string File) {
        const int Count = 1 + Below(8);
        for (int I = 0; I < Count; ++I) {
            const auto At = static_cast<std::size_t>(Below(static_cast<int>(File.size()) + 1));
            switch (Below(5)) {
            case 0: // replace one byte
                if (At < File.size())
                    File[At] = static_cast<char>(Below(256));
                break;
            case 1: // insert one byte
                File.insert(At, 1, static_cast<char>(Below(256)));
                break;
            case 2: // cut a run
                File.erase(At, static_cast<std::size_t>(Below(40)));
                break;
            case 3: // repeat a run
                File.insert(At, File.substr(At, static_cast<std::size_t>(Below(300))));
                break;
            default: { // splice in a piece
                File.insert(At, Pieces[static_cast<std::size_t>(Below(static_cast<int>(Pieces.size())))]);
                break;
            }
            }
        }
        return File;
    }

private:
    std::mt19937 Engine;
};

// What every loaded half holds, whatever the file: entries on the playfield with a step of at most one cell,
// an arrival spot on the playfield or none, and a border the loader never wrote.
void ExpectSound(const TGameRec& Game, const std::string& File) {
    const TMonsterStk& List = Game.LoadedMonsters;
    ASSERT_GE(List.Count, 0);
    ASSERT_LE(List.Count, TMonsterStk::Capacity);
    for (int I = 0; I < List.Count; ++I) {
        const TMonsterRec& Rec = List.Items[static_cast<std::size_t>(I)];
        ASSERT_EQ(Rec.Index, I);
        ASSERT_TRUE(InsidePlayfield(Rec.X, Rec.Y)) << testing::PrintToString(File);
        ASSERT_TRUE(Rec.DX >= -1 && Rec.DX <= 1 && Rec.DY >= -1 && Rec.DY <= 1)
            << testing::PrintToString(File);
    }
    ASSERT_TRUE((Game.ArrivalX == 0 && Game.ArrivalY == 0) || InsidePlayfield(Game.ArrivalX, Game.ArrivalY))
        << testing::PrintToString(File);
    for (int X = 0; X < GridColumns; ++X)
        for (int Y = 0; Y < GridRows; ++Y)
            if (!InsidePlayfield(X, Y)) {
                ASSERT_EQ(Game.LoadedBoard[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)],
                          ckOutside);
            }
}

struct TOutcomes {
    int Loaded = 0;
    int BadTimeLimit = 0;
    int BadRecordNumber = 0;
};

// "'R' is not a valid integer value" with R a run of minus signs and digits.
bool IsBadRecordNumberMessage(std::string_view Message) {
    constexpr std::string_view Tail = "' is not a valid integer value";
    if (Message.size() < Tail.size() + 2 || Message.front() != '\'' || !Message.ends_with(Tail))
        return false;
    const std::string_view Run = Message.substr(1, Message.size() - Tail.size() - 1);
    return Run.find_first_not_of("-0123456789") == std::string_view::npos;
}

void LoadAndCheck(const std::string& File, TOutcomes& Outcomes) {
    TBoardModel Model;
    try {
        LoadBoardFromBytes(File, Model.Game);
    } catch (const EConvertError& Error) {
        const std::string Message = Error.what();
        if (Message == "Invalid numeric input")
            ++Outcomes.BadTimeLimit;
        else if (IsBadRecordNumberMessage(Message))
            ++Outcomes.BadRecordNumber;
        else
            ADD_FAILURE() << "message " << Message << " for " << testing::PrintToString(File);
        ExpectSound(Model.Game, File);
        return;
    }
    ++Outcomes.Loaded;
    ExpectSound(Model.Game, File);
    const TGameRec Started = StartedLesson(File).Game;
    ASSERT_TRUE(Started.PlayerX == 0 || InsidePlayfield(Started.PlayerX, Started.PlayerY));
    ASSERT_TRUE((Started.ArrivalX == 0 && Started.ArrivalY == 0) ||
                InsidePlayfield(Started.ArrivalX, Started.ArrivalY));
}

TEST(BoardFileRobustness, RandomFilesLoadOrStopWithANumberMessage) {
    TRandomFiles Random(20240611);
    TOutcomes Outcomes;
    for (int I = 0; I < 3000; ++I) {
        LoadAndCheck(Random.RandomFile(), Outcomes);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(Outcomes.Loaded, 0);
    EXPECT_GT(Outcomes.BadTimeLimit, 0);
    EXPECT_GT(Outcomes.BadRecordNumber, 0);
}

TEST(BoardFileRobustness, MutatedLessonFilesLoadOrStopWithANumberMessage) {
    TRandomFiles Random(7);
    const std::vector<std::string> Seeds = SeedFiles();
    TOutcomes Outcomes;
    for (int I = 0; I < 3000; ++I) {
        LoadAndCheck(Random.Mutated(Seeds[static_cast<std::size_t>(I) % Seeds.size()]), Outcomes);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(Outcomes.Loaded, 0);
    EXPECT_GT(Outcomes.BadTimeLimit, 0);
    EXPECT_GT(Outcomes.BadRecordNumber, 0);
}

} // namespace

} // namespace kelvarn
