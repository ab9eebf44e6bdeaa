// The lessons finished and the fewest moves each took.
#include "session/progress.h"

#include <algorithm>

namespace kelvarn {

std::optional<std::size_t> TProgress::Finish(std::int16_t Lesson, std::size_t Moves) {
    const auto [Entry, First] = Fewest.try_emplace(Lesson, Moves);
    if (First)
        return std::nullopt;
    Entry->second = std::min(Entry->second, Moves);
    return Entry->second;
}

} // namespace kelvarn
