// Loading lesson board files: board lines, time limit, records, errors, line ends, files and the lesson step.
#include "board/board_file.h"
#include "board_text.h"
#include "generated_file.h"
#include "temp_folder.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

namespace fs = std::filesystem;

// Loads into a zeroed game, so a field the file does not set reads as 0. An EConvertError is not
// caught here and fails the calling test.
TGameRec Loaded(std::string_view Bytes) {
    TGameRec Game{};
    LoadBoardFromBytes(Bytes, Game);
    return Game;
}

// The message of the EConvertError that loading Bytes raises, or "" when it loads.
std::string LoadError(std::string_view Bytes, TGameRec& Game) {
    // Game is the caller's own, so after a stopped load the test can still look at what was
    // written before the error. Exceptions of other types pass through.
    try {
        LoadBoardFromBytes(Bytes, Game);
    } catch (const EConvertError& Error) {
        return Error.what();
    }
    return "";
}

// Board lines

struct TBoardCase {
    const char* Name;
    std::string File;
    std::string Picture;
};

TEST(LoadBoard, BoardLines) {
    // In the pictures '@' shows as '&', '-' as a blank and '_' as '='. Characters that stand for
    // no cell kind, such as letters outside the set, digits and a tab, show as '%'. Rows are 30
    // cells wide, so 40 characters lose their last 10.
    const TBoardCase Cases[] = {
        {"every character", LessonFile({"@X:O<>MS+=#^TA/\\C*!~B -_", "aD0\tx.&%"}),
         BoardPicture({"&X:O<>MS+=#^TA/\\C*!~B  =", "%%%%%%%%"})},
        {"short and long lines",
         LessonFile({"#", std::string(40, 'O'), "============", "", std::string(30, '*')}),
         BoardPicture({"#", std::string(30, 'O'), "============", "", std::string(30, '*')})},
        {"a line over 255 characters does not run into the next row",
         LessonFile({std::string(300, 'O') + "*", "X"}), BoardPicture({std::string(30, 'O'), "X"})},
        {"short file", FileText({":", "", "::"}), BoardPicture({":", "", "::"})},
        {"last line without an end", "#\r\n##", BoardPicture({"#", "##"})},
        {"empty file", "", BoardPicture({})},
        {"Ctrl-Z in a board line ends the file", "@@\x1a##\r\n##\r\n", BoardPicture({"&&"})},
    };
    for (const TBoardCase& C : Cases)
        EXPECT_EQ(BoardToText(Loaded(C.File).LoadedBoard), C.Picture) << C.Name;
}

TEST(LoadBoard, WritesOnlyThePlayfieldOfLoadedBoard) {
    TGameRec Game{};
    // A mark in the running board: the load fills LoadedBoard only, so this cell must still be
    // stone afterwards.
    Game.Board[5][5] = ckStone;
    LoadBoardFromBytes(LessonFile({std::string(40, '#'), std::string(40, '#')}, {"0", "d 1 1", "A 2 2"}),
                       Game);
    for (int X = 0; X < GridColumns; ++X)
        for (int Y = 0; Y < GridRows; ++Y) {
            // The 40-character rows are wider than the playfield, so a missing width check would
            // overwrite cells of the border examined here.
            if (InsidePlayfield(X, Y))
                continue;
            ASSERT_EQ(Game.LoadedBoard[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)], ckOutside)
                << X << ',' << Y;
        }
    EXPECT_EQ(Game.Board[5][5], ckStone);
    // The record "d 1 1" belongs in LoadedMonsters; the running list stays empty.
    EXPECT_EQ(Game.Monsters.Count, 0);
}

// Time limit

struct TTimeCase {
    const char* Name;
    // Raw bytes placed straight after the board lines, so a case controls its own line ends, or
    // has none.
    std::string After;
    std::int16_t TimeLimit;
};

