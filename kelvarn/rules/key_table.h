// The key table: which keys move the player, and by which step.
#pragma once

#include <cstdint>
#include <optional>

namespace kelvarn {

// A step of the player: DX to the right, DY downward; (0, 0) waits a turn.
struct TStep {
    std::int16_t DX = 0;
    std::int16_t DY = 0;

    friend bool operator==(const TStep&, const TStep&) = default;
};

// The step of a character key; none for a character that makes no move.
std::optional<TStep> CharacterKeyStep(char Key);
// The step of virtual key codes 37..40 (left, up, right, down); none for any other code.
std::optional<TStep> ArrowKeyStep(int VirtualKey);

} // namespace kelvarn
