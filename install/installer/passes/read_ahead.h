// The install pass read ahead before it runs: its checks, what it will copy, and the free-space check made
// with that.
#pragma once

#include "script/install_commands.h"
#include "script/lexer.h"
#include "script/var_tab.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace install {

// The error of an install stopped by the user or by a signal; everything it did has been undone.
class EInstallStopped : public std::runtime_error {
public:
    EInstallStopped()
        : std::runtime_error("The installation was stopped; everything installed so far was removed") {}
};

// The bytes the copies of an install pass write, by destination folder, in the order of the statements.
struct TCopyEstimate {
    struct TFolder {
        std::string Path; // as the script gives it
        std::uint64_t Bytes = 0;
    };
    std::vector<TFolder> Folders;
    std::uint64_t Bytes = 0;
    std::size_t Files = 0;

    void Add(const std::string& Folder, std::uint64_t FileBytes);
};

// Where an install pass starts: the script's text, where the start-up pass stopped in it, and the variables
// and state the pass begins with.
struct TPassStart {
    const std::string& ScriptText;
    const TLexerMark& Mark;
    const TVarTab& Variables;
    const TInstallState& State;
    const std::string& SrcDir; // ending in '/'
};

// What the read-ahead found: the copies' bytes, and the items the icon statements add.
struct TReadAhead {
    TCopyEstimate Copies;
    std::size_t Items = 0;
};

// Reads the install pass ahead, statement by statement as the pass will read them, with copies of its
// variables and state, and carries out no command. Adds up what the copies write (each file's size, the
// expanded length an SZDD file's header gives) and raises, before anything is done, the error a statement
// would give where it can be known now: a text the 255-character limit would cut, a number too large, a copy
// whose source is missing or cannot be read, an item the program group cannot carry. Sources are checked
// only up to the first run statement: its program may make files that later copies take, and those are
// looked for when their statement runs.
TReadAhead ReadAhead(const TPassStart& Start);

// Path made whole against Current: a relative path of a statement means the current folder at the time the
// statement runs. A whole path, or an empty one, stays as written.
std::string WholeScriptPath(const std::string& Path, const std::string& Current);

// A size as a person reads it: "512 bytes", "12.5 kB", "3.1 MB", "1.2 GB".
std::string FormatSize(std::uint64_t Bytes);

// Raises "Not enough free space in "%s": %s needed, %s free" when a file system that copies go to has less
// room than they need (a file they replace frees its space only once it is gone, so it does not count).
// Extra bytes are written into InstallDir besides the copies.
void CheckFreeSpace(const TCopyEstimate& Estimate, const std::string& InstallDir, std::uint64_t Extra);

} // namespace install