TEST(LoadBoard, TimeLimit) {
    // The limit is parsed as a 32-bit number and then cut to its low 16 bits: 70000 - 65536 =
    // 4464, 2147483647 ends in sixteen one bits and gives -1, and -2147483648 ends in sixteen zero
    // bits and gives 0. The Ctrl-Z literal is split in two because the hex escape would otherwise
    // take the 5 as a further digit.
    const TTimeCase Cases[] = {
        {"plain", "120\r\n", 120},
        {"blank lines and blanks before it", "\r\n\r\n \t\x01 120\r\n", 120},
        {"no line end", "77", 77},
        {"missing", "", 0},
        {"only blank lines", "\r\n  \r\n\r\n", 0},
        {"plus sign", "+5\r\n", 5},
        {"minus sign", "-3\r\n", -3},
        {"leading zeros", "007\r\n", 7},
        {"cut to 16 bits", "70000\r\n", 4464},
        {"largest", "2147483647\r\n", -1},
        {"smallest", "-2147483648\r\n", 0},
        {"ended by Ctrl-Z",
         "12\x1a"
         "5\r\n",
         12},
        {"ended by a tab", "9\t8\r\n", 9},
    };
    for (const TTimeCase& C : Cases)
        EXPECT_EQ(Loaded(LessonFile({"#"}) + C.After).TimeLimit, C.TimeLimit) << C.Name;
}

TEST(LoadBoard, TheRestOfTheTimeLimitLineIsSkipped) {
    // The blank line is passed over while looking for the limit. Once 30 is read, the remainder of
    // its line is dropped, so "~ 9" and "d 3 4" have no effect and the first record is "~ 3".
    const TGameRec Game = Loaded(LessonFile({}, {"", "  30 ~ 9 d 3 4", "~ 3"}));
    EXPECT_EQ(Game.TimeLimit, 30);
    EXPECT_EQ(Game.Lesson, 3);
    EXPECT_EQ(Game.LoadedMonsters.Count, 0);
}

// A time limit is read as a token of at most 255 characters: a longer one is no number, whatever it holds.
TEST(LoadBoard, TimeLimitLongerThan255CharactersIsBad) {
    TGameRec Game{};
    // 254 zeros and the 5 make 255 characters, the longest token that is still read whole.
    EXPECT_EQ(LoadError(LessonFile({}, {std::string(254, '0') + "5"}), Game), "");
    EXPECT_EQ(Game.TimeLimit, 5);
    // One zero more and the 5 falls beyond the cut. The kept part alone would read as 0, so the
    // load has to refuse the token instead of using what is left.
    EXPECT_EQ(LoadError(LessonFile({}, {std::string(255, '0') + "5"}), Game), "Invalid numeric input");
}

TEST(LoadBoard, BadTimeLimit) {
    // Only an optional single sign and decimal digits within the 32-bit range are accepted;
    // 2147483648 and -2147483649 are each one step outside it. The same "5-3" in a record raises
    // the other message, the one that quotes the run.
    for (const char* Token : {"12abc", "+", "-", "+-1", "--1", "2147483648", "-2147483649", "1e3", "$10",
                              "0x10", "\x80", "5-3", "99999999999999999999"}) {
        TGameRec Game{};
        EXPECT_EQ(LoadError(LessonFile({}, {Token, "d 3 4"}), Game), "Invalid numeric input") << Token;
    }
}

// Records

struct TRecordCase {
    const char* Name;
    std::vector<std::string> Rows;
    std::vector<std::string> Records;
    // The expected list in order, each entry written as {X,Y DX,DY 'Under'}.
    std::string Entries;
    // The values from here on default to 0, which is what a load into a zeroed game leaves when no
    // record sets them.
    std::int16_t ArrivalX = 0;
    std::int16_t ArrivalY = 0;
    std::int16_t Lesson = 0;
};

std::string RecordFile(const TRecordCase& C) {
    std::string Text;
    // Missing rows are written as empty lines up to BoardHeight; otherwise the time limit and the
    // records would be read as board rows.
    for (int Y = 0; Y < BoardHeight; ++Y)
        Text +=
            (static_cast<std::size_t>(Y) < C.Rows.size() ? C.Rows[static_cast<std::size_t>(Y)] : "") + "\r\n";
    Text += "0\r\n";
    for (const std::string& Record : C.Records)
        Text += Record + "\r\n";
    return Text;
}

