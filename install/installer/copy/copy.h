// The installer's file operations: copies with expansion, the copy command, folder paths, awaited programs.
#pragma once

#include "files/atomic_file.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace install {

// The error a failed copy raises; its message is the one the user sees.
class ECopyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a copy stands: the file being copied and the bytes written of the bytes it will have.
struct TCopyProgress {
    std::string_view SrcPath;
    std::string_view DstPath;
    std::uint64_t BytesDone = 0;
    std::uint64_t BytesTotal = 0;
};
// Called once before a file's first byte is written (BytesDone 0) and after every block; the paths are valid
// during the call. An exception thrown by the hook stops the copy as a failed copy would, and propagates.
using TCopyProgressHook = std::function<void(const TCopyProgress&)>;

// Where the copies of an install go when they are complete: each stays under its temporary name until the
// install puts all of them in place together, and sources are deleted only once the whole install succeeded.
class TCopyStaging {
public:
    virtual ~TCopyStaging() = default;
    // The copy's temporary file has been made; Written follows with the bytes written so far.
    virtual void Begin(TAtomicFile& File) = 0;
    virtual void Written(std::uint64_t Bytes) = 0;
    // Takes the complete copy File of DstPath (as the caller gave it), gives it the permission bits
    // Permissions and keeps it for later. False when that fails; File is then discarded.
    virtual bool Take(TAtomicFile& File, mode_t Permissions, const std::string& DstPath) = 0;
    // Deletes the source file Path (a file-system path) once the install has succeeded.
    virtual void RemoveSourceLater(const std::string& Path) = 0;
};

struct TCopyOptions {
    bool Cleanup = false;       // delete each source file once it is copied, except any file named "manifest"
    TCopyProgressHook Progress; // optional
    // Optional: without it every copy is put in place, on disk, as soon as it is complete, and the clean-up
    // deletes each source at once.
    TCopyStaging* Staging = nullptr;
};

// Copies SrcPath to DstPath, expanding an SZDD-compressed source, and gives the copy the source's read, write
// and execute bits less the process's umask (setuid, setgid and sticky bits are dropped). The copy is written
// beside DstPath and renamed over it only when complete, so on any failure DstPath is as it was. Raises
// ECopyError with "Error opening source file "%s"", "Error opening destination file
// "%s"", "Error reading source file "%s"" (also for corrupt or cut-short compressed data) or "Error writing
// destination file "%s"" (also for a source whose size changed while it was copied), with the path as given
// in place of %s, followed by ": " and the system's reason when it gave one.
void ExpandCopy(const std::string& DstPath, const std::string& SrcPath,
                const TCopyProgressHook& Progress = {}, TCopyStaging* Staging = nullptr);

// Copies the file Name of SrcDir into DstDir. Nothing happens when DstDir equals SrcDir as written, when the
// source is not an ordinary file (missing, a folder, a hidden file whose name starts with '.', a device) or
// when the destination is the source file itself. With Options.Cleanup the source is deleted after a
// successful copy unless Name is "manifest" in any case. Copy errors propagate as ECopyError; a source or
// destination path longer than 255 characters raises ETextTooLong before anything is done.
void CopyOne(const std::string& DstDir, const std::string& SrcDir, const std::string& Name,
             const TCopyOptions& Options = {});

// copy pattern [folder]: calls CopyOne(DstDir, folder, entry) for every entry of SrcDir + Pattern, in name
// order. Only the part after the last separator of Pattern takes wildcards; a folder part ("data/*.txt",
// "data\*.txt") names a subfolder of SrcDir, written as it is, and the entries are copied from there into
// DstDir under their own names. The caller passes InstallDir as DstDir when the statement names no folder.
// A missing folder copies nothing; a folder that exists but cannot be read raises "Error reading source file
// "%s"" with SrcDir + Pattern in place of %s.
void CopyFiles(const std::string& SrcDir, const std::string& Pattern, const std::string& DstDir,
               const TCopyOptions& Options = {});

// Makes the folder Path with its missing parents, parents first; failures are silent. A path that is only a
// drive such as "C:" is not created. The second form hands each folder to MakeFolder instead of the file
// system.
void MakeDirPath(const std::string& Path);
void MakeDirPath(const std::string& Path, const std::function<void(const std::string&)>& MakeFolder);

} // namespace install
