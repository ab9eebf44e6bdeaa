// The key table: which keys move the player, and by which step (DX to the right, DY downward).
#include "key_table.h"

namespace kelvarn {

std::optional<TStep> CharacterKeyStep(char Key) {
    switch (Key) {
    case ' ': // wait: the player stays, the rest of the turn still runs
        return TStep{0, 0};
    case 'h':
    case 'H':
    case '4':
        return TStep{-1, 0};
    case 'j':
    case 'J':
    case '2':
        return TStep{0, 1};
    case 'k':
    case 'K':
    case '8':
        return TStep{0, -1};
    case 'l':
    case 'L':
    case '6':
        return TStep{1, 0};
    default:
        return std::nullopt;
    }
}

char StepKey(TStep Step) {
    for (char Key : {'h', 'j', 'k', 'l', ' '})
        if (CharacterKeyStep(Key) == Step)
            return Key;
    return '?';
}

std::optional<TStep> ArrowKeyStep(int VirtualKey) {
    switch (VirtualKey) {
    case 37: // left
        return TStep{-1, 0};
    case 38: // up
        return TStep{0, -1};
    case 39: // right
        return TStep{1, 0};
    case 40: // down
        return TStep{0, 1};
    default:
        return std::nullopt;
    }
}

} // namespace kelvarn