TEST(LoadBoard, Records) {
    // An empty line's record has the CR as its kind, and its text starts with the LF and runs on
    // through the next line. LF, 251 blanks and "3 4" make 1 + 251 + 3 = 255 characters, which
    // just fit. One blank more pushes the 4 past the cut, so no entry at 3,4 is marked.
    const std::string Spaces251(251, ' ');
    // Numbers are cut to 16 bits before they are checked: 65539 becomes 3 and is accepted, 65536
    // becomes 0 and lies off the playfield, 65538 becomes 2 and is too long a step. Records act in
    // file order, so a kind such as ':' marks only entries already made. Creatures drawn on the
    // board are appended after the last record, row by row; an 'S' whose cell already has an entry
    // gets no second one, while an 'M' does.
    const TRecordCase Cases[] = {
        {"d with two numbers", {}, {"d 3 4"}, "{3,4 0,0 ' '}"},
        {"d with a step", {}, {"d 3 4 1 -1"}, "{3,4 1,-1 ' '}"},
        {"d ignores runs after the fourth", {}, {"d 3 4 1 0 99 5-3"}, "{3,4 1,0 ' '}"},
        {"d numbers cut to 16 bits", {}, {"d 65539 65540 65537"}, "{3,4 1,0 ' '}"},
        {"d off the playfield is ignored",
         {},
         {"d 0 4", "d 31 4", "d 3 0", "d 3 11", "d -1 -1", "d 65536 1", "d 30 10", "d 1 1"},
         "{30,10 0,0 ' '} {1,1 0,0 ' '}"},
        {"d with a longer step is ignored",
         {},
         {"d 3 4 2 0", "d 3 4 0 -2", "d 3 4 65538 1", "d 3 4 -1 1"},
         "{3,4 -1,1 ' '}"},
        {"A marks the entries under it and the arrival spot",
         {},
         {"d 12 5", "d 3 3", "d 12 5", "A 12 5 7"},
         "{12,5 0,0 'A'} {3,3 0,0 ' '} {12,5 0,0 'A'}",
         12,
         5},
        {"A without blanks", {}, {"d 12 5", "A12,5"}, "{12,5 0,0 'A'}", 12, 5},
        {"A off the playfield is ignored",
         {},
         {"d 3 3", "A 3 3", "A 31 5", "A 0 0", "A 5 -1"},
         "{3,3 0,0 'A'}",
         3,
         3},
        {"the last A wins", {}, {"A 3 3", "A 4 4"}, "", 4, 4},
        {"~ sets the lesson", {}, {"~ 4 7 9"}, "", 0, 0, 4},
        {"~ takes any number", {}, {"~ -7"}, "", 0, 0, -7},
        {"other kinds set Under of the entries made so far",
         {},
         {"d 3 4", ": 3 4", "d 3 4", "* 5 5", "d 5 5", "a 5 5", "B 9 9"},
         "{3,4 0,0 ':'} {3,4 0,0 ' '} {5,5 0,0 '%'}"},
        {"kinds are compared exactly", {}, {"D 3 4", "a 5 5", "d 5 5"}, "{5,5 0,0 ' '}"},
        {"records, then the board's creatures in reading order",
         {"  M", "S S M"},
         {"d 9 9"},
         "{9,9 0,0 ' '} {3,1 0,0 ' '} {1,2 0,0 ' '} {3,2 0,0 ' '} {5,2 0,0 ' '}"},
        {"a monster with a record gets two entries, a baby monster one",
         {"M S"},
         {"d 3 1 1 0", "d 1 1"},
         "{3,1 1,0 ' '} {1,1 0,0 ' '} {1,1 0,0 ' '}"},
        {"the empty line's record takes the next line as its text",
         {},
         {"d 5 6", "", ": 5 6", "d 7 7"},
         "{5,6 0,0 '%'} {7,7 0,0 ' '}"},
        {"the empty line swallows the next record", {}, {"d 3 4", "", "d 5 6"}, "{3,4 0,0 ' '}"},
        {"an empty last line does nothing", {}, {"d 3 4", ""}, "{3,4 0,0 ' '}"},
        {"two empty lines", {}, {"d 3 4", "", "", "d 5 6"}, "{3,4 0,0 ' '} {5,6 0,0 ' '}"},
        {"the empty line's text holds 255 characters with its LF",
         {},
         {"d 3 4", "", Spaces251 + "3 4"},
         "{3,4 0,0 '%'}"},
        {"the empty line's text is cut after 255 characters",
         {},
         {"d 3 4", "", Spaces251 + " 3 4"},
         "{3,4 0,0 ' '}"},
        {"a record's text holds 255 characters", {}, {"~ 9", "~" + std::string(254, ' ') + "5"}, "", 0, 0, 5},
        {"a record's text is cut after 255 characters",
         {},
         {"~ 9", "~" + std::string(255, ' ') + "5"},
         "",
         0,
         0,
         0},
        {"Ctrl-Z ends the records", {}, {"d 3 4", "\x1a", "d 5 6"}, "{3,4 0,0 ' '}"},
        {"Ctrl-Z inside a record",
         {},
         {"d 3 4\x1a"
          "1 1",
          "d 5 6"},
         "{3,4 0,0 ' '}"},
        {"a record of only its kind", {}, {"~ 3", "~"}, "", 0, 0, 0},
    };
    for (const TRecordCase& C : Cases) {
        // Each case loads into a fresh game, so nothing carries over from the case before.
        const TGameRec Game = Loaded(RecordFile(C));
        EXPECT_EQ(MonsterListText(Game.LoadedMonsters), C.Entries) << C.Name;
        EXPECT_EQ(Game.ArrivalX, C.ArrivalX) << C.Name;
        EXPECT_EQ(Game.ArrivalY, C.ArrivalY) << C.Name;
        EXPECT_EQ(Game.Lesson, C.Lesson) << C.Name;
    }
}

