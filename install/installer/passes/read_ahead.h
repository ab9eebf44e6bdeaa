// What an install pass will copy, found before it runs, and the free-space check made with it.
#pragma once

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

// The variables and state the install pass starts from.
struct TEstimateStart {
    std::string SrcDir; // ending in '/'
    std::string Home;
    std::string InstallDir; // also dstdir
    std::string Group;
};

// Reads the script at ScriptPath once more with a lexer of its own, through its defaults and install sections
// as the two passes do, and adds up what its copy statements would write: each file's size, or for an SZDD
// file the expanded length its header gives. No command is carried out. A script error ends the count there.
TCopyEstimate EstimateCopies(const std::string& ScriptPath, const TEstimateStart& Start);

// A size as a person reads it: "512 bytes", "12.5 kB", "3.1 MB", "1.2 GB".
std::string FormatSize(std::uint64_t Bytes);

// Raises "Not enough free space in "%s": %s needed, %s free" when a file system that copies go to has less
// room than they need (a file they replace frees its space only once it is gone, so it does not count).
// Extra bytes are written into InstallDir besides the copies.
void CheckFreeSpace(const TCopyEstimate& Estimate, const std::string& InstallDir, std::uint64_t Extra);

} // namespace install
