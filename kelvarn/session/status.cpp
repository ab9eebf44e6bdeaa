// The status line's text.
#include "session/status.h"

namespace kelvarn {

std::string StatusText(const TStatusFacts& Facts) {
    if (Facts.TutorialComplete)
        return "Tutorial complete!";
    std::string Text = "Money: " + std::to_string(Facts.MoneyCollected) + " of " +
                       std::to_string(Facts.MoneyTotal) +
                       "\nMonsters left: " + std::to_string(Facts.MonstersLeft);
    if (Facts.BabiesToCage)
        Text += "\nBabies to cage: " + std::to_string(*Facts.BabiesToCage);
    if (Facts.MovesLeft)
        Text += "\nMoves left: " + std::to_string(*Facts.MovesLeft);
    return Text;
}

} // namespace kelvarn