TEST(LoadBoard, EveryLoadStartsWithoutAnArrivalSpotAndAnEmptyList) {
    TGameRec Game{};
    LoadBoardFromBytes(LessonFile({"M"}, {"0", "A 4 4", "d 2 2"}), Game);
    // The second load reuses the same game: its file has no A record, so the spot 4,4 and the
    // entries of the first file must be gone.
    LoadBoardFromBytes(LessonFile({"S"}), Game);
    EXPECT_EQ(Game.ArrivalX, 0);
    EXPECT_EQ(Game.ArrivalY, 0);
    EXPECT_EQ(MonsterListText(Game.LoadedMonsters), "{1,1 0,0 ' '}");
}

TEST(LoadBoard, AFullListRefusesFurtherEntries) {
    // Ten records more than the list can hold, all for one cell. The surplus is dropped without an
    // error.
    const std::vector<std::string_view> Many(TMonsterStk::Capacity + 10, "d 2 2");
    std::string File = LessonFile({"M", "S"}, {"0"});
    for (const std::string_view Record : Many)
        File += std::string(Record) + "\r\n";
    const TGameRec Game = Loaded(File);
    EXPECT_EQ(Game.LoadedMonsters.Count, TMonsterStk::Capacity);
    // The board's M and S are appended after the records, when the list is already full, so
    // neither gets an entry.
    EXPECT_EQ(Game.LoadedMonsters.CountAt(1, 1), 0);
    EXPECT_EQ(Game.LoadedMonsters.CountAt(1, 2), 0);
}

// Errors

TEST(LoadBoard, BadRecordNumberStopsTheLoadAndKeepsWhatWasRead) {
    struct TCase {
        const char* Record;
        const char* Message;
    };
    // A run consists of minus signs and digits, so "5-3" is one malformed number and not two. The
    // last case shows that the fourth run is converted even for a kind that only needs a cell, so
    // its overflow stops the load.
    const TCase Cases[] = {
        {"d 5-3 1", "'5-3' is not a valid integer value"},
        {"d --2", "'--2' is not a valid integer value"},
        {"A 3-", "'3-' is not a valid integer value"},
        {"~ -", "'-' is not a valid integer value"},
        {"x 1 2 3 99999999999", "'99999999999' is not a valid integer value"},
    };
    for (const TCase& C : Cases) {
        TGameRec Game{};
        // A value other than 0 shows that the stopped load leaves Lesson as it was.
        Game.Lesson = 2;
        // The bad record stands between good ones: those before it must have taken effect, "d 7 7"
        // and "~ 5" after it must not.
        const std::string File = LessonFile({"M  #"}, {"50", "d 3 4", "A 6 6", C.Record, "d 7 7", "~ 5"});
        EXPECT_EQ(LoadError(File, Game), C.Message) << C.Record;
        EXPECT_EQ(BoardToText(Game.LoadedBoard), BoardPicture({"M  #"})) << C.Record;
        EXPECT_EQ(Game.TimeLimit, 50) << C.Record;
        // The M drawn at 1,1 has no entry, because the board's creatures are added only after all
        // the records are read.
        EXPECT_EQ(MonsterListText(Game.LoadedMonsters), "{3,4 0,0 ' '}") << C.Record;
        EXPECT_EQ(Game.ArrivalX, 6) << C.Record;
        EXPECT_EQ(Game.Lesson, 2) << C.Record;
    }
}

