// The headless lesson runner: loads a lesson board, plays key presses through the rules, prints the result.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace kelvarn {

// Runs `kelvarn-replay BOARD_FILE [KEYS]` with Args the arguments after the program name. The result goes to
// Out, errors to Err; the value is the exit code: 0 done, 1 a bad number in the board file, 2 the board file
// cannot be opened or the arguments are wrong.
int RunReplay(std::span<const std::string> Args, std::ostream& Out, std::ostream& Err);

} // namespace kelvarn
