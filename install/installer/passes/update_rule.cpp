// Updates that keep the user's files: changed ones stay and get NAME.new beside them, replaced ones are kept.
#include "installer/passes/update_rule.h"

#include "files/digest.h"
#include "files/file_status.h"
#include "progman/desktop_menu.h"

#include <algorithm>
#include <set>
#include <sys/stat.h>

namespace install {

namespace {

bool Lists(const std::vector<TWrittenFile>& Files, const std::string& Path) {
    return std::any_of(Files.begin(), Files.end(),
                       [&](const TWrittenFile& File) { return File.Path == Path; });
}

// The '/' added to Folder keeps a sibling from matching: below /opt/game, /opt/game/data/a shows
// as data/a, while /opt/game2/a stays whole.
std::string Shown(const std::string& Folder, const std::string& Path) {
    return Path.starts_with(Folder + "/") ? Path.substr(Folder.size() + 1) : Path;
}

} // namespace

TUpdateRule::TUpdateRule(std::string InstallFolder, const std::optional<TInstallLog>& OldLog,
                         TInstallJournal& RunJournal)
    : Folder(std::move(InstallFolder)), Old(OldLog), Journal(RunJournal) {
    // The index points into this object's own copy of the log, which must not be reordered or
    // shortened afterwards. For a path listed twice, emplace keeps the first entry.
    if (Old) {
        for (std::size_t I = 0; I < Old->Files.size(); ++I)
            OldFiles.emplace(Old->Files[I].Path, I);
    }
}

const TWrittenFile* TUpdateRule::Logged(const std::string& Path) const {
    const auto Found = OldFiles.find(Path);
    return Found == OldFiles.end() ? nullptr : &Old->Files[Found->second];
}

// lstat does not follow links, so a symbolic link put in the file's place counts as changed. The
// cheap size test comes first; the digest is read only when the sizes agree.
bool TUpdateRule::Unchanged(const TWrittenFile& File) const {
    struct stat Info {};
    return ::lstat(File.Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) &&
           static_cast<std::uint64_t>(Info.st_size) == File.Size && Sha256OfFile(File.Path) == File.Sha256;
}

bool TUpdateRule::Create(TAtomicFile& File, const std::string& DstPath, mode_t Permissions) {
    // The choice is made once per destination and remembered. Decided afresh, a second copy to the
    // same path could find what the first one wrote, take it for a user's change and turn to
    // NAME.new.
    auto Known = Chosen.find(DstPath);
    if (Known == Chosen.end()) {
        std::string Path = DstPath;
        const TWrittenFile* Earlier = Logged(Path);
        // A logged file that the user deleted does not exist, so it is written again under its own
        // name.
        if (Earlier != nullptr && PathExists(Path) && !Unchanged(*Earlier)) {
            Path += ".new";
            Kept_.push_back(TKeptFile{DstPath, Path});
        }
        // Kept when the copy finds a file there as it is put in place.
        if (Logged(Path) == nullptr && IsInstalledPath(Folder, Path))
            Journal.KeepReplaced(Path);
        Known = Chosen.emplace(DstPath, Path).first;
    }
    return Journal.Create(File, Known->second, Permissions);
}

// Call this after the copies: it relies on the entries that Create has put in Kept_.
TInstallLog TUpdateRule::RemoveLeftovers(const std::vector<TWrittenFile>& Written,
                                         const std::vector<std::string>& MenuFilesUsed) {
    if (!Old)
        return {};
    TInstallLog Left = *Old;
    std::set<std::string> WrittenPaths;
    for (const TWrittenFile& File : Written)
        WrittenPaths.insert(File.Path);
    std::erase_if(Left.Files, [&](const TWrittenFile& File) {
        // For a changed a.cfg the copy wrote a.cfg.new, so WrittenPaths lacks a.cfg itself.
        // Without this test it would be listed as kept a second time, with no new version.
        const bool KeptBeside = std::any_of(Kept_.begin(), Kept_.end(),
                                            [&](const TKeptFile& Kept) { return Kept.Path == File.Path; });
        if (WrittenPaths.contains(File.Path) || KeptBeside)
            return false; // written again, or changed and kept with its new version beside it
        if (!PathExists(File.Path))
            return true;
        if (!Unchanged(File)) {
            Kept_.push_back(TKeptFile{File.Path, {}});
            return false;
        }
        Journal.DeleteFile(File.Path);
        return true;
    });
    std::vector<TWrittenFile> Stale;
    for (const TWrittenFile& File : Left.MenuFiles) {
        if (std::find(MenuFilesUsed.begin(), MenuFilesUsed.end(), File.Path) == MenuFilesUsed.end())
            Stale.push_back(File);
    }
    if (Stale.empty())
        return Left;
    // The group menus of this install lose the stale launchers they list.
    std::vector<TWrittenFile> Menus = Stale;
    // These menus are passed along for editing only. They are not in Stale, so the last step
    // cannot drop them from the log.
    for (const std::string& Path : MenuFilesUsed) {
        if (Path.ends_with(".menu"))
            Menus.push_back(TWrittenFile{Path, 0, 0, {}});
    }
    const auto Xdg = progman::TXdgFolders::FromEnvironment();
    if (!Xdg)
        return Left;
    const progman::TMenuRemoval Removal =
        progman::RemoveMenuFiles(progman::TMenuFolders(*Xdg), Menus, &Journal);
    // A stale entry leaves the log only if the removal does not report it as left; the others stay
    // listed for a later run.
    std::erase_if(Left.MenuFiles, [&](const TWrittenFile& File) {
        return Lists(Stale, File.Path) && !Lists(Removal.Left, File.Path);
    });
    return Left;
}

std::string KeptSummary(const std::string& Folder, const std::vector<TKeptFile>& Kept) {
    std::string Text;
    for (const TKeptFile& File : Kept) {
        // The line break goes before each entry but the first, so the text has none at its end.
        if (!Text.empty())
            Text += '\n';
        Text += "Kept, changed since the install: " + Shown(Folder, File.Path);
        if (!File.NewVersion.empty())
            Text += " (the new version is " + Shown(Folder, File.NewVersion) + ")";
    }
    return Text;
}

} // namespace install
