// Copies with expansion, the copy command and folder paths.
#include "installer/copy/copy.h"

#include "files/file_status.h"
#include "installer/copy/folder_search.h"
#include "installer/copy/lz_file.h"
#include "text/letter_case.h"
#include "text/path_text.h"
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

// The ordinary-file test: a regular file (or a link to one) whose name does not mark it hidden.
bool IsOrdinaryFile(const std::string& Path) {
    struct stat Info {};
    return !IsHiddenName(Path) && ::stat(FileSystemPath(Path).c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

// True when both paths lead to one file, however they are spelt ("dir" and "dir/", links).
bool IsSameFile(const std::string& A, const std::string& B) {
    struct stat InfoA {};
    struct stat InfoB {};
    return ::stat(FileSystemPath(A).c_str(), &InfoA) == 0 && ::stat(FileSystemPath(B).c_str(), &InfoB) == 0 &&
           InfoA.st_dev == InfoB.st_dev && InfoA.st_ino == InfoB.st_ino;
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

} // namespace

void ExpandCopy(const std::string& DstPath, const std::string& SrcPath, const TCopyProgressHook& Progress,
                TCopyStaging* Staging) {
    const std::unique_ptr<TLzFile> Source = LZOpenFile(FileSystemPath(SrcPath));
    if (!Source) {
        throw CopyError("Error opening source file", SrcPath, errno);
    }
    TAtomicFile Dest;
    if (!Dest.Create(FileSystemPath(DstPath))) {
        throw CopyError("Error opening destination file", DstPath, errno);
    }

    if (Staging != nullptr) {
        Staging->Begin(Dest);
    }
    TCopyProgress Step{SrcPath, DstPath, 0, Source->Length()};
    if (Progress) {
        Progress(Step);
    }
    const std::int64_t Result = LZCopy(*Source, Dest.Fd(), [&](std::uint64_t Done) {
        Step.BytesDone = Done;
        if (Staging != nullptr) {
            Staging->Written(Done);
        }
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
    // As cp does: the source's read, write and execute bits less the umask.
    const mode_t Permissions = Source->Permissions() & ~CurrentUmask();
    const bool Kept =
        Staging != nullptr ? Staging->Take(Dest, Permissions, DstPath) : Dest.Commit(Permissions);
    if (!Kept) {
        throw CopyError("Error writing destination file", DstPath, errno);
    }
}

void CopyOne(const std::string& DstDir, const std::string& SrcDir, const std::string& Name,
             const TCopyOptions& Options) {
    if (DstDir == SrcDir) {
        return;
    }
    const std::string DstPath = JoinPath(DstDir, Name);
    const std::string SrcPath = JoinPath(SrcDir, Name);
    // The same-file test keeps a source spelt differently from its folder ("app" for "app/") from being
    // "copied" onto itself and then deleted by the clean-up.
    if (!IsOrdinaryFile(SrcPath) || IsSameFile(SrcPath, DstPath)) {
        return;
    }
    // Paths hold 255 characters: a longer one would name another file.
    RequireUncut(SrcPath);
    RequireUncut(DstPath);
    ExpandCopy(DstPath, SrcPath, Options.Progress, Options.Staging);
    if (Options.Cleanup && !IsScriptName(Name)) {
        if (Options.Staging != nullptr) {
            Options.Staging->RemoveSourceLater(FileSystemPath(SrcPath));
        } else {
            ::unlink(FileSystemPath(SrcPath).c_str()); // a failed delete is not reported
        }
    }
}

void CopyFiles(const std::string& SrcDir, const std::string& Pattern, const std::string& DstDir,
               const TCopyOptions& Options) {
    const TSearchPath Search = SplitSearchPath(SrcDir + Pattern);
    const std::optional<std::vector<std::string>> Entries = FindEntries(Search.Folder, Search.NamePattern);
    if (!Entries) {
        throw CopyError("Error reading source file", SrcDir + Pattern, errno);
    }
    for (const std::string& Entry : *Entries) {
        CopyOne(DstDir, Search.Folder, Entry, Options);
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
