// The facts of the status line beside the board, and the line's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kelvarn {

struct TStatusFacts {
    bool TutorialComplete = false; // the last lesson was solved and no move has been made since
    std::int16_t MoneyCollected = 0;
    std::int16_t MoneyTotal = 0;
    std::int16_t MonstersLeft = 0;
    std::optional<std::int16_t> BabiesToCage; // in a lesson that started with baby monsters to cage
    std::optional<std::int16_t> MovesLeft;    // in a timed lesson

    bool operator==(const TStatusFacts&) const = default;
};

// The status line: one fact a line, or that the tutorial is complete.
std::string StatusText(const TStatusFacts& Facts);

} // namespace kelvarn
