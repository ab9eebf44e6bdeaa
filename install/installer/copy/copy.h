// The installer's copies: copies with expansion, the copy command and its plan, folder paths.
#pragma once

#include "files/atomic_file.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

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

// Where the copies go: files made under temporary names beside their destinations, and put in place either
// at once (DirectCopies) or by the install's journal once the whole install is ready.
class TCopyStaging {
public:
    virtual ~TCopyStaging() = default;
    // Creates File, the temporary file of the copy to DstPath (a whole file-system path) that Take will give
    // the permission bits Permissions. False, with the reason in errno, when it cannot be made; Written and
    // Take follow otherwise.
    virtual bool Create(TAtomicFile& File, const std::string& DstPath, mode_t Permissions) = 0;
    // File holds Bytes bytes of the copy so far.
    virtual void Written(TAtomicFile& File, std::uint64_t Bytes) = 0;
    // The copy File is writing will hold exactly the bytes of Source, the open plain file SrcPath, which
    // stays open until Take: a digest may read them there instead of reading the copy back (on a file
    // system that clones, the copy's data is not in memory).
    virtual void SameBytesAs(TAtomicFile& /*File*/, int /*Source*/, const std::string& /*SrcPath*/) {}
    // Takes the complete copy File, gives it the permission bits Permissions and puts it in place, now or
    // later. Shown is the destination as the caller gave it. False, with the reason in errno, when that
    // fails; File is then discarded.
    virtual bool Take(TAtomicFile& File, mode_t Permissions, const std::string& Shown) = 0;
    // Deletes the source file Path (a whole file-system path) once the copies are in place.
    virtual void RemoveSourceLater(const std::string& Path) = 0;
};

// The staging that puts every copy in place, on disk, as soon as it is complete, and deletes sources at once.
TCopyStaging& DirectCopies();

struct TCopyOptions {
    bool Cleanup = false;       // delete each source file once it is copied, except any file named "manifest"
    TCopyProgressHook Progress; // optional
    TCopyStaging* Staging = &DirectCopies();
};

// Copies SrcPath to DstPath, expanding an SZDD-compressed source, and gives the copy the source's read, write
// and execute bits less the process's umask (setuid, setgid and sticky bits are dropped). The copy is written
// beside DstPath and put in place only when complete (by Staging), so on any failure DstPath is as it was.
// Raises ECopyError with "Error opening source file "%s"", "Error opening destination file "%s"", "Error
// reading source file "%s"" (also for corrupt or cut-short compressed data) or "Error writing destination
// file
// "%s"" (also for a source whose size changed while it was copied), with the path as given in place of %s,
// followed by ": " and the system's reason when it gave one.
void ExpandCopy(const std::string& DstPath, const std::string& SrcPath,
                const TCopyProgressHook& Progress = {}, TCopyStaging& Staging = DirectCopies());

// Copies the open file Source (its descriptor is taken) to DstPath as it is, never expanded, with mode Mode:
// the installer's copies of its own program and script. SrcPath names the source in errors.
void CopyOpenFile(int Source, const std::string& SrcPath, const std::string& DstPath, mode_t Mode,
                  TCopyStaging& Staging);

// One file a copy statement copies.
struct TCopyEntry {
    std::string SrcPath; // as the statement gives it: the source folder and the entry's name
    std::string DstPath;
    std::string Name;
};

// Whether the file Name of SrcDir is copied into DstDir: not when DstDir equals SrcDir as written, when the
// source is not an ordinary file (missing, a folder, a hidden file whose name starts with '.', a device) or
// when the destination is the source file itself. A source or destination path longer than 255 characters
// raises ETextTooLong; a destination holding a control character, which the install's records cannot carry,
// raises "The destination "%s" cannot be used: it holds a control character".
std::optional<TCopyEntry> PlanCopyOne(const std::string& DstDir, const std::string& SrcDir,
                                      const std::string& Name);

// What copy pattern [folder] copies, in name order: PlanCopyOne(DstDir, folder, entry) for every entry of
// SrcDir + Pattern. Only the part after the last separator of Pattern takes wildcards; a folder part
// ("data/*.txt", "data\*.txt") names a subfolder of SrcDir, written as it is, and the entries are copied
// from there into DstDir under their own names. A missing folder copies nothing; a folder that exists but
// cannot be read raises "Error reading source file "%s"" with SrcDir + Pattern in place of %s. A name part
// without a wildcard that finds no ordinary, visible file raises "Source file "%s" not found" (SrcDir +
// Pattern): an incomplete distribution must not install. Nothing is looked for when DstDir is the folder
// searched, as written.
std::vector<TCopyEntry> PlanCopy(const std::string& SrcDir, const std::string& Pattern,
                                 const std::string& DstDir);

// Copies the file Name of SrcDir into DstDir when PlanCopyOne says so. With Options.Cleanup the source is
// deleted after a successful copy unless Name is "manifest" in any case. Copy errors propagate as ECopyError.
void CopyOne(const std::string& DstDir, const std::string& SrcDir, const std::string& Name,
             const TCopyOptions& Options = {});

// copy pattern [folder]: copies every entry of PlanCopy as CopyOne does. The caller passes InstallDir as
// DstDir when the statement names no folder.
void CopyFiles(const std::string& SrcDir, const std::string& Pattern, const std::string& DstDir,
               const TCopyOptions& Options = {});

// Makes the folder Path with its missing parents, parents first; failures are silent. A path that is only a
// drive such as "C:" is not created. The second form hands each folder to MakeFolder instead of the file
// system.
void MakeDirPath(const std::string& Path);
void MakeDirPath(const std::string& Path, const std::function<void(const std::string&)>& MakeFolder);

} // namespace install
