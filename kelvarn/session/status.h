// The facts of the status line beside the board, and the line's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvarn {

// The number of lessons of the tutorial, as the Tutorial menu lists them.
inline constexpr int TutorialLessons = 8;

// A lesson that a move finished.
struct TLessonFinish {
    std::int16_t Lesson = 0;
    std::size_t Moves = 0;
    // The fewest moves of all its finishes, this one included, when the lesson was finished before.
    std::optional<std::size_t> Best;

    bool operator==(const TLessonFinish&) const = default;
};

// What a search for a way to finish the lesson found of the position on the board.
enum TWayNote {
    wnNone,     // nothing said: no search, or a way was found
    wnNoWay,    // proved: no way finishes the lesson from here
    wnNotFound, // the search ended at its limit before it found a way
};

// What a hint did.
enum THintOutcome {
    hoMoved,    // the next move of a way was made
    hoFinished, // and it finished the lesson: the next one has started
    hoNoWay,    // nothing moved: no way finishes the lesson from here
    hoNotFound, // nothing moved: no way was found within the search's limits
};

struct TStatusFacts {
    std::int16_t Lesson = 0; // the lesson on the board, counted from 0
    // The lesson the last move finished, until the next move or lesson command.
    std::optional<TLessonFinish> Finish;
    bool TutorialComplete = false; // the finished lesson was the last one
    std::size_t MovesPlayed = 0;   // since the lesson started or last started again
    std::int16_t MoneyCollected = 0;
    std::int16_t MoneyTotal = 0;
    std::int16_t MonstersLeft = 0;
    std::optional<std::int16_t> BabiesToCage; // in a lesson that started with baby monsters to cage
    std::optional<std::int16_t> MovesLeft;    // in a timed lesson
    TWayNote Way = wnNone;

    bool operator==(const TStatusFacts&) const = default;
};

// The status line: the lesson ("Lesson 3 of 8", counted from 1 for the player), then one counter a line.
// Right after a finish, the finish ("Lesson 2 finished in 48 moves (best 45)") and the lesson, or that the
// tutorial is complete, in place of the counters; when a search found no way, the lesson and that.
std::string StatusText(const TStatusFacts& Facts);

// "Lesson 3 of 8": Lesson counted from 0.
std::string LessonTitle(std::int16_t Lesson);

} // namespace kelvarn
