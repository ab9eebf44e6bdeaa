// Command lines as the run statement and the menu's launchers read them: the program and its arguments.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// Blanks (space, TAB) separate the words of a command line; double quotes group blanks into a word and are
// removed ("a b"c is the one word a bc, "" an empty word). An unclosed quote runs to the end of the line. No
// other character is special.
std::vector<std::string> SplitCommandLine(std::string_view CommandLine);

// The program and its arguments, the same for a started program and a launcher's Exec=. A command line that
// names an executable file as a whole ('\' read as '/', blanks at either end left out) is that program alone,
// blanks and all: "$dstdir/setup" in a folder with a blank. Any other is split by SplitCommandLine, and in
// its first word, the program name, every '\' becomes '/'; the arguments stay as written. A '\' the user
// typed into a folder (TypedBackslash) is a '\' in every word. IsExecutable tells whether a path (relative
// ones against the current folder) names an executable file. Empty for a blank line.
std::vector<std::string> CommandWords(std::string_view CommandLine,
                                      const std::function<bool(const std::string&)>& IsExecutable);

} // namespace install
