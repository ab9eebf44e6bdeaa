// The key table: which keys move the player, and by which step (DX to the right, DY downward).
#include "game_rules.h"

namespace kelvarn {

bool KeyToStep(char Key, std::int16_t& DX, std::int16_t& DY) {
    switch (Key) {
    case ' ': // wait: the player stays, the rest of the turn still runs
        DX = 0;
        DY = 0;
        return true;
    case 'h':
    case 'H':
    case '4':
        DX = -1;
        DY = 0;
        return true;
    case 'j':
    case 'J':
    case '2':
        DX = 0;
        DY = 1;
        return true;
    case 'k':
    case 'K':
    case '8':
        DX = 0;
        DY = -1;
        return true;
    case 'l':
    case 'L':
    case '6':
        DX = 1;
        DY = 0;
        return true;
    default:
        return false;
    }
}

bool ArrowKeyToStep(int VirtualKey, std::int16_t& DX, std::int16_t& DY) {
    switch (VirtualKey) {
    case 37: // left
        DX = -1;
        DY = 0;
        return true;
    case 38: // up
        DX = 0;
        DY = -1;
        return true;
    case 39: // right
        DX = 1;
        DY = 0;
        return true;
    case 40: // down
        DX = 0;
        DY = 1;
        return true;
    default:
        return false;
    }
}

void TGameRules::PressCharacterKey(char Key) {
    std::int16_t DX = 0;
    std::int16_t DY = 0;
    if (!Game.Dead && KeyToStep(Key, DX, DY))
        MovePlayer(DX, DY);
    EndMove();
    DrawBoard(false);
}

} // namespace kelvarn
