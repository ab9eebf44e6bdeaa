// The install pass read ahead before it runs: its checks, what it will copy, and the free-space check made
// with that.
#pragma once

#include "script/install_commands.h"
#include "script/lexer.h"
#include "script/var_tab.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// The error of an install stopped by the user or by a signal; everything it did has been undone, except what
// the programs it ran did (ProgramsRan).
class EInstallStopped : public std::runtime_error {
public:
    explicit EInstallStopped(bool ProgramsRan = false)
        : std::runtime_error(ProgramsRan ? "The installation was stopped; what it installed was removed, but "
                                           "what the programs it ran did stays."
                                         : "The installation was stopped; nothing was changed.") {}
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

// What the read-ahead found: the copies' bytes, the items the icon statements add and the run statements.
struct TReadAhead {
    TCopyEstimate Copies;
    std::size_t Items = 0;
    std::size_t Runs = 0;
};

// Reads the install pass ahead, statement by statement as the pass will read them, with copies of its
// variables and state, and carries out no command. Adds up what the copies write (each file's size, the
// expanded length an SZDD file's header gives) and raises, before anything is done, the error a statement
// would give where it can be known now: a text the 255-character limit would cut, a number too large, a copy
// whose source is missing or cannot be read, an item the program group cannot carry. Sources are checked
// only up to the first run statement: its program may make files that later copies take, and those are
// looked for when their statement runs.
TReadAhead ReadAhead(const TPassStart& Start);

// The current folder as path text (a '\\' in its names a typed one), for the statements' relative paths.
std::string CurrentFolderText();

// Path made whole against Current: a relative path of a statement means the current folder at the time the
// statement runs. A whole path, or an empty one, stays as written.
std::string WholeScriptPath(const std::string& Path, const std::string& Current);

// A size as a person reads it: "512 bytes", "12.5 kB", "3.1 MB", "1.2 GB".
std::string FormatSize(std::uint64_t Bytes);

// Where an install pass stands: the file being copied (valid during the call) and the bytes and files done of
// the whole pass's.
struct TInstallProgress {
    std::string_view File; // the destination, a whole path
    std::uint64_t BytesDone = 0, BytesTotal = 0;
    std::size_t FilesDone = 0, FilesTotal = 0;
    // The share done, from 0 to Steps.
    std::uint64_t Share(std::uint64_t Steps) const;
};
// "3 of 25 files, 12.3 MB of 40.0 MB".
std::string ProgressCounts(const TInstallProgress& Progress);
// The one line of a terminal Columns wide: "42% 3 of 25 files, 12.3 MB of 40.0 MB: <file>", the file's name
// shortened in the middle (with "...") to fit, and only as much of the rest as fits.
std::string TerminalProgressLine(const TInstallProgress& Progress, std::size_t Columns);

// Raises "The folder "%s" is on a file system that does not allow running programs" when InstallDir (or the
// nearest folder of it that exists) lies on a file system mounted noexec.
void CheckProgramsCanRun(const std::string& InstallDir);

// Raises "Not enough free space in "%s": %s needed, %s free" when a file system that copies go to has less
// room than they need (a file they replace frees its space only once it is gone, so it does not count).
// Extra bytes are written into InstallDir besides the copies.
void CheckFreeSpace(const TCopyEstimate& Estimate, const std::string& InstallDir, std::uint64_t Extra);

} // namespace install
