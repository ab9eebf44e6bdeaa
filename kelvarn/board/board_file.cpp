// Lesson board files: reading one into the loaded half of the game record, and the step to the next lesson.
#include "board_file.h"

#include "file_pieces.h"
#include "line_source.h"
#include "low16.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

namespace kelvarn {

namespace {

// Every bad number leaves the loader through one of these two, with the text the user sees.
[[noreturn]] void ThrowBadTimeLimit() {
    throw EConvertError("Invalid numeric input");
}

[[noreturn]] void ThrowBadRecordNumber(std::string_view Run) {
    throw EConvertError("'" + std::string(Run) + "' is not a valid integer value");
}

bool IsDigit(char Ch) {
    return Ch >= '0' && Ch <= '9';
}

bool IsNumberChar(char Ch) {
    return Ch == '-' || IsDigit(Ch);
}

// The value of Text when it is one optional sign from Signs followed by one or more digits, and fits 32 bits.
std::optional<std::int32_t> SignedDecimal(std::string_view Text, std::string_view Signs) {
    bool Negative = false;
    if (!Text.empty() && Signs.find(Text.front()) != std::string_view::npos) {
        Negative = Text.front() == '-';
        Text.remove_prefix(1);
    }
    if (Text.empty())
        return std::nullopt;
    // Accumulated as a negative number, whose range holds the most negative value too.
    constexpr std::int64_t Lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t Value = 0;
    for (const char Ch : Text) {
        if (!IsDigit(Ch))
            return std::nullopt;
        Value = Value * 10 - (Ch - '0');
        if (Value < Lowest)
            return std::nullopt;
    }
    if (!Negative) {
        Value = -Value;
        if (Value > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::int32_t>(Value);
}

bool IsUnitStep(std::int16_t D) {
    return D >= -1 && D <= 1;
}

TCellKind& CellOf(TBoardGrid& Grid, int X, int Y) {
    return Grid[static_cast<std::size_t>(X)][static_cast<std::size_t>(Y)];
}

// The path of the running program file; empty when it cannot be read.
std::string ProgramPath() {
    std::error_code Error;
    const std::filesystem::path Path = std::filesystem::read_symlink("/proc/self/exe", Error);
    return Error ? std::string() : Path.string();
}

// A path as the file system takes it: both separators name a folder step, and '/' is the one it knows.
std::string SystemPath(std::string Path) {
    std::replace(Path.begin(), Path.end(), '\\', '/');
    return Path;
}

// The board lines: row Y from line Y, column X from its character X; short lines and missing lines leave
// ckEmpty.
void ReadBoardLines(TLineSource& Source, TBoardGrid& Grid) {
    for (int Y = 1; Y <= BoardHeight; ++Y) {
        const std::string Line = Source.ReadLine();
        for (int X = 1; X <= BoardWidth; ++X) {
            const auto Column = static_cast<std::size_t>(X);
            CellOf(Grid, X, Y) = Column <= Line.size() ? CharToCell(Line[Column - 1]) : ckEmpty;
        }
    }
}

// The first token after the board lines; the rest of its line is skipped. 0 (no limit) at the end of the
// file.
std::int16_t ReadTimeLimit(TLineSource& Source) {
    const std::string Token = Source.ReadToken();
    const bool Cut = Source.TokenCut(); // more than 255 characters: no number a lesson could mean
    Source.SkipLine();
    if (Token.empty())
        return 0;
    const std::optional<std::int32_t> Value = Cut ? std::nullopt : SignedDecimal(Token, "+-");
    if (!Value)
        ThrowBadTimeLimit();
    return Low16(*Value);
}

// One record: its kind character and the numbers of its text.
void ApplyRecord(char Kind, std::string_view Text, TGameRec& Game) {
    std::int16_t N1 = 0, N2 = 0, N3 = 0, N4 = 0;
    ParseNumbers(Text, N1, N2, N3, N4);
    switch (Kind) {
    case 'd': // d X Y DX DY
        // A creature entry. One off the playfield, or with a step longer than one cell, would lead the rules
        // off the board, so it is left out.
        if (InsidePlayfield(N1, N2) && IsUnitStep(N3) && IsUnitStep(N4))
            Game.LoadedMonsters.Add(N1, N2, N3, N4);
        break;
    case 'A': // A X Y
        // The arrival spot, also where something on the board covers it. Left out off the playfield.
        if (InsidePlayfield(N1, N2)) {
            Game.LoadedMonsters.SetUnder(N1, N2, ckArrivalSpot);
            Game.ArrivalX = N1;
            Game.ArrivalY = N2;
        }
        break;
    case '~': // ~ Lesson
        Game.Lesson = N1;
        break;
    default: // C X Y
        // What lies under the entries made so far at (X, Y).
        Game.LoadedMonsters.SetUnder(N1, N2, CharToCell(Kind));
        break;
    }
}

// In reading order: every monster of the board gets an entry, every baby monster one unless a record gave it
// one.
void AddBoardCreatures(TGameRec& Game) {
    for (std::int16_t Y = 1; Y <= BoardHeight; ++Y)
        for (std::int16_t X = 1; X <= BoardWidth; ++X) {
            const TCellKind Kind = CellOf(Game.LoadedBoard, X, Y);
            if (Kind == ckMonster || (Kind == ckBabyMonster && Game.LoadedMonsters.CountAt(X, Y) == 0))
                Game.LoadedMonsters.Add(X, Y, 0, 0);
        }
}

std::string LessonBoardFile(const std::string& Dir, std::int16_t Lesson) {
    return Dir + "tutor/" + "tutor." + std::to_string(Lesson);
}

// The loader proper, one line at a time: the board lines, the time limit, then one record per line.
void LoadBoardFromSource(TLineSource& Source, TGameRec& Game) {
    Game.ArrivalX = 0;
    Game.ArrivalY = 0;
    ReadBoardLines(Source, Game.LoadedBoard);
    Game.TimeLimit = ReadTimeLimit(Source);
    Game.LoadedMonsters.Clear();
    while (!Source.AtEnd()) {
        const char Kind = Source.ReadChar();
        const std::string Text = Source.ReadLine();
        ApplyRecord(Kind, Text, Game);
    }
    AddBoardCreatures(Game);
}

} // namespace

const std::string& ProgramDir() {
    static const std::string Dir = [] {
        const std::string Path = ProgramPath();
        const std::size_t Slash = Path.rfind('/');
        return Slash == std::string::npos ? std::string("/") : Path.substr(0, Slash + 1);
    }();
    return Dir;
}

TCellKind CharToCell(char Ch) {
    switch (Ch) {
    case '@':
        return ckPlayerStart;
    case 'X':
        return ckExit;
    case ':':
        return ckDirt;
    case 'O':
        return ckStone;
    case '<':
        return ckLeftArrow;
    case '>':
        return ckRightArrow;
    case 'M':
        return ckMonster;
    case 'S':
        return ckBabyMonster;
    case '+':
        return ckCage;
    case '=':
    case '_':
        return ckBrickWall;
    case '#':
        return ckStoneWall;
    case '^':
        return ckBalloon;
    case 'T':
        return ckTeleporter;
    case 'A':
        return ckArrivalSpot;
    case '/':
        return ckRightSlider;
    case '\\':
        return ckLeftSlider;
    case 'C':
        return ckTimeCapsule;
    case '*':
        return ckMoney;
    case '!':
        return ckPoison;
    case '~':
        return ckRug;
    case 'B':
        return ckBomb;
    case ' ':
    case '-':
        return ckEmpty;
    default:
        return ckFunkyDirt;
    }
}

void FindNumber(std::string_view Text, int Start, int& Pos, int& Len) {
    Pos = 0;
    Len = 0;
    std::size_t First = Start > 1 ? static_cast<std::size_t>(Start - 1) : 0;
    while (First < Text.size() && !IsNumberChar(Text[First]))
        ++First;
    if (First >= Text.size())
        return;
    std::size_t End = First;
    while (End < Text.size() && IsNumberChar(Text[End]))
        ++End;
    Pos = static_cast<int>(First + 1);
    Len = static_cast<int>(End - First);
}

void ParseNumbers(std::string_view Text, std::int16_t& N1, std::int16_t& N2, std::int16_t& N3,
                  std::int16_t& N4) {
    N1 = N2 = N3 = N4 = 0;
    int Start = 1;
    for (std::int16_t* N : {&N1, &N2, &N3, &N4}) {
        int Pos = 0;
        int Len = 0;
        FindNumber(Text, Start, Pos, Len);
        if (Pos == 0)
            return; // no further runs: the rest stay 0
        const std::string_view Run =
            Text.substr(static_cast<std::size_t>(Pos - 1), static_cast<std::size_t>(Len));
        const std::optional<std::int32_t> Value = SignedDecimal(Run, "-");
        if (!Value)
            ThrowBadRecordNumber(Run);
        *N = Low16(*Value);
        Start = Pos + Len;
    }
}

bool LoadBoard(const std::string& FileName, TGameRec& Game) {
    TFilePieces Pieces(SystemPath(FileName));
    if (!Pieces.IsOpen()) {
        // Deliberately silent: a missing lesson file is no error, and the loaded half stays as it was.
        Game.ArrivalX = 0;
        Game.ArrivalY = 0;
        return false;
    }
    // Read into a copy, so that a file that fails half-way leaves the loaded half as it was.
    TLineSource Source([&Pieces] { return Pieces.Next(); });
    TGameRec Loaded = Game;
    try {
        LoadBoardFromSource(Source, Loaded);
    } catch (const EConvertError&) {
        Game = Loaded; // what was read up to the bad number stays
        throw;
    }
    if (Pieces.ReadFailed()) {
        Game.ArrivalX = 0;
        Game.ArrivalY = 0;
        return false;
    }
    Game = Loaded;
    return true;
}

void LoadBoardFromBytes(std::string_view Bytes, TGameRec& Game) {
    TLineSource Source([Bytes, Given = false]() mutable {
        const std::string_view All = Given ? std::string_view() : Bytes;
        Given = true;
        return All;
    });
    LoadBoardFromSource(Source, Game);
}

void LoadNextLesson(TBoardModel& Model, const std::string& Dir) {
    TGameRec& Game = Model.Game;
    Game.Lesson = Low16(Game.Lesson + 1);
    // Assigned only when LoadBoard returns: a bad number leaves LessonLoaded as it was.
    Model.LessonLoaded = LoadBoard(LessonBoardFile(Dir, Game.Lesson), Game);
    if (!Model.LessonLoaded)
        Game.Lesson = Low16(Game.Lesson - 1);
}

} // namespace kelvarn
