// Uninstall from the install log.
#include "installer/journal/uninstall.h"

#include "files/atomic_file.h"
#include "files/digest.h"
#include "files/file_status.h"
#include "files/folder_lock.h"
#include "installer/journal/journal.h"
#include "progman/desktop_menu.h"
#include "text/path_text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

TUninstallPlan PlanUninstall(const std::string& Folder) {
    TUninstallPlan Plan;
    Plan.Folder = AbsoluteFolder(Folder);
    auto Log = ReadInstallLog(Plan.Folder);
    if (!Log && !PathExists(LogPathOf(Plan.Folder)))
        throw ENotInstalled(Plan.Folder);
    if (!Log)
        throw std::runtime_error("Cannot read the install log \"" + LogPathOf(Plan.Folder) + "\"");
    Plan.Log = std::move(*Log);
    for (const TWrittenFile& File : Plan.Log.Files) {
        const auto Digest = Sha256OfFile(File.Path);
        if (!Digest)
            continue; // gone already
        (*Digest == File.Sha256 ? Plan.Remove : Plan.Kept).push_back(File.Path);
    }
    return Plan;
}

TUninstallResult CarryOutUninstall(const std::string& Folder, const TUninstallSection& RunSection) {
    const std::string Absolute = AbsoluteFolder(Folder);
    if (!PathExists(JournalPathOf(Absolute)))
        PlanUninstall(Absolute); // without a log, or a run to finish, nothing is locked or touched
    const TFolderLock Lock(Absolute);
    RecoverInterruptedRun(Absolute);
    const TUninstallPlan Plan = PlanUninstall(Absolute);
    const std::string LogFolder = LogFolderOf(Absolute);
    RunSection(LogFolder + "/", Plan.Log);

    TInstallJournal Journal(Absolute);
    TUninstallResult Result{Plan.Kept, {}};
    TInstallLog Left = Plan.Log;
    Left.Files.clear();
    std::vector<std::string> Failed;
    int FirstError = 0;
    const auto Fail = [&](const std::string& Path) {
        if (FirstError == 0)
            FirstError = errno;
        Failed.push_back(Path);
    };
    // A file of the user's that the install replaced comes back in the place of the installed file in one
    // step; the others are put aside until the uninstall has succeeded.
    const auto Replaced = [&](const std::string& Path) {
        return std::find(Plan.Log.Replaced.begin(), Plan.Log.Replaced.end(), Path) !=
                   Plan.Log.Replaced.end() &&
               PathExists(ReplacedPathOf(Absolute, Path));
    };
    std::vector<std::string> Aside;
    for (const TWrittenFile& File : Plan.Log.Files) {
        if (std::find(Plan.Remove.begin(), Plan.Remove.end(), File.Path) == Plan.Remove.end())
            continue; // changed since the install, or gone
        if (!Replaced(File.Path)) {
            Aside.push_back(File.Path);
        } else if (!Journal.ExchangeFiles(ReplacedPathOf(Absolute, File.Path), File.Path)) {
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
    for (const std::string& Path : Plan.Log.Replaced) {
        const std::string Kept = ReplacedPathOf(Absolute, Path);
        if (!PathExists(Kept) || std::find(Plan.Remove.begin(), Plan.Remove.end(), Path) != Plan.Remove.end())
            continue;
        if (PathExists(Path)) {
            Result.ReplacedKept.push_back(Kept);
            Left.Replaced.push_back(Path);
        } else if (!Journal.MoveFile(Kept, Path)) {
            Fail(Kept);
            Left.Replaced.push_back(Path);
        }
    }
    {
        // The menu is changed under the lock every install and uninstall takes on the user's menu folder.
        std::optional<TFolderLock> MenuLock;
        if (const auto Xdg = progman::TXdgFolders::FromEnvironment()) {
            const std::string MenuFolder = progman::TMenuFolders(*Xdg).Merged.string();
            if (PathExists(MenuFolder))
                MenuLock.emplace(MenuFolder);
        }
        Left.MenuFiles = progman::RemoveMenuFiles(Plan.Log.MenuFiles, &Journal, Failed);
    }
    if (!Failed.empty()) {
        // What is still installed, so that another uninstall finishes the work.
        Journal.StageText(LogPathOf(Absolute), InstallLogText(Left), 0644 & ~CurrentUmask());
        Journal.Commit();
        throw RemoveError(Failed.front(), FirstError != 0 ? FirstError : EIO);
    }
    using namespace std::string_view_literals;
    for (const std::string_view Name : {"install"sv, FormLibraryName, "manifest"sv, "log"sv})
        Journal.DropAtCommit(LogFolder + "/" + std::string(Name));
    // The folders of the replaced files, deepest first, then the log folder and the folders the install made.
    std::vector<std::string> ReplacedFolders;
    for (const std::string& Path : Plan.Log.Replaced) {
        for (std::string Each = FolderOf(ReplacedPathOf(Absolute, Path)); Each.size() > LogFolder.size();
             Each = FolderOf(Each))
            ReplacedFolders.push_back(Each);
    }
    std::sort(ReplacedFolders.begin(), ReplacedFolders.end(),
              [](const std::string& A, const std::string& B) { return A.size() > B.size(); });
    for (const std::string& Each : ReplacedFolders)
        Journal.RemoveFolderAtCommit(Each);
    Journal.RemoveFolderAtCommit(LogFolder);
    for (auto Made = Plan.Log.FoldersMade.rbegin(); Made != Plan.Log.FoldersMade.rend(); ++Made)
        Journal.RemoveFolderAtCommit(*Made);
    Journal.RemoveFolderAtCommit(Absolute);
    Journal.Commit();
    return Result;
}

std::string KeptText(const TUninstallResult& Result) {
    std::string Text;
    if (!Result.Kept.empty()) {
        Text = "Kept, changed since the install:";
        for (const std::string& Path : Result.Kept)
            Text += "\n" + Path;
    }
    for (const std::string& Path : Result.ReplacedKept) {
        if (!Text.empty())
            Text += "\n";
        Text += "Kept, the file the install had replaced: " + Path;
    }
    return Text;
}

} // namespace install
