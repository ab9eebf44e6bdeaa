// Lesson board files: the loader and the step to the next lesson file.
#pragma once

#include "game_record.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvarn {

// A number in a board file that is not a valid integer. The message is the one the user sees:
// "Invalid numeric input" (time limit) or "'5-3' is not a valid integer value" (record numbers).
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder of the running program file, ending in '/'; worked out once.
const std::string& ProgramDir();

// The lesson-file character table: space and '-' give ckEmpty, '=' and '_' ckBrickWall, an unlisted character
// ckFunkyDirt.
TCellKind CharToCell(char Ch);

// Finds the first run of '-' and digits at or after the 1-based position Start of Text. Pos is its 1-based
// position (0 when there is none) and Len its length.
void FindNumber(std::string_view Text, int Start, int& Pos, int& Len);
// Sets N1..N4 from the first four runs of Text (missing ones 0), each cut to 16 bits. Throws EConvertError
// for a run that is not a valid integer.
void ParseNumbers(std::string_view Text, std::int16_t& N1, std::int16_t& N2, std::int16_t& N3,
                  std::int16_t& N4);

// Reads a lesson board file into the loaded half of Game, line by line: memory stays small whatever the file
// holds, and reading stops after MaxLessonFileBytes. A backslash in FileName separates folders like '/'.
// False (silently, arrival spot reset, the loaded half as it was) when the file cannot be opened or read, or
// is no regular file (a folder, device, FIFO or socket). Throws EConvertError for a bad number (a time limit
// of more than 255 characters is one); what was read so far stays.
bool LoadBoard(const std::string& FileName, TGameRec& Game);
// The same, from the bytes of a board file. Records "d" and "A" whose cell lies off the playfield, and "d"
// records whose step has a part outside -1..1, are left out.
void LoadBoardFromBytes(std::string_view Bytes, TGameRec& Game);

// Lesson + 1, then loads Dir + "tutor/tutor.<Lesson>"; on failure Lesson steps back. Sets LessonLoaded.
void LoadNextLesson(TBoardModel& Model, const std::string& Dir = ProgramDir());

} // namespace kelvarn
