// The current user's freedesktop.org application menu: groups as submenus, program items as launchers.
#include "progman/desktop_menu.h"

#include "files/atomic_file.h"
#include "files/digest.h"
#include "files/file_status.h"
#include "files/whole_file.h"
#include "text/home_folder.h"
#include "text/letter_case.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace install::progman {

namespace fs = std::filesystem;

namespace {

// How many ids "<slug>", "<slug>-2", ... are tried before a name counts as impossible to place.
constexpr int MaxIdAttempts = 1000;
// Menu and entry files are small; anything larger is not one of them.
constexpr std::size_t MaxReadSize = 1 << 20;

std::optional<fs::path> AbsolutePathVariable(const char* Name) {
    const char* Value = std::getenv(Name);
    if (Value == nullptr || *Value == '\0')
        return std::nullopt;
    fs::path Path(Value);
    if (!Path.is_absolute())
        return std::nullopt;
    return Path;
}

std::vector<fs::path> AbsolutePaths(std::string_view List) {
    std::vector<fs::path> Paths;
    while (!List.empty()) {
        const auto Colon = List.find(':');
        const fs::path Path(List.substr(0, Colon));
        if (Path.is_absolute())
            Paths.push_back(Path);
        List = Colon == std::string_view::npos ? std::string_view{} : List.substr(Colon + 1);
    }
    return Paths;
}

// A colon-separated folder list; relative entries are dropped, and a list left empty gives Default.
std::vector<fs::path> PathListVariable(const char* Name, std::string_view Default) {
    const char* Value = std::getenv(Name);
    auto Paths = AbsolutePaths(Value != nullptr ? Value : "");
    return Paths.empty() ? AbsolutePaths(Default) : Paths;
}

bool Exists(const fs::path& Path) {
    return PathExists(Path.string());
}

// The whole content of a small regular file; nothing when it is missing, too large or unreadable. The
// system's menus may be links into other folders.
std::optional<std::string> ReadSmallFile(const fs::path& Path) {
    return ReadWholeFile(Path.string(), TLinks::Follow, MaxReadSize);
}

std::string NumberedId(const std::string& Base, int Attempt) {
    return Attempt == 1 ? Base : Base + "-" + std::to_string(Attempt);
}

// A launcher file name this menu may have written: only id characters, so it can be used as a path part.
bool IsLauncherFileName(std::string_view Name) {
    constexpr std::string_view Suffix = ".desktop";
    if (Name.size() <= Suffix.size() || !Name.ends_with(Suffix))
        return false;
    return std::all_of(Name.begin(), Name.end() - static_cast<std::ptrdiff_t>(Suffix.size()),
                       [](char C) { return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-'; });
}

// A .directory name read from a menu of any origin: a plain file name, never a path.
bool IsPlainFileName(std::string_view Name) {
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string_view::npos;
}

struct TMainCategory {
    std::string_view Id;
    std::array<std::string_view, 2> Titles;
};

// The registered main categories and the titles desktops commonly give their menus.
constexpr std::array<TMainCategory, 11> MainCategories = {{
    {"AudioVideo", {"Sound & Video", "Multimedia"}},
    {"Development", {"Programming", "Development Tools"}},
    {"Education", {"Educational", ""}},
    {"Game", {"Games", ""}},
    {"Graphics", {"Graphic", ""}},
    {"Network", {"Internet", "Networking"}},
    {"Office", {"Productivity", ""}},
    {"Science", {"Sciences", ""}},
    {"Settings", {"Preferences", ""}},
    {"System", {"System Tools", "Administration"}},
    {"Utility", {"Accessories", "Utilities"}},
}};

} // namespace

std::optional<TXdgFolders> TXdgFolders::FromEnvironment() {
    const std::optional<std::string> Home = HomeFolder();
    const fs::path HomePath = Home ? fs::path(Home->empty() ? "/" : *Home) : fs::path();
    auto DataHome = AbsolutePathVariable("XDG_DATA_HOME");
    auto ConfigHome = AbsolutePathVariable("XDG_CONFIG_HOME");
    if (!DataHome && Home)
        DataHome = HomePath / ".local/share";
    if (!ConfigHome && Home)
        ConfigHome = HomePath / ".config";
    if (!DataHome || !ConfigHome)
        return std::nullopt;
    return TXdgFolders{*DataHome, *ConfigHome,
                       PathListVariable("XDG_DATA_DIRS", "/usr/local/share:/usr/share"),
                       PathListVariable("XDG_CONFIG_DIRS", "/etc/xdg")};
}

TMenuFolders::TMenuFolders(const TXdgFolders& Folders)
    : Applications(Folders.DataHome / "applications"), Directories(Folders.DataHome / "desktop-directories"),
      Merged(Folders.ConfigHome / "menus" / "applications-merged"),
      GnomeMergeLink(Folders.ConfigHome / "menus" / "gnome-applications-merged") {}

TDesktopMenu::TDesktopMenu(TXdgFolders XdgFolders) : Xdg(std::move(XdgFolders)), Folders(Xdg) {}

fs::path TDesktopMenu::DirectoryFile(const std::string& Id) const {
    return Folders.Directories / (Id + ".directory");
}

fs::path TDesktopMenu::MenuFile(const std::string& Id) const {
    return Folders.Merged / (Id + ".menu");
}

fs::path TDesktopMenu::LauncherFile(const std::string& Id) const {
    return Folders.Applications / (Id + ".desktop");
}

TWriteResult TDesktopMenu::Write(const fs::path& Path, std::string_view Text, TWriteMode Mode) const {
    if (Watcher != nullptr)
        Watcher->BeforeChange(Path);
    // As a user's file is made: 0644 less the umask.
    return WriteFileAtomically(Path.string(), Text, 0644 & ~CurrentUmask(), Mode);
}

void TDesktopMenu::Remove(const fs::path& Path) const {
    if (Watcher != nullptr)
        Watcher->BeforeChange(Path);
    std::error_code Error;
    fs::remove(Path, Error);
}

// Makes Folder with its missing parents; a folder that cannot be made shows in the writes that follow.
void TDesktopMenu::MakeFolders(const fs::path& Folder) const {
    std::vector<fs::path> Missing;
    for (fs::path Each = Folder; !Each.empty() && Each != Each.parent_path() && !Exists(Each);
         Each = Each.parent_path())
        Missing.push_back(Each);
    for (auto Each = Missing.rbegin(); Each != Missing.rend(); ++Each) {
        if (Watcher != nullptr)
            Watcher->BeforeFolder(*Each);
        std::error_code Error;
        fs::create_directory(*Each, Error);
    }
}

void TDesktopMenu::Use(const fs::path& Path) {
    if (std::find(FilesUsed_.begin(), FilesUsed_.end(), Path) == FilesUsed_.end())
        FilesUsed_.push_back(Path);
}

std::optional<std::string> TDesktopMenu::CreateGroup(const std::string& Name) {
    MakeFolders(Folders.Directories);
    MakeFolders(Folders.Merged);
    const std::string Base = std::string(MenuVendor) + "-" + NameSlug(Name, "group");
    for (int Attempt = 1; Attempt <= MaxIdAttempts; ++Attempt) {
        const std::string Id = NumberedId(Base, Attempt);
        if (Exists(DirectoryFile(Id))) {
            const auto Text = ReadSmallFile(DirectoryFile(Id));
            if (!Text || DesktopEntryValue(*Text, "Name") != Name)
                continue; // another group's id
            if (!Exists(MenuFile(Id)) && !WriteMenu(Id, {}))
                return std::nullopt;
            Use(DirectoryFile(Id));
            Use(MenuFile(Id));
            return Id;
        }
        switch (Write(DirectoryFile(Id), DirectoryFileText(Name), TWriteMode::CreateNew)) {
        case TWriteResult::Exists:
            continue; // made by someone else a moment ago
        case TWriteResult::Failed:
            return std::nullopt;
        case TWriteResult::Written:
            break;
        }
        if (!WriteMenu(Id, {})) {
            Remove(DirectoryFile(Id));
            return std::nullopt;
        }
        LinkGnomeMergeFolder();
        Use(DirectoryFile(Id));
        Use(MenuFile(Id));
        return Id;
    }
    return std::nullopt;
}

bool TDesktopMenu::LauncherIdTaken(const std::string& Id) const {
    if (Exists(LauncherFile(Id)))
        return true;
    // A system launcher of the same id would be hidden by ours.
    return std::any_of(Xdg.DataDirs.begin(), Xdg.DataDirs.end(),
                       [&](const fs::path& Dir) { return Exists(Dir / "applications" / (Id + ".desktop")); });
}

std::optional<std::string> TDesktopMenu::SameLauncher(const std::vector<std::string>& Launchers,
                                                      const TLauncher& Launcher) const {
    const std::string Exec = UnescapeStringValue(ExecValue(Launcher.Exec));
    for (const auto& File : Launchers) {
        const auto Text = ReadSmallFile(Folders.Applications / File);
        if (Text && DesktopEntryValue(*Text, "Name") == Launcher.Name &&
            DesktopEntryValue(*Text, "Exec") == Exec)
            return File;
    }
    return std::nullopt;
}

bool TDesktopMenu::AddItem(const std::string& GroupId, const TLauncher& Launcher) {
    auto Launchers = MenuLaunchers(GroupId);
    if (!Launchers)
        return false; // rewriting the menu now would drop the launchers it lists
    // A re-install replaces its own launcher instead of adding a second one.
    if (const auto Same = SameLauncher(*Launchers, Launcher)) {
        if (Write(Folders.Applications / *Same, LauncherFileText(Launcher), TWriteMode::Replace) !=
            TWriteResult::Written)
            return false;
        Use(Folders.Applications / *Same);
        return true;
    }
    MakeFolders(Folders.Applications);
    const std::string Base = GroupId + "-" + NameSlug(Launcher.Name, "item");
    for (int Attempt = 1; Attempt <= MaxIdAttempts; ++Attempt) {
        const std::string Id = NumberedId(Base, Attempt);
        if (LauncherIdTaken(Id))
            continue;
        switch (Write(LauncherFile(Id), LauncherFileText(Launcher), TWriteMode::CreateNew)) {
        case TWriteResult::Exists:
            continue;
        case TWriteResult::Failed:
            return false;
        case TWriteResult::Written:
            break;
        }
        Launchers->push_back(Id + ".desktop");
        if (!WriteMenu(GroupId, *Launchers)) {
            Remove(LauncherFile(Id));
            return false;
        }
        Use(LauncherFile(Id));
        return true;
    }
    return false;
}

std::optional<std::vector<std::string>> TDesktopMenu::MenuLaunchers(const std::string& GroupId) const {
    std::vector<std::string> Launchers;
    if (!Exists(MenuFile(GroupId)))
        return Launchers;
    const auto Text = ReadSmallFile(MenuFile(GroupId));
    if (!Text)
        return std::nullopt;
    for (auto& File : MenuElementTexts(*Text, "Filename")) {
        if (IsLauncherFileName(File))
            Launchers.push_back(std::move(File));
    }
    return Launchers;
}

bool TDesktopMenu::WriteMenu(const std::string& GroupId, const std::vector<std::string>& Launchers) const {
    return Write(MenuFile(GroupId), MergedMenuText(GroupId, GroupId + ".directory", Launchers),
                 TWriteMode::Replace) == TWriteResult::Written;
}

// GNOME's menu reads merged menus from gnome-applications-merged; where that menu exists, that folder is made
// a link to ours, as the freedesktop menu tools do.
void TDesktopMenu::LinkGnomeMergeFolder() const {
    std::vector<fs::path> ConfigDirs{Xdg.ConfigHome};
    ConfigDirs.insert(ConfigDirs.end(), Xdg.ConfigDirs.begin(), Xdg.ConfigDirs.end());
    const bool GnomeMenu = std::any_of(ConfigDirs.begin(), ConfigDirs.end(), [](const fs::path& Dir) {
        return Exists(Dir / "menus" / "gnome-applications.menu");
    });
    if (!GnomeMenu || Exists(Folders.GnomeMergeLink))
        return;
    if (Watcher != nullptr)
        Watcher->BeforeChange(Folders.GnomeMergeLink);
    std::error_code Error;
    fs::create_directory_symlink(Folders.Merged.filename(), Folders.GnomeMergeLink,
                                 Error); // a menu without it still works elsewhere
}

std::vector<std::string> TDesktopMenu::GroupNames() const {
    std::vector<fs::path> ConfigDirs{Xdg.ConfigHome};
    ConfigDirs.insert(ConfigDirs.end(), Xdg.ConfigDirs.begin(), Xdg.ConfigDirs.end());
    std::vector<fs::path> DataDirs{Xdg.DataHome};
    DataDirs.insert(DataDirs.end(), Xdg.DataDirs.begin(), Xdg.DataDirs.end());

    std::vector<std::string> Names;
    const auto AddDirectoryName = [&](const std::string& DirectoryFileName) {
        for (const auto& Dir : DataDirs) {
            const auto Text = ReadSmallFile(Dir / "desktop-directories" / DirectoryFileName);
            if (!Text)
                continue;
            const auto Name = DesktopEntryValue(*Text, "Name");
            // One name per line: a name holding a line end cannot be listed.
            if (Name && !Name->empty() && Name->find_first_of("\r\n") == std::string::npos &&
                std::find(Names.begin(), Names.end(), *Name) == Names.end())
                Names.push_back(*Name);
            return;
        }
    };
    for (const auto& ConfigDir : ConfigDirs) {
        std::error_code Error;
        std::vector<fs::path> MenuFiles;
        for (const auto& Entry : fs::directory_iterator(ConfigDir / "menus" / "applications-merged", Error)) {
            if (Entry.path().extension() == ".menu")
                MenuFiles.push_back(Entry.path());
        }
        std::sort(MenuFiles.begin(), MenuFiles.end());
        for (const auto& MenuPath : MenuFiles) {
            const auto Text = ReadSmallFile(MenuPath);
            if (!Text)
                continue;
            for (const auto& DirectoryFileName : MenuElementTexts(*Text, "Directory")) {
                if (IsPlainFileName(DirectoryFileName))
                    AddDirectoryName(DirectoryFileName);
            }
        }
    }
    return Names;
}

std::string CategoryForGroup(std::string_view GroupName) {
    for (const auto& Category : MainCategories) {
        if (SameLetters(GroupName, Category.Id))
            return std::string(Category.Id);
        for (const auto Title : Category.Titles) {
            if (!Title.empty() && SameLetters(GroupName, Title))
                return std::string(Category.Id);
        }
    }
    return "Utility";
}

std::string NameSlug(std::string_view Name, std::string_view Fallback) {
    constexpr std::size_t MaxSlug = 40;
    std::string Slug;
    bool Gap = false;
    for (const char C : Name) {
        if (Slug.size() >= MaxSlug)
            break;
        const auto U = static_cast<unsigned char>(C);
        if (U < 0x80 && std::isalnum(U)) {
            if (Gap && !Slug.empty())
                Slug += '-';
            Gap = false;
            Slug += static_cast<char>(std::tolower(U));
        } else {
            Gap = true;
        }
    }
    if (Slug.size() > MaxSlug)
        Slug.resize(MaxSlug);
    while (!Slug.empty() && Slug.back() == '-')
        Slug.pop_back();
    return Slug.empty() ? std::string(Fallback) : Slug;
}

} // namespace install::progman

namespace install::progman {

namespace {

std::string MenuName(const std::string& Path) {
    return fs::path(Path).filename().string();
}

} // namespace

std::vector<TWrittenFile> RemoveMenuFiles(const std::vector<TWrittenFile>& Files, TMenuWatcher* Watcher,
                                          std::vector<std::string>& Failed) {
    std::vector<TWrittenFile> Left;
    const auto Remove = [&](const TWrittenFile& File) {
        if (Watcher != nullptr)
            Watcher->BeforeChange(File.Path);
        if (::unlink(File.Path.c_str()) != 0 && errno != ENOENT) {
            Failed.push_back(File.Path);
            Left.push_back(File);
        }
    };
    for (const TWrittenFile& File : Files) {
        if (File.Path.ends_with(".desktop") && Sha256OfFile(File.Path) == File.Sha256)
            Remove(File);
    }
    for (const TWrittenFile& File : Files) {
        if (!File.Path.ends_with(".menu") || !Exists(File.Path))
            continue;
        const auto Text = ReadWholeFile(File.Path);
        if (!Text) {
            Failed.push_back(File.Path);
            Left.push_back(File);
            continue;
        }
        const std::string Id = fs::path(File.Path).stem().string();
        std::vector<std::string> Launchers;
        for (const std::string& Launcher : MenuElementTexts(*Text, "Filename")) {
            const bool Gone = std::any_of(Files.begin(), Files.end(), [&](const TWrittenFile& F) {
                return F.Path.ends_with(".desktop") && MenuName(F.Path) == Launcher && !Exists(F.Path);
            });
            if (!Gone)
                Launchers.push_back(Launcher);
        }
        if (Launchers.empty()) {
            Remove(File);
            for (const TWrittenFile& Directory : Files) {
                if (Directory.Path.ends_with(".directory") && MenuName(Directory.Path) == Id + ".directory")
                    Remove(Directory);
            }
            continue;
        }
        if (Watcher != nullptr)
            Watcher->BeforeChange(File.Path);
        if (WriteFileAtomically(File.Path, MergedMenuText(Id, Id + ".directory", Launchers),
                                0644 & ~CurrentUmask()) != TWriteResult::Written)
            Failed.push_back(File.Path);
    }
    return Left;
}

} // namespace install::progman
