// The game's numbers are 16-bit: counters, coordinates and numbers read from files wrap as 16-bit values do.
#pragma once

#include <cstdint>

namespace kelvarn {

// The low 16 bits of Value, as a signed 16-bit number.
constexpr std::int16_t Low16(std::int32_t Value) {
    return static_cast<std::int16_t>(Value);
}

} // namespace kelvarn