TEST(LoadBoard, BadTimeLimitKeepsTheOldListAndLimit) {
    TGameRec Game{};
    LoadBoardFromBytes(LessonFile({"M"}, {"40", "A 2 2"}), Game);
    // The board rows are read before the limit, so the new board is already in place when the load
    // stops. The list is emptied only after a good limit and therefore still holds the old entry,
    // while the arrival spot is cleared before either.
    EXPECT_EQ(LoadError(LessonFile({"#"}, {"4x", "d 5 5"}), Game), "Invalid numeric input");
    EXPECT_EQ(BoardToText(Game.LoadedBoard), BoardPicture({"#"}));
    EXPECT_EQ(Game.TimeLimit, 40);
    EXPECT_EQ(MonsterListText(Game.LoadedMonsters), "{1,1 0,0 ' '}");
    EXPECT_EQ(Game.ArrivalX, 0);
}

// Line ends

struct TLoadResult {
    std::string Board;
    std::string Monsters;
    std::int16_t TimeLimit;
    std::int16_t ArrivalX;
    std::int16_t ArrivalY;
    std::int16_t Lesson;
    bool operator==(const TLoadResult&) const = default;
};

// Gathers just what a load writes, with board and list as text, so that two loads can be compared
// in one step and a mismatch can be read.
TLoadResult ResultOf(const TGameRec& Game) {
    return {BoardToText(Game.LoadedBoard),
            MonsterListText(Game.LoadedMonsters),
            Game.TimeLimit,
            Game.ArrivalX,
            Game.ArrivalY,
            Game.Lesson};
}

// GoogleTest finds this function by the namespace of its argument and uses it to print both sides
// of a failed comparison; it must stay in the namespace of TLoadResult.
void PrintTo(const TLoadResult& R, std::ostream* Out) {
    *Out << "\n"
         << R.Board << R.Monsters << "\nlimit " << R.TimeLimit << " arrival " << R.ArrivalX << ','
         << R.ArrivalY << " lesson " << R.Lesson;
}

TEST(LoadBoard, LfCrLfAndCrTwinsLoadAlike) {
    // The rows and records include empty lines, blanks and a tab, since these are where a
    // different treatment of line ends would shift the reading.
    const std::initializer_list<std::string_view> Rows = {
        "###############", "#@ :: M  S  *#", "", std::string_view("#O<>+=^T/\\C!~B#"), "#A  \t -_ x#", "S",
    };
    const std::initializer_list<std::string_view> After = {
        "", "  \t", "  250  ignored", "d 10 2 1 0", "A 5 5", "", ": 10 2", "d 3 3", ": 3 3", "~ 6", "",
    };
    const TLoadResult Expected = ResultOf(Loaded(LessonFile(Rows, After, "\r\n")));
    EXPECT_EQ(Expected.TimeLimit, 250);
    // The empty line's record swallows ": 10 2" and marks the first entry '%'. The S drawn at 10,2
    // already has that entry, so the board adds only the M at 7,2 and the S at 1,6.
    EXPECT_EQ(Expected.Monsters, "{10,2 1,0 '%'} {3,3 0,0 ':'} {7,2 0,0 ' '} {1,6 0,0 ' '}");
    EXPECT_EQ(Expected.Lesson, 6);
    for (const char* LineEnd : {"\n", "\r"})
        EXPECT_EQ(ResultOf(Loaded(LessonFile(Rows, After, LineEnd))), Expected)
            << (LineEnd[0] == '\n' ? "LF" : "CR");

    // One file whose lines end every way (never a lone CR before a lone LF, which would read as one CR LF).
    std::string Mixed;
    int Ends = 0;
    // The cycle is CR, CR LF, LF. A CR is thus followed by a CR LF even across an empty line, and
    // the two still count as two line ends; swapping the last two would join them into one.
    for (const char Ch : LessonFile(Rows, After, "\n"))
        Mixed += Ch != '\n' ? std::string(1, Ch) : std::array<std::string, 3>{"\r", "\r\n", "\n"}[Ends++ % 3];
    EXPECT_EQ(ResultOf(Loaded(Mixed)), Expected) << "mixed";
}

