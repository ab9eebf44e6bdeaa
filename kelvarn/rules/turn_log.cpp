// The recording view: keeps the sound requests and explosions, counts everything else.
#include "turn_log.h"

namespace kelvarn {

void TTurnLog::Clear() {
    *this = TTurnLog{};
}

void TTurnLog::DrawCell(int, int, TCellKind) {
    ++CellsDrawn;
}

void TTurnLog::ShowExplosion(int X, int Y) {
    Explosions.push_back({X, Y});
}

void TTurnLog::SetSound(const std::string& Name, bool Replace) {
    Sounds.push_back({Name, Replace});
}

} // namespace kelvarn
