// Lesson-file characters and the numbers of a record's text.
#include "board/board_file.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvarn {

namespace {

// Checks how the characters and numbers of lesson text are read, each test running a table of
// inputs and expected results through one loop. CharToCell turns a character into a cell kind,
// FindNumber locates a run of minus signs and digits, and ParseNumbers turns up to four such runs
// into 16-bit values or throws EConvertError. A row that fails prints its input, and the loop goes
// on to the next row.
TEST(CharToCell, EveryLessonFileCharacter) {
    struct TCase {
        char Ch;
        TCellKind Kind;
    };
    // Case matters: 'X' is the exit but 'x' is funky dirt, the kind given to characters without a
    // meaning of their own. '\x80' and '\xff' are negative where char is signed, so they must not
    // end up as negative table indexes.
    const TCase Cases[] = {
        {'@', ckPlayerStart},  {'X', ckExit},        {':', ckDirt},        {'O', ckStone},
        {'<', ckLeftArrow},    {'>', ckRightArrow},  {'M', ckMonster},     {'S', ckBabyMonster},
        {'+', ckCage},         {'=', ckBrickWall},   {'_', ckBrickWall},   {'#', ckStoneWall},
        {'^', ckBalloon},      {'T', ckTeleporter},  {'A', ckArrivalSpot}, {'/', ckRightSlider},
        {'\\', ckLeftSlider},  {'C', ckTimeCapsule}, {'*', ckMoney},       {'!', ckPoison},
        {'~', ckRug},          {'B', ckBomb},        {' ', ckEmpty},       {'-', ckEmpty},
        {'o', ckFunkyDirt},    {'x', ckFunkyDirt},   {'a', ckFunkyDirt},   {'0', ckFunkyDirt},
        {'\t', ckFunkyDirt},   {'\r', ckFunkyDirt},  {'\0', ckFunkyDirt},  {'\x80', ckFunkyDirt},
        {'\xff', ckFunkyDirt}, {'.', ckFunkyDirt},   {'&', ckFunkyDirt},   {'%', ckFunkyDirt},
    };
    // Going through unsigned char prints '\xff' as 255 instead of -1 where char is signed.
    for (const TCase& C : Cases)
        EXPECT_EQ(CharToCell(C.Ch), C.Kind) << "character code " << int(static_cast<unsigned char>(C.Ch));
}

TEST(FindNumber, FindsTheNextRunOfMinusSignsAndDigits) {
    struct TCase {
        const char* Text;
        int Start;
        int Pos;
        int Len;
    };
    // Positions count from 1, and Pos 0 means no run was found. In " 3 4" a search from 3 starts
    // on the blank and finds the 4 at position 4. A minus sign joins digits, so "5-3" is one run
    // of length 3.
    const TCase Cases[] = {
        {"", 1, 0, 0},      {"abc", 1, 0, 0},   {"12", 1, 1, 2},    {" 3 4", 1, 2, 1},
        {" 3 4", 3, 4, 1},  {" 3 4", 5, 0, 0},  {" 3 4", 99, 0, 0}, {"x5-3y", 1, 2, 3},
        {"A12,5", 1, 2, 2}, {"A12,5", 4, 5, 1}, {"--", 1, 1, 2},    {"+7", 1, 2, 1},
    };
    for (const TCase& C : Cases) {
        // No row expects -5, so a call that leaves Pos unset fails.
        int Pos = -5;
        int Len = -5;
        FindNumber(C.Text, C.Start, Pos, Len);
        EXPECT_EQ(Pos, C.Pos) << '"' << C.Text << "\" from " << C.Start;
        // Without a run only Pos is checked; the Len of 0 in those rows is not compared.
        if (C.Pos != 0) {
            EXPECT_EQ(Len, C.Len) << '"' << C.Text << "\" from " << C.Start;
        }
    }
}

TEST(ParseNumbers, ValidRecordText) {
    struct TCase {
        std::string Text;
        std::int16_t N1, N2, N3, N4;
    };
    // Only the low 16 bits are kept, read as signed: 70000 - 65536 = 4464, and 32768 becomes
    // -32768.
    const TCase Cases[] = {
        {"", 0, 0, 0, 0},
        {" 3 4", 3, 4, 0, 0},
        {"12,5,7", 12, 5, 7, 0},
        {" 1 2 3 4 5", 1, 2, 3, 4},
        {" 1 2 3 4 5-3 --", 1, 2, 3, 4}, // runs after the fourth are not converted
        {" -7 -0 +8 x9", -7, 0, 8, 9},   // '+' separates
        {"a1b22c333d4444", 1, 22, 333, 4444},
        {" 0007 00", 7, 0, 0, 0},
        {" 65539 -65536 70000", 3, 0, 4464, 0}, // low 16 bits
        {" 2147483647 -2147483648 32768 -32769", -1, 0, -32768, 32767},
        {"\n3 4", 3, 4, 0, 0},
        {std::string(250, ' ') + "12345", 12345, 0, 0, 0},
    };
    for (const TCase& C : Cases) {
        // Starting from 9 shows that numbers absent from the text are written as 0, not left
        // alone.
        std::int16_t N1 = 9, N2 = 9, N3 = 9, N4 = 9;
        ParseNumbers(C.Text, N1, N2, N3, N4);
        EXPECT_EQ(N1, C.N1) << '"' << C.Text << '"';
        EXPECT_EQ(N2, C.N2) << '"' << C.Text << '"';
        EXPECT_EQ(N3, C.N3) << '"' << C.Text << '"';
        EXPECT_EQ(N4, C.N4) << '"' << C.Text << '"';
    }
}

TEST(ParseNumbers, InvalidRunNamesTheRun) {
    struct TCase {
        const char* Text;
        const char* Message;
    };
    // The limit is the 32-bit range, tested before the cut to 16 bits. The fourth run is still
    // converted, so "4-" fails, and of two bad runs the first is named.
    const TCase Cases[] = {
        {" -", "'-' is not a valid integer value"},
        {" 5-3", "'5-3' is not a valid integer value"},
        {" --2", "'--2' is not a valid integer value"},
        {" 3-", "'3-' is not a valid integer value"},
        {" 1 2 3 4-", "'4-' is not a valid integer value"},
        {" 1 -2- 5-3", "'-2-' is not a valid integer value"},
        {" 2147483648", "'2147483648' is not a valid integer value"},
        {" -2147483649", "'-2147483649' is not a valid integer value"},
        {" 99999999999999999999999", "'99999999999999999999999' is not a valid integer value"},
    };
    for (const TCase& C : Cases) {
        std::int16_t N1 = 0, N2 = 0, N3 = 0, N4 = 0;
        try {
            ParseNumbers(C.Text, N1, N2, N3, N4);
            ADD_FAILURE() << '"' << C.Text << "\" was accepted";
        } catch (const EConvertError& Error) {
            EXPECT_STREQ(Error.what(), C.Message);
        }
    }
}

} // namespace

} // namespace kelvarn