// Files

TEST(LoadBoardFile, ReadsTheFileAsItsBytes) {
    TTempFolder Folder;
    const std::string File = LessonFile({"@ M", "", "* S"}, {"25", "d 5 5 1 1", "A 9 9", "", ": 5 5"}, "\n");
    Folder.Write("tutor/tutor.0", File);
    TGameRec Game{};
    EXPECT_TRUE(LoadBoard(Folder.Dir() + "tutor/tutor.0", Game));
    // The file must give the same result as its bytes in memory, which the other tests cover in
    // detail.
    EXPECT_EQ(ResultOf(Game), ResultOf(Loaded(File)));

    TGameRec ByBackslash{};
    // A backslash in the name works as a folder separator, too.
    EXPECT_TRUE(LoadBoard(Folder.Dir() + "tutor\\tutor.0", ByBackslash));
    EXPECT_EQ(ResultOf(ByBackslash), ResultOf(Loaded(File)));
}

// Lines of any length go by without being held: a board row and a record of 48 MiB each load as they do cut
// to their first 255 characters. The record's last number lies beyond the cut: read, it would make the step
// too long and the record would be left out.
TEST(LoadBoardFile, HugeLinesLoadAsTheirFirst255Characters) {
    constexpr std::size_t Huge = std::size_t{48} << 20;
    TTempFolder Folder;
    using kelvarn::test_input::TSegment;
    // The first segment is one huge board row. The second holds the other rows, the limit and the
    // start of a record whose line runs on through the filler up to the 7, which would be its DY
    // if it were read.
    const kelvarn::test_input::TGeneratedFile File(
        Folder.Dir() + "tutor.0",
        {TSegment{"", Huge}, TSegment{"\r\n@ *\nX\r\n\n\n\n\n\n\n\n 9\r\nd 5 5 1", Huge},
         TSegment{"7\r\nA 8 8\r\n"}});
    TGameRec Game{};
    ASSERT_TRUE(LoadBoard(File.Name().string(), Game));

    const std::string Cut = LessonFile({std::string(255, '\0'), "@ *", "X"}, {" 9", "d 5 5 1", "A 8 8"});
    // The twin holds the first row already cut to 255 characters and the record without its tail.
    // The checks below use fixed values, so the test does not pass merely because both loads go
    // wrong alike.
    EXPECT_EQ(ResultOf(Game), ResultOf(Loaded(Cut)));
    EXPECT_EQ(Game.TimeLimit, 9);
    EXPECT_EQ(Game.ArrivalX, 8);
    ASSERT_EQ(Game.LoadedMonsters.Count, 1);
    EXPECT_EQ(Game.LoadedMonsters.Items[0].DX, 1);
}

TEST(LoadBoardFile, AFileThatCannotBeOpenedOrReadLeavesTheLoadedHalfButTheArrivalSpot) {
    TTempFolder Folder;
    // The file sets a board, a limit, a spot and a lesson, all different from a zeroed game, so
    // that any change by a failed load shows.
    Folder.Write("tutor/tutor.1", LessonFile({"M"}, {"12", "A 3 3", "~ 4"}));
    // A folder under a lesson's name. The other names are a missing file, a missing folder and a
    // path that goes through a file as if it were a folder.
    fs::create_directories(Folder.Dir() + "tutor/tutor.2");
    // The last one opens, but its first read fails.
    for (const std::string& Name :
         {Folder.Dir() + "tutor/tutor.7", Folder.Dir() + "tutor/tutor.2", Folder.Dir() + "none/tutor.1",
          Folder.Dir() + "tutor/tutor.1/x", std::string("/proc/self/mem")}) {
        TGameRec Game{};
        // Loaded anew in each round, because the failed load of the round before has cleared the
        // arrival spot.
        ASSERT_TRUE(LoadBoard(Folder.Dir() + "tutor/tutor.1", Game));
        const TLoadResult Before = ResultOf(Game);
        EXPECT_FALSE(LoadBoard(Name, Game)) << Name;
        TLoadResult Expected = Before;
        Expected.ArrivalX = 0;
        Expected.ArrivalY = 0;
        EXPECT_EQ(ResultOf(Game), Expected) << Name;
    }
}

