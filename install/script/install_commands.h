// What the install script's statements ask of the installer: its state, the file system, programs, the group.
#pragma once

#include <cstdint>
#include <string>

namespace install {

// The installer state that the statements read or change. The installer owns the one instance; its install
// pass sets InstallDir and MakeIcons and reads IconCount afterwards. Until then they keep the values
// below, so a copy carried out by the start-up pass gets an empty folder and its icon statements add nothing.
struct TInstallState {
    std::string InstallDir;     // destination folder: the default folder of copy, the current folder of run
    bool MakeIcons = false;     // icon statements add program items only when this is set
    std::int16_t IconCount = 0; // icon statements that added an item; wraps as a 16-bit counter
};

// The commands of an install script, carried out by the installer. ReadConfig calls one member for each
// command statement it carries out, with the statement's operands: variables already substituted, pieces
// joined, each cut to 255 characters, and empty when the statement did not give them. Paths are passed as
// the script wrote them ('\' and '/' both separate folders). Errors that a member throws leave ReadConfig at
// once and reach its caller.
class TInstallCommands {
public:
    virtual ~TInstallCommands() = default;

    // copy pattern [folder]: copies the plain files of the source folder that match Pattern into Folder, each
    // under its own name (CopyOne for every entry that the search with attribute 63 finds, in search order).
    // Pattern is relative to the source folder. Its folder part, up to its last '/' or '\', names a subfolder
    // of the source folder and is taken as written; the search looks in that subfolder and the entries it
    // finds are copied from there. Only the last part holds wildcards, matched without regard to case. Folder
    // is the statement's second operand, or InstallDir when it has none (then empty in the start-up pass).
    virtual void CopyFiles(const std::string& Pattern, const std::string& Folder) = 0;

    // mkdir path: creates the folder Path with its missing parents (MakeDirPath). Failures are silent.
    virtual void MakeFolder(const std::string& Path) = 0;

    // icon name command: adds the item with command line CommandLine and name Name to the program items of
    // the group to create. ReadConfig calls it only when MakeIcons is set and the statement names a command,
    // and counts it in IconCount.
    virtual void AddProgramItem(const std::string& CommandLine, const std::string& Name) = 0;

    // del path: deletes the file Path. Failure is ignored.
    virtual void DeleteFile(const std::string& Path) = 0;

    // run program [arguments]: makes Folder (InstallDir) the current folder, ignoring a failure, then starts
    // CommandLine, "program arguments" (the two operands joined by a blank, cut to 255 characters), and waits
    // until it has ended (RunAndWait with the normal show mode). A program that cannot be started is ignored.
    virtual void RunProgram(const std::string& Folder, const std::string& CommandLine) = 0;
};

} // namespace install
