// Splitting a program item's command line into the program and its arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace install::progman {

// Splits a command line the way the installer starts programs: blanks (space, TAB) separate arguments, double
// quotes group blanks into an argument and are removed ("" is an empty argument); a quote left open runs to
// the end. No other character is special. Every '\' of the program name (the first argument) becomes '/'; the
// arguments stay as written. An empty or blank line gives no arguments.
std::vector<std::string> SplitCommandLine(std::string_view Line);

} // namespace install::progman
