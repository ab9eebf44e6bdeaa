// Characters of the cell kinds for replay output and readable test fixtures.
#include "cell_kind.h"

#include <array>

namespace kelvarn {

namespace {
// ORDER CELL KINDS: one character per TCellKind code.
constexpr std::array<char, CellKindCount> CellChars = {
    '.', '&', 'X', ':',  'O', '<', '>', 'M', 'S', '+', '=', '#', '^',
    'T', 'A', '/', '\\', 'C', '*', '!', '~', 'B', ' ', '%', '@',
};
static_assert(CellChars.size() == ckPlayer + 1);
} // namespace

char CellToChar(TCellKind Kind) {
    return Kind < CellChars.size() ? CellChars[Kind] : '?';
}

} // namespace kelvarn
