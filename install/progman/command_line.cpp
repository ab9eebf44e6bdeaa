// Splitting a program item's command line into the program and its arguments.
#include "progman/command_line.h"

#include <algorithm>

namespace install::progman {

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view Line) {
    std::vector<std::string> Args;
    std::size_t I = 0;
    while (I < Line.size()) {
        if (IsBlank(Line[I])) {
            ++I;
            continue;
        }
        // One argument: runs of plain characters and quoted stretches, up to the next blank outside quotes.
        std::string Arg;
        bool Quoted = false;
        for (; I < Line.size() && (Quoted || !IsBlank(Line[I])); ++I) {
            if (Line[I] == '"')
                Quoted = !Quoted;
            else
                Arg += Line[I];
        }
        Args.push_back(std::move(Arg));
    }
    if (!Args.empty())
        std::replace(Args.front().begin(), Args.front().end(), '\\', '/');
    return Args;
}

} // namespace install::progman
