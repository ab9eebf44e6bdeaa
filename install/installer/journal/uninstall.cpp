// Uninstall from the install log, confined to the install folder and to this product's menu files.
#include "installer/journal/uninstall.h"

#include "files/beneath.h"
#include "files/digest.h"
#include "files/file_status.h"
#include "files/folder_lock.h"
#include "files/ownership.h"
#include "installer/journal/journal.h"
#include "progman/desktop_menu.h"
#include "text/path_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace install {

namespace {

namespace fs = std::filesystem;

// The folder as the user or the uninstall item gives it: a file-system path, in which '\\' is a character.
std::string AbsoluteFolder(const std::string& Folder) {
    std::error_code Error;
    fs::path Path = fs::absolute(fs::path(Folder), Error);
    std::string Text = (Error ? fs::path(Folder) : Path.lexically_normal()).string();
    while (Text.size() > 1 && Text.back() == '/')
        Text.pop_back();
    return Text;
}

std::runtime_error RemoveError(const std::string& Path, int Error) {
    return std::runtime_error("Cannot remove \"" + Path + "\": " + std::strerror(Error));
}

std::runtime_error NoLog(const std::string& Folder) {
    return std::runtime_error("Cannot read the install log \"" + LogPathOf(Folder) + "\"");
}

// The install folder of an uninstall, its path resolved once (a link the user typed is fine) and then
// opened from the root without following a link, and its log folder.
struct TOpenInstall {
    std::string Folder;
    TFolder Install;
    TFolder LogFolder;
};

TOpenInstall OpenInstall(const std::string& Typed) {
    TOpenInstall Open;
    const std::string Absolute = AbsoluteFolder(Typed);
    Open.Folder = ResolvedPath(Absolute).value_or(Absolute);
    Open.Install = OpenFolderOfUser(Open.Folder).Folder;
    if (!Open.Install.IsOpen() && errno != ENOENT)
        throw NoLog(Open.Folder);
    if (Open.Install.IsOpen())
        Open.LogFolder = OpenLogFolder(Open.Install, NothingRemoved);
    if (!Open.LogFolder.IsOpen())
        throw ENotInstalled(Open.Folder);
    return Open;
}

// The file below the install folder that Path names, opened without following a link; not open when there
// is none.
TFd OpenInstalled(const TOpenInstall& Open, const std::string& Path) {
    const std::optional<std::string> Below = PathBelow(Open.Folder, Path);
    return Below ? OpenBeneath(Open.Install.Fd(), *Below, O_RDONLY | O_NONBLOCK) : TFd();
}

// True when something stands at Path below the install folder, reached without following a link.
bool ExistsInstalled(const TOpenInstall& Open, const std::string& Path) {
    const std::optional<std::string> Below = PathBelow(Open.Folder, FolderOf(Path));
    const TFd Parent = Below ? OpenBeneath(Open.Install.Fd(), *Below, O_RDONLY | O_DIRECTORY) : TFd();
    struct stat Info {};
    return Parent &&
           ::fstatat(Parent.Get(), std::string(NameOf(Path)).c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0;
}

// True when the file at Path is the one the record describes: a regular file of its size and digest. Raises
// "Cannot remove "%s"" when that cannot be told because the file cannot be opened or read: taken for a
// changed file, it would stay without a record.
bool IsAsWritten(const TOpenInstall& Open, const TWrittenFile& File) {
    const TFd Opened = OpenInstalled(Open, File.Path);
    if (!Opened && errno != ELOOP && errno != ENXIO) // a link or a socket in its place: changed
        throw RemoveError(File.Path, errno);
    struct stat Info {};
    if (!Opened || ::fstat(Opened.Get(), &Info) != 0 || !S_ISREG(Info.st_mode) ||
        static_cast<std::uint64_t>(Info.st_size) != File.Size)
        return false;
    errno = 0;
    const std::optional<std::string> Digest = Sha256OfFd(Opened.Get());
    if (!Digest || Digest->empty())
        throw RemoveError(File.Path, errno != 0 ? errno : EIO);
    return *Digest == File.Sha256;
}

TUninstallPlan PlanIn(const TOpenInstall& Open) {
    TUninstallPlan Plan;
    Plan.Folder = Open.Folder;
    std::optional<TInstallLog> Log = ReadInstallLog(Open.LogFolder, NothingRemoved);
    if (!Log)
        throw ENotInstalled(Open.Folder);
    Plan.Log = std::move(*Log);
    for (const TWrittenFile& File : Plan.Log.Files) {
        if (!IsInstalledPath(Open.Folder, File.Path)) {
            Plan.Ignored.push_back(File.Path);
            continue;
        }
        if (!ExistsInstalled(Open, File.Path)) {
            if (errno == ELOOP || errno == ENOTDIR)
                Plan.Ignored.push_back(File.Path); // through a link: it leads out of the install folder
            else if (errno != ENOENT)
                throw RemoveError(File.Path, errno); // not known to be gone: it would stay without a record
            continue;                                // gone already
        }
        (IsAsWritten(Open, File) ? Plan.Remove : Plan.Kept).push_back(File.Path);
    }
    return Plan;
}

// True when the folder Path, which the log says the install made, is one that uninstall may remove when it
// is empty: inside the install folder, the install folder and those above it, and the menu's folders.
bool IsFolderOfTheInstall(const std::string& Folder, const std::string& Path,
                          const std::optional<progman::TMenuFolders>& Menu) {
    if (PathBelow(Folder, Path) || PathBelow(Path, Folder))
        return Path != "/" && !PathBelow(LogFolderOf(Folder), Path);
    return Menu && IsPlainRelativePath(fs::path(Path).relative_path().string()) && Menu->MayMake(Path);
}

} // namespace

TUninstallPlan PlanUninstall(const std::string& Folder) {
    return PlanIn(OpenInstall(Folder));
}

TUninstallResult CarryOutUninstall(const std::string& FolderTyped, const TUninstallSection& RunSection) {
    const TOpenInstall Open = OpenInstall(FolderTyped);
    const std::string& Folder = Open.Folder;
    struct stat JournalInfo {};
    if (::fstatat(Open.LogFolder.Fd(), "journal", &JournalInfo, AT_SYMLINK_NOFOLLOW) != 0)
        PlanIn(Open); // without a log, or a run to finish, nothing is locked or touched
    const TFolderLock Lock(Open.LogFolder, Folder);
    // The folders an interrupted run made and left are taken back with this run when it fails.
    TInstallJournal Journal(Open.Install, Open.LogFolder,
                            RecoverInterruptedRun(Open.Install, Open.LogFolder));
    const TUninstallPlan Plan = PlanIn(Open);
    const std::string LogFolder = LogFolderOf(Folder);
    const std::optional<std::string> Script =
        ReadTrustedFile(Open.LogFolder, "manifest", "The install script", NothingRemoved);
    RunSection(LogFolder + "/", Script, Plan.Log);

    TUninstallResult Result{Plan.Kept, {}, Plan.Ignored};
    TInstallLog Left = Plan.Log;
    Left.Files.clear();
    std::vector<std::string> Failed;
    int FirstError = 0;
    const auto Fail = [&](const std::string& Path) {
        if (FirstError == 0)
            FirstError = errno;
        Failed.push_back(Path);
    };
    const std::unordered_set<std::string_view> ToRemove(Plan.Remove.begin(), Plan.Remove.end());
    const auto Removed = [&](const std::string& Path) { return ToRemove.contains(Path); };
    std::vector<std::string> Replaced;
    for (const std::string& Path : Plan.Log.Replaced) {
        if (IsInstalledPath(Folder, Path))
            Replaced.push_back(Path);
        else
            Result.Ignored.push_back(Path);
    }
    // A file of the user's that the install replaced comes back in the place of the installed file in one
    // step; the others are put aside until the uninstall has succeeded.
    const std::unordered_set<std::string_view> ReplacedPaths(Replaced.begin(), Replaced.end());
    const auto HasReplaced = [&](const std::string& Path) {
        return ReplacedPaths.contains(Path) && ExistsInstalled(Open, ReplacedPathOf(Folder, Path));
    };
    std::vector<std::string> Aside;
    for (const TWrittenFile& File : Plan.Log.Files) {
        if (!Removed(File.Path))
            continue; // changed since the install, gone, or not the install's to remove
        if (!HasReplaced(File.Path)) {
            Aside.push_back(File.Path);
        } else if (!Journal.ExchangeFiles(ReplacedPathOf(Folder, File.Path), File.Path)) {
            Fail(File.Path);
            Left.Files.push_back(File);
        }
    }
    for (const TInstallJournal::TAsideFailure& Failure : Journal.PutAside(Aside)) {
        if (Failure.Reason == ENOENT)
            continue; // gone already
        errno = Failure.Reason;
        Fail(Failure.Path);
        const auto File = std::find_if(Plan.Log.Files.begin(), Plan.Log.Files.end(),
                                       [&](const TWrittenFile& Each) { return Each.Path == Failure.Path; });
        Left.Files.push_back(*File);
    }
    // The others come back where the installed file has gone, and stay where it was changed.
    Left.Replaced.clear();
    for (const std::string& Path : Replaced) {
        const std::string Kept = ReplacedPathOf(Folder, Path);
        if (!ExistsInstalled(Open, Kept))
            continue;
        if (Removed(Path)) {
            if (std::find(Failed.begin(), Failed.end(), Path) != Failed.end())
                Left.Replaced.push_back(Path); // not exchanged back: the next uninstall does it
            continue;
        }
        if (ExistsInstalled(Open, Path)) {
            Result.ReplacedKept.push_back(Kept);
            Left.Replaced.push_back(Path);
        } else if (!Journal.MoveFile(Kept, Path)) {
            Fail(Kept);
            Left.Replaced.push_back(Path);
        }
    }
    // The menu is changed under the lock every install and uninstall takes in the user's menu, held until
    // the end, when its folders may go.
    std::optional<progman::TMenuFolders> Menu;
    std::optional<TFolderLock> MenuLock;
    if (const auto Xdg = progman::TXdgFolders::FromEnvironment()) {
        Menu.emplace(*Xdg);
        MenuLock = progman::LockMenuFolder(*Menu, nullptr);
        progman::TMenuRemoval Menus = progman::RemoveMenuFiles(*Menu, Plan.Log.MenuFiles, &Journal);
        Left.MenuFiles = std::move(Menus.Left);
        Failed.insert(Failed.end(), Menus.Failed.begin(), Menus.Failed.end());
        Result.Ignored.insert(Result.Ignored.end(), Menus.Ignored.begin(), Menus.Ignored.end());
    }
    if (!Failed.empty()) {
        // What is still installed, so that another uninstall finishes the work.
        Journal.StageText(LogPathOf(Folder), InstallLogText(Left), 0644 & ~CurrentUmask());
        Journal.Commit();
        throw RemoveError(Failed.front(), FirstError != 0 ? FirstError : EIO);
    }
    using namespace std::string_view_literals;
    for (const std::string_view Name : {"install"sv, FormLibraryName, "manifest"sv, "log"sv})
        Journal.DropAtCommit(LogFolder + "/" + std::string(Name));
    // The folders of the replaced files, deepest first, then the log folder and the folders the install made.
    std::vector<std::string> ReplacedFolders;
    for (const std::string& Path : Replaced) {
        for (std::string Each = FolderOf(ReplacedPathOf(Folder, Path)); Each.size() > LogFolder.size();
             Each = FolderOf(Each))
            ReplacedFolders.push_back(Each);
    }
    std::sort(ReplacedFolders.begin(), ReplacedFolders.end(),
              [](const std::string& A, const std::string& B) { return A.size() > B.size(); });
    for (const std::string& Each : ReplacedFolders)
        Journal.RemoveFolderAtCommit(Each);
    Journal.RemoveFolderAtCommit(LogFolder +
                                 "/replaced"); // emptied by an earlier uninstall that failed later
    Journal.RemoveFolderAtCommit(LogFolder);
    for (auto Made = Plan.Log.FoldersMade.rbegin(); Made != Plan.Log.FoldersMade.rend(); ++Made) {
        if (IsFolderOfTheInstall(Folder, *Made, Menu))
            Journal.RemoveFolderAtCommit(*Made);
        else
            Result.Ignored.push_back(*Made);
    }
    Journal.RemoveFolderAtCommit(Folder);
    Journal.Commit();
    return Result;
}

std::string KeptText(const TUninstallResult& Result) {
    std::string Text;
    const auto Line = [&](const std::string& Each) {
        if (!Text.empty())
            Text += "\n";
        Text += Each;
    };
    if (!Result.Kept.empty()) {
        Line("Kept, changed since the install:");
        for (const std::string& Path : Result.Kept)
            Text += "\n" + Path;
    }
    for (const std::string& Path : Result.ReplacedKept)
        Line("Kept, the file the install had replaced: " + Path);
    for (const std::string& Path : Result.Ignored)
        Line("Ignored, outside the install folder: " + Path);
    return Text;
}

} // namespace install
