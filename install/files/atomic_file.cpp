// The atomic writer: a temporary file beside the destination, flushed, then renamed or linked into place.
#include "files/atomic_file.h"

#include "files/temporary_name.h"
#include "files/whole_file.h"
#include "text/path_text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

namespace {

// How often a fresh temporary name is tried when the ones chosen are taken.
constexpr int NameAttempts = 100;

} // namespace

// A file that was neither committed nor released leaves no temporary name behind.
TAtomicFile::~TAtomicFile() {
    Discard();
}

TAtomicFile::TAtomicFile(TAtomicFile&& Other) noexcept
    : File(std::move(Other.File)), OwnFolder(std::move(Other.OwnFolder)),
      BorrowedFolder(std::exchange(Other.BorrowedFolder, -1)), FolderPath(std::move(Other.FolderPath)),
      FinalPath(std::move(Other.FinalPath)), TempName(std::move(Other.TempName)), Found(Other.Found) {
    // A moved-from string may keep its text. Without the clear, the destructor of Other could
    // remove the temporary file that now belongs to this object.
    Other.TempName.clear();
}

TAtomicFile& TAtomicFile::operator=(TAtomicFile&& Other) noexcept {
    if (this != &Other) {
        // Must come before the folder members are replaced, since Discard removes the old
        // temporary name through the old folder's descriptor.
        Discard();
        File = std::move(Other.File);
        OwnFolder = std::move(Other.OwnFolder);
        BorrowedFolder = std::exchange(Other.BorrowedFolder, -1);
        FolderPath = std::move(Other.FolderPath);
        FinalPath = std::move(Other.FinalPath);
        TempName = std::exchange(Other.TempName, std::string());
        Found = Other.Found;
    }
    return *this;
}

bool TAtomicFile::Create(const std::string& Path, const TFolder* Folder, const std::string& Name,
                         mode_t Mode) {
    Discard();
    if (Path.empty() || Path.back() == '/') {
        errno = EISDIR;
        return false;
    }
    // In a folder already open the name is looked up there, without walking the path again.
    const int Dir = Folder != nullptr ? Folder->Fd() : AT_FDCWD;
    const std::string Looked = Folder != nullptr ? std::string(NameOf(Path)) : Path;
    struct stat Info {};
    Found = ::fstatat(Dir, Looked.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0;
    // For a link, Info is filled again from its target, so a link to a folder is refused below
    // like the folder itself.
    if (Found && S_ISLNK(Info.st_mode) && ::fstatat(Dir, Looked.c_str(), &Info, 0) != 0)
        Info.st_mode = S_IFLNK; // a link that leads nowhere
    if (Found && S_ISDIR(Info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    FolderPath = FolderOf(Path);
    if (Folder != nullptr) {
        // A borrowed descriptor belongs to the caller's TFolder, which must stay open until this
        // file is committed, released or discarded.
        BorrowedFolder = Folder->Fd();
    } else {
        OwnFolder.Reset(::open(FolderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!OwnFolder)
            return false;
    }
    for (int Attempt = 0; Attempt < NameAttempts; ++Attempt) {
        const std::string Candidate = Name.empty() ? NewTemporaryName() : Name;
        File = CreateNewFile(FolderFd(), Candidate, Mode);
        if (File) {
            FinalPath = Path;
            TempName = Candidate;
            return true;
        }
        // Only a chosen name that is taken is worth another try. A name given by the caller is
        // tried once, and its EEXIST goes back to the caller.
        if (errno != EEXIST || !Name.empty())
            break;
    }
    // Closing the folder may change errno, so the reason of the failed creation is kept across it.
    const int Reason = errno;
    OwnFolder.Reset();
    BorrowedFolder = -1;
    errno = Reason;
    return false;
}

std::string TAtomicFile::TempPath() const {
    return TempName.empty() ? std::string() : JoinPath(FolderPath, TempName);
}

bool TAtomicFile::Commit(mode_t Permissions, TWriteMode Mode) {
    if (!File)
        return false;
    int Reason = 0;
    // Permissions and content reach the disk before the file gets its final name; otherwise a
    // crash could leave that name on an incomplete file.
    if (::fchmod(File.Get(), Permissions) != 0 || ::fsync(File.Get()) != 0)
        Reason = errno;
    // Close stands first in the condition so that it runs even after an earlier error, whose
    // reason is then kept.
    if (!File.Close() && Reason == 0)
        Reason = errno;
    const std::string Name(NameOf(FinalPath));
    if (Reason == 0) {
        // A rename replaces what has the name in one step. A link fails with EEXIST when the name
        // exists, even if it appeared after Create looked, so CreateNew never overwrites.
        const bool Placed = Mode == TWriteMode::Replace
                                ? ::renameat(FolderFd(), TempName.c_str(), FolderFd(), Name.c_str()) == 0
                                : ::linkat(FolderFd(), TempName.c_str(), FolderFd(), Name.c_str(), 0) == 0;
        if (!Placed)
            Reason = errno;
        else if (Mode == TWriteMode::Replace)
            TempName.clear();
    }
    if (Reason != 0) {
        Discard();
        errno = Reason;
        return false;
    }
    Discard(); // after a link, the temporary name goes
    // Makes the new name itself durable; a folder that cannot be flushed does not undo a completed write.
    ::fsync(FolderFd());
    OwnFolder.Reset();
    BorrowedFolder = -1;
    return true;
}

// Hands the closed temporary file to the caller, who must then move or delete it. It is neither
// flushed nor given its final name, and an empty result means that there is no file to take over.
std::string TAtomicFile::Release() {
    if (!File)
        return {};
    if (!File.Close()) {
        Discard();
        return {};
    }
    // The path is built before TempName is cleared, and clearing it is what stops the destructor
    // from deleting the file.
    std::string Released = TempPath();
    TempName.clear();
    OwnFolder.Reset();
    BorrowedFolder = -1;
    return Released;
}

void TAtomicFile::Discard() {
    // Callers report errno after cleaning up, so the close and the unlink here must not disturb
    // it.
    const int Reason = errno;
    File.Reset();
    if (!TempName.empty() && FolderFd() >= 0)
        ::unlinkat(FolderFd(), TempName.c_str(), 0);
    TempName.clear();
    errno = Reason;
}

TWriteResult WriteFileAtomically(const std::string& Path, std::string_view Text, mode_t Permissions,
                                 TWriteMode Mode, const TFolder* Folder) {
    TAtomicFile File;
    // The steps stop at the first failure and errno still holds its reason when the result is
    // chosen; the destructor removes the temporary file afterwards.
    if (!File.Create(Path, Folder) || !WriteAll(File.Fd(), Text) || !File.Commit(Permissions, Mode))
        return errno == EEXIST && Mode == TWriteMode::CreateNew ? TWriteResult::Exists : TWriteResult::Failed;
    return TWriteResult::Written;
}

} // namespace install
