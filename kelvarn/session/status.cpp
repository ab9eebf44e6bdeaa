// The status line's text.
#include "session/status.h"

namespace kelvarn {

namespace {

// Only exactly 1 takes the singular, so 0 gives "0 moves".
std::string Count(std::size_t N, const char* One, const char* Many) {
    return std::to_string(N) + " " + (N == 1 ? One : Many);
}

std::string FinishText(const TLessonFinish& Finish) {
    std::string Text = "Lesson " + std::to_string(Finish.Lesson + 1) + " finished in " +
                       Count(Finish.Moves, "move", "moves");
    // Tests that a best is present, not its value; without one the text ends after the move count.
    if (Finish.Best)
        Text += " (best " + std::to_string(*Finish.Best) + ")";
    return Text;
}

} // namespace

std::string LessonTitle(std::int16_t Lesson) {
    // A lesson beyond the tutorial's own (a lesson author's further file) has a number only.
    const std::string Number = "Lesson " + std::to_string(Lesson + 1);
    // Lesson counts from 0: 7 gives "Lesson 8 of 8", while 8 gives just "Lesson 9".
    return Lesson >= 0 && Lesson < TutorialLessons ? Number + " of " + std::to_string(TutorialLessons)
                                                   : Number;
}

// The order of the tests is the precedence: a finish hides any search note, and either one
// replaces the counters. No text ends in a line break.
std::string StatusText(const TStatusFacts& Facts) {
    if (Facts.Finish)
        return FinishText(*Facts.Finish) + "\n" +
               (Facts.TutorialComplete ? std::string("Tutorial complete!") : LessonTitle(Facts.Lesson));
    // wnNone matches neither test and falls through to the counters.
    if (Facts.Way == wnNoWay)
        return LessonTitle(Facts.Lesson) + "\nNo way to finish from here: undo or reset";
    if (Facts.Way == wnNotFound)
        return LessonTitle(Facts.Lesson) + "\nNo way found in time";
    std::string Text = LessonTitle(Facts.Lesson) + "\nMoney: " + std::to_string(Facts.MoneyCollected) +
                       " of " + std::to_string(Facts.MoneyTotal) +
                       "\nMonsters left: " + std::to_string(Facts.MonstersLeft);
    // A count that has reached 0 is still shown; only an absent one drops the line.
    if (Facts.BabiesToCage)
        Text += "\nBabies to cage: " + std::to_string(*Facts.BabiesToCage);
    // Exactly one of the two move lines appears, and "Moves left: 0" still counts as present.
    if (Facts.MovesLeft)
        Text += "\nMoves left: " + std::to_string(*Facts.MovesLeft);
    else
        Text += "\nMoves: " + std::to_string(Facts.MovesPlayed);
    return Text;
}

} // namespace kelvarn
