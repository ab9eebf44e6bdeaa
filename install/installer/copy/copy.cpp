// Copies with expansion, the copy command and folder paths.
#include "installer/copy/copy.h"

#include "files/file_status.h"
#include "installer/copy/folder_search.h"
#include "installer/copy/lz_file.h"
#include "text/letter_case.h"
#include "text/path_text.h"
#include "text/text_length.h"
#include "text/text_limit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace install {

namespace {

// The fixed message, the path, and the system's reason when it gave one.
ECopyError CopyError(std::string_view What, std::string_view Path, int Reason = 0) {
    std::string Message(What);
    Message += " \"";
    Message += Path;
    Message += '"';
    if (Reason != 0) {
        Message += ": ";
        Message += std::strerror(Reason);
    }
    return ECopyError(Message);
}

bool IsHiddenName(std::string_view Path) {
    const std::size_t Slash = LastSeparator(Path);
    const std::string_view Name = Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
    return !Name.empty() && Name.front() == '.';
}

// The ordinary-file test: a regular file (or a link to one) whose name does not mark it hidden; Info is what
// the system says of it.
bool IsOrdinaryFile(const std::string& Path, struct stat& Info) {
    return !IsHiddenName(Path) && ::stat(FileSystemPath(Path).c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

bool IsOrdinaryFile(const std::string& Path) {
    struct stat Info {};
    return IsOrdinaryFile(Path, Info);
}

// True when Path leads to the file of Info, however it is spelt ("dir" and "dir/", links).
bool IsSameFile(const struct stat& Info, const std::string& Path) {
    struct stat Other {};
    return ::stat(FileSystemPath(Path).c_str(), &Other) == 0 && Info.st_dev == Other.st_dev &&
           Info.st_ino == Other.st_ino;
}

bool IsScriptName(std::string_view Name) {
    return SameLetters(Name, "manifest");
}

// The path without one trailing separator.
std::string_view WithoutTrailingSeparator(std::string_view Path) {
    if (!Path.empty() && IsPathSeparator(Path.back())) {
        Path.remove_suffix(1);
    }
    return Path;
}

// The parent MakeDirPath makes first: the path cut at its last separator, or the path itself without one.
std::string ParentFolder(const std::string& Path) {
    const std::string_view P = WithoutTrailingSeparator(Path);
    const std::size_t Slash = LastSeparator(P);
    return std::string(Slash == std::string_view::npos ? P : P.substr(0, Slash));
}

void MakeFolderOnDisk(const std::string& Path) {
    ::mkdir(FileSystemPath(Path).c_str(), 0777); // a folder that exists or cannot be made passes silently
}

// The copy of an open source into the file Staging makes for DstPath.
void CopyFrom(TLzFile& Source, const std::string& SrcPath, const std::string& DstPath, mode_t Permissions,
              const TCopyProgressHook& Progress, TCopyStaging& Staging) {
    TAtomicFile Dest;
    if (!Staging.Create(Dest, FileSystemPath(DstPath), Permissions)) {
        throw CopyError("Error opening destination file", DstPath, errno);
    }
    if (!Source.Compressed()) {
        Staging.SameBytesAs(Dest, Source.Descriptor(), SrcPath);
    }
    TCopyProgress Step{SrcPath, DstPath, 0, Source.Length()};
    if (Progress) {
        Progress(Step);
    }
    const std::int64_t Result = LZCopy(Source, Dest.Fd(), [&](std::uint64_t Done) {
        Step.BytesDone = Done;
        Staging.Written(Dest, Done);
        if (Progress) {
            Progress(Step);
        }
    });
    if (Result == LzErrorRead) {
        throw CopyError("Error reading source file", SrcPath, errno);
    }
    if (Result < 0) {
        throw CopyError("Error writing destination file", DstPath, errno);
    }
    if (!Staging.Take(Dest, Permissions, DstPath)) {
        throw CopyError("Error writing destination file", DstPath, errno);
    }
}

// Copies put in place one by one, each durably as soon as it is complete.
class TDirectCopies final : public TCopyStaging {
public:
    bool Create(TAtomicFile& File, const std::string& DstPath, mode_t /*Permissions*/) override {
        return File.Create(DstPath);
    }
    void Written(TAtomicFile& /*File*/, std::uint64_t /*Bytes*/) override {}
    bool Take(TAtomicFile& File, mode_t Permissions, const std::string& /*Shown*/) override {
        return File.Commit(Permissions);
    }
    void RemoveSourceLater(const std::string& Path) override {
        ::unlink(Path.c_str()); // a failed delete is not reported
    }
};

bool HasWildcard(std::string_view NamePattern) {
    return NamePattern.find_first_of("*?") != std::string_view::npos;
}

} // namespace

TCopyStaging& DirectCopies() {
    static TDirectCopies Direct;
    return Direct;
}

namespace {

// ExpandCopy with the umask read before.
void ExpandCopyMasked(const std::string& DstPath, const std::string& SrcPath,
                      const TCopyProgressHook& Progress, TCopyStaging& Staging, mode_t Umask) {
    const std::unique_ptr<TLzFile> Source = LZOpenFile(FileSystemPath(SrcPath));
    if (!Source) {
        throw CopyError("Error opening source file", SrcPath, errno);
    }
    // As cp does: the source's read, write and execute bits less the umask.
    CopyFrom(*Source, SrcPath, DstPath, Source->Permissions() & ~Umask, Progress, Staging);
}

} // namespace

void ExpandCopy(const std::string& DstPath, const std::string& SrcPath, const TCopyProgressHook& Progress,
                TCopyStaging& Staging) {
    ExpandCopyMasked(DstPath, SrcPath, Progress, Staging, CurrentUmask());
}

void CopyOpenFile(int Source, const std::string& SrcPath, const std::string& DstPath, mode_t Mode,
                  TCopyStaging& Staging) {
    const std::unique_ptr<TLzFile> File = LZOpenPlain(Source);
    if (!File) {
        throw CopyError("Error opening source file", SrcPath, errno);
    }
    CopyFrom(*File, SrcPath, DstPath, Mode, {}, Staging);
}

std::optional<TCopyEntry> PlanCopyOne(const std::string& DstDir, const std::string& SrcDir,
                                      const std::string& Name) {
    if (DstDir == SrcDir) {
        return std::nullopt;
    }
    TCopyEntry Entry{JoinPath(SrcDir, Name), JoinPath(DstDir, Name), Name};
    // The same-file test keeps a source spelt differently from its folder ("app" for "app/") from being
    // "copied" onto itself and then deleted by the clean-up.
    struct stat Source {};
    if (!IsOrdinaryFile(Entry.SrcPath, Source) || IsSameFile(Source, Entry.DstPath)) {
        return std::nullopt;
    }
    // Paths hold 255 characters: a longer one would name another file.
    RequireUncut(Entry.SrcPath);
    RequireUncut(Entry.DstPath);
    // The install's records cannot carry a name with a control character, so such a file is not installed.
    if (HoldsControlCharacter(Entry.DstPath)) {
        throw ECopyError("The destination \"" + Entry.DstPath +
                         "\" cannot be used: it holds a control character");
    }
    return Entry;
}

std::vector<TCopyEntry> PlanCopy(const std::string& SrcDir, const std::string& Pattern,
                                 const std::string& DstDir) {
    std::vector<TCopyEntry> Plan;
    const TSearchPath Search = SplitSearchPath(SrcDir + Pattern);
    if (DstDir == Search.Folder) {
        return Plan; // nothing is copied onto itself, and nothing looked for
    }
    const std::optional<std::vector<std::string>> Entries = FindEntries(Search.Folder, Search.NamePattern);
    if (!Entries) {
        throw CopyError("Error reading source file", SrcDir + Pattern, errno);
    }
    bool Found = false;
    for (const std::string& Name : *Entries) {
        Found = Found || IsOrdinaryFile(JoinPath(Search.Folder, Name));
        if (auto Entry = PlanCopyOne(DstDir, Search.Folder, Name)) {
            Plan.push_back(std::move(*Entry));
        }
    }
    if (!Found && !Search.NamePattern.empty() && !HasWildcard(Search.NamePattern)) {
        throw ECopyError("Source file \"" + SrcDir + Pattern + "\" not found");
    }
    return Plan;
}

namespace {

void CopyEntry(const TCopyEntry& Entry, const TCopyOptions& Options, mode_t Umask) {
    ExpandCopyMasked(Entry.DstPath, Entry.SrcPath, Options.Progress, *Options.Staging, Umask);
    if (Options.Cleanup && !IsScriptName(Entry.Name)) {
        Options.Staging->RemoveSourceLater(FileSystemPath(Entry.SrcPath));
    }
}

} // namespace

void CopyOne(const std::string& DstDir, const std::string& SrcDir, const std::string& Name,
             const TCopyOptions& Options) {
    if (const auto Entry = PlanCopyOne(DstDir, SrcDir, Name)) {
        CopyEntry(*Entry, Options, CurrentUmask());
    }
}

void CopyFiles(const std::string& SrcDir, const std::string& Pattern, const std::string& DstDir,
               const TCopyOptions& Options) {
    const mode_t Umask = CurrentUmask(); // read once: nothing changes it while the statement copies
    for (const TCopyEntry& Entry : PlanCopy(SrcDir, Pattern, DstDir)) {
        CopyEntry(Entry, Options, Umask);
    }
}

void MakeDirPath(const std::string& Path) {
    MakeDirPath(Path, MakeFolderOnDisk);
}

void MakeDirPath(const std::string& Path, const std::function<void(const std::string&)>& MakeFolder) {
    // The chain of parents, Path first, up to the first path that is its own parent; made from the top down.
    std::vector<std::string> Chain{Path};
    for (std::string Parent = ParentFolder(Path); Parent != Chain.back();
         Parent = ParentFolder(Chain.back())) {
        Chain.push_back(Parent);
    }
    for (auto Folder = Chain.rbegin(); Folder != Chain.rend(); ++Folder) {
        const std::string_view P = WithoutTrailingSeparator(*Folder);
        if (P.empty() || P.back() != ':') {
            MakeFolder(*Folder);
        }
    }
}

} // namespace install
