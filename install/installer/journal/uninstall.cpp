// Uninstall from the install log.
#include "installer/journal/uninstall.h"

#include "files/atomic_file.h"
#include "files/digest.h"
#include "files/file_status.h"
#include "files/folder_lock.h"
#include "files/whole_file.h"
#include "progman/desktop_entry.h"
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

std::string AbsoluteFolder(const std::string& Folder) {
    std::error_code Error;
    fs::path Path = fs::absolute(fs::path(FileSystemPath(Folder)), Error);
    std::string Text = (Error ? fs::path(Folder) : Path.lexically_normal()).string();
    while (Text.size() > 1 && Text.back() == '/')
        Text.pop_back();
    return Text;
}

std::runtime_error RemoveError(const std::string& Path, int Error) {
    return std::runtime_error("Cannot remove \"" + Path + "\": " + std::strerror(Error));
}

bool EndsWith(const std::string& Text, std::string_view Suffix) {
    return Text.size() >= Suffix.size() &&
           Text.compare(Text.size() - Suffix.size(), Suffix.size(), Suffix) == 0;
}

std::string FileName(const std::string& Path) {
    return fs::path(Path).filename().string();
}

// Takes the install's launchers out of the menu: each launcher still as written is removed, each group menu
// loses them and goes with its .directory file when no other item is left. Returns the menu files that are
// still there as the install wrote them.
std::vector<TWrittenFile> RemoveMenuEntries(const std::vector<TWrittenFile>& MenuFiles,
                                            std::vector<std::string>& Failed) {
    std::vector<TWrittenFile> Left;
    const auto Remove = [&](const TWrittenFile& File) {
        if (::unlink(File.Path.c_str()) != 0 && errno != ENOENT) {
            Failed.push_back(File.Path);
            Left.push_back(File);
        }
    };
    for (const TWrittenFile& File : MenuFiles) {
        if (EndsWith(File.Path, ".desktop") && Sha256OfFile(File.Path) == File.Sha256)
            Remove(File);
    }
    for (const TWrittenFile& File : MenuFiles) {
        if (!EndsWith(File.Path, ".menu") || !PathExists(File.Path))
            continue;
        const auto Text = ReadWholeFile(File.Path);
        if (!Text) {
            Failed.push_back(File.Path);
            Left.push_back(File);
            continue;
        }
        const std::string Id = fs::path(File.Path).stem().string();
        std::vector<std::string> Launchers;
        for (const std::string& Launcher : progman::MenuElementTexts(*Text, "Filename")) {
            const bool Ours = std::any_of(MenuFiles.begin(), MenuFiles.end(), [&](const TWrittenFile& F) {
                return EndsWith(F.Path, ".desktop") && FileName(F.Path) == Launcher && !PathExists(F.Path);
            });
            if (!Ours)
                Launchers.push_back(Launcher);
        }
        if (Launchers.empty()) {
            Remove(File);
            for (const TWrittenFile& Directory : MenuFiles) {
                if (EndsWith(Directory.Path, ".directory") && FileName(Directory.Path) == Id + ".directory")
                    Remove(Directory);
            }
            continue;
        }
        if (WriteFileAtomically(File.Path, progman::MergedMenuText(Id, Id + ".directory", Launchers),
                                0644 & ~CurrentUmask()) != TWriteResult::Written)
            Failed.push_back(File.Path);
    }
    return Left;
}

} // namespace

TUninstallPlan PlanUninstall(const std::string& Folder) {
    TUninstallPlan Plan;
    Plan.Folder = AbsoluteFolder(Folder);
    auto Log = ReadInstallLog(Plan.Folder);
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

std::vector<std::string> CarryOutUninstall(const std::string& Folder, const TUninstallSection& RunSection) {
    const std::string Absolute = AbsoluteFolder(Folder);
    PlanUninstall(Absolute); // without a log nothing is locked or touched
    const TFolderLock Lock(Absolute);
    RemoveStaleCopies(Absolute);
    RemoveStaleCopies(LogFolderOf(Absolute));
    const TUninstallPlan Plan = PlanUninstall(Absolute);
    const std::string LogFolder = LogFolderOf(Absolute);
    RunSection(LogFolder + "/", Plan.Log);

    TInstallLog Left = Plan.Log;
    Left.Files.clear();
    std::vector<std::string> Failed;
    int FirstError = 0;
    for (const TWrittenFile& File : Plan.Log.Files) {
        if (std::find(Plan.Remove.begin(), Plan.Remove.end(), File.Path) == Plan.Remove.end())
            continue; // changed since the install, or gone
        if (::unlink(File.Path.c_str()) != 0 && errno != ENOENT) {
            if (FirstError == 0)
                FirstError = errno;
            Failed.push_back(File.Path);
            Left.Files.push_back(File);
        }
    }
    {
        // The menu is changed under the lock every install and uninstall takes on the user's menu folder.
        std::optional<TFolderLock> MenuLock;
        if (const auto Xdg = progman::TXdgFolders::FromEnvironment()) {
            const std::string MenuFolder = (Xdg->ConfigHome / "menus" / "applications-merged").string();
            if (PathExists(MenuFolder))
                MenuLock.emplace(MenuFolder);
        }
        Left.MenuFiles = RemoveMenuEntries(Plan.Log.MenuFiles, Failed);
    }
    if (!Failed.empty()) {
        // What is still installed, so that another uninstall finishes the work.
        WriteFileAtomically(LogPathOf(Absolute), InstallLogText(Left), 0644 & ~CurrentUmask());
        throw RemoveError(Failed.front(), FirstError != 0 ? FirstError : EIO);
    }
    for (const char* Name : {"install", "manifest", "log"})
        ::unlink((LogFolder + "/" + Name).c_str());
    ::rmdir(LogFolder.c_str());
    for (auto Made = Plan.Log.FoldersMade.rbegin(); Made != Plan.Log.FoldersMade.rend(); ++Made)
        ::rmdir(Made->c_str()); // only when empty
    ::rmdir(Absolute.c_str());
    return Plan.Kept;
}

std::string KeptText(const std::vector<std::string>& Kept) {
    if (Kept.empty())
        return {};
    std::string Text = "Kept, changed since the install:";
    for (const std::string& Path : Kept)
        Text += "\n" + Path;
    return Text;
}

} // namespace install
