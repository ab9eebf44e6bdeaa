// The key table: which keys move the player, and by which step.
#pragma once

#include <array>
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
// The five steps a key press can make: left, down, up, right, and the wait.
inline constexpr std::array<TStep, 5> AllSteps{TStep{-1, 0}, TStep{0, 1}, TStep{0, -1}, TStep{1, 0},
                                               TStep{0, 0}};
// The character of the replay alphabet that makes Step ('h', 'j', 'k', 'l', space for the wait), so that
// CharacterKeyStep gives the step back; '?' for a step no key makes.
char StepKey(TStep Step);
// The step of virtual key codes 37..40 (left, up, right, down); none for any other code.
std::optional<TStep> ArrowKeyStep(int VirtualKey);

} // namespace kelvarn