// GoogleTest builds a new fixture for each test, so no test sees the files or the model of
// another.
struct TLessonFolder : ::testing::Test {
    TTempFolder Folder;
    TBoardModel Model;
};

TEST_F(TLessonFolder, LoadNextLessonStepsForwardAndBackOnAMissingFile) {
    Folder.Write("tutor/tutor.0", LessonFile({"0"}));
    Folder.Write("tutor/tutor.1", LessonFile({"1"}, {"0", "~ 4"}));
    Folder.Write("tutor/tutor.5", LessonFile({"5"}, {"0", "A 2 2"}));
    // LoadNextLesson raises Lesson before it builds the file name, so -1 leads to tutor.0.
    Model.Game.Lesson = -1;

    LoadNextLesson(Model, Folder.Dir());
    EXPECT_TRUE(Model.LessonLoaded);
    EXPECT_EQ(Model.Game.Lesson, 0);
    EXPECT_EQ(BoardToText(Model.Game.LoadedBoard), BoardPicture({"%"}));

    LoadNextLesson(Model, Folder.Dir()); // tutor.1 says it is lesson 4
    EXPECT_TRUE(Model.LessonLoaded);
    // The record "~ 4" replaces the stepped number, so the following call looks for tutor.5 and
    // skips 2 and 3.
    EXPECT_EQ(Model.Game.Lesson, 4);

    LoadNextLesson(Model, Folder.Dir());
    EXPECT_TRUE(Model.LessonLoaded);
    EXPECT_EQ(Model.Game.Lesson, 5);
    EXPECT_EQ(Model.Game.ArrivalX, 2);

    // Lesson goes to 6 and back to 5 when the file is not found. The loaded half stays, except for
    // the arrival spot, which goes from 2,2 to none.
    LoadNextLesson(Model, Folder.Dir()); // no tutor.6
    EXPECT_FALSE(Model.LessonLoaded);
    EXPECT_EQ(Model.Game.Lesson, 5);
    EXPECT_EQ(Model.Game.ArrivalX, 0);
    EXPECT_EQ(BoardToText(Model.Game.LoadedBoard), BoardPicture({"%"}));
}

TEST_F(TLessonFolder, LoadNextLessonWithABadNumberKeepsTheStepAndLessonLoaded) {
    Folder.Write("tutor/tutor.3", LessonFile({"#"}, {"0", "d 5-3"}));
    // Run with both values, since one alone could not tell a flag left untouched from one that is
    // set to that value.
    for (const bool Before : {false, true}) {
        Model.Game.Lesson = 2;
        Model.LessonLoaded = Before;
        try {
            LoadNextLesson(Model, Folder.Dir());
            // Reached only when nothing was thrown; without it a load that wrongly succeeds would
            // slip past the message check.
            ADD_FAILURE() << "loaded";
        } catch (const EConvertError& Error) {
            EXPECT_STREQ(Error.what(), "'5-3' is not a valid integer value");
        }
        // Unlike a missing file, a bad number does not take the step back: 2 has become 3 and
        // stays so.
        EXPECT_EQ(Model.Game.Lesson, 3);
        EXPECT_EQ(Model.LessonLoaded, Before);
    }
}

TEST(ProgramDir, IsTheFolderOfTheRunningProgram) {
    const std::string& Dir = ProgramDir();
    ASSERT_FALSE(Dir.empty());
    EXPECT_EQ(Dir.back(), '/');
    // On Linux /proc/self/exe links to the running program. Appending an empty name gives the
    // expected path its closing slash, which the path comparison takes into account.
    EXPECT_EQ(fs::path(Dir), fs::canonical("/proc/self/exe").parent_path() / "");
    // Both calls must return the same object, so callers may keep the reference.
    EXPECT_EQ(&ProgramDir(), &Dir);
}

} // namespace

} // namespace kelvarn
