// What the tutorial remembers of the player: the lessons finished and the fewest moves each took.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace kelvarn {

class TProgress {
public:
    // Lesson (counted from 0) was finished in Moves moves. Returns the fewest moves of all its finishes, this
    // one included, when it had been finished before.
    std::optional<std::size_t> Finish(std::int16_t Lesson, std::size_t Moves);

    bool Finished(std::int16_t Lesson) const { return Fewest.contains(Lesson); }
    // Every lesson finished, with the fewest moves it took.
    const std::map<std::int16_t, std::size_t>& FewestMoves() const { return Fewest; }

    bool operator==(const TProgress&) const = default;

private:
    std::map<std::int16_t, std::size_t> Fewest;
};

} // namespace kelvarn
