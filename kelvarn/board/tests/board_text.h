// Test fixtures that write lesson files, boards and monster lists as readable text.
#pragma once

#include "board/board_file.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvarn {

// Lines joined into file text, each followed by LineEnd.
std::string FileText(std::initializer_list<std::string_view> Lines, std::string_view LineEnd = "\r\n");

// A lesson board file: the board rows (missing ones written as empty lines, so that After always starts after
// the tenth), then the lines After (time limit, records), every line ending in LineEnd.
std::string LessonFile(std::initializer_list<std::string_view> Rows,
                       std::initializer_list<std::string_view> After = {}, std::string_view LineEnd = "\r\n");

// What BoardToText answers for a playfield whose rows read as Rows in CellToChar characters: each row is
// padded with spaces to BoardWidth, and missing rows are all spaces.
std::string BoardPicture(std::initializer_list<std::string_view> Rows);

// The entries of a monster list, "{X,Y DX,DY 'U'}" each (U the CellToChar of Under), separated by spaces. An
// entry whose Index differs from its position shows it as "#I" after the brace.
std::string MonsterListText(const TMonsterStk& List);

} // namespace kelvarn
