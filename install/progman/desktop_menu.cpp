// The current user's freedesktop.org application menu: groups as submenus, program items as launchers.
#include "progman/desktop_menu.h"

#include "files/atomic_file.h"
#include "files/digest.h"
#include "files/file_status.h"
#include "files/ownership.h"
#include "files/whole_file.h"
#include "text/home_folder.h"
#include "text/letter_case.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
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

// XDG_MENU_PREFIX as a part of a folder name, or empty.
std::string MenuPrefixVariable() {
    constexpr std::size_t MaxPrefix = 64;
    const char* Value = std::getenv("XDG_MENU_PREFIX");
    const std::string_view Prefix = Value != nullptr ? Value : "";
    const bool Plain = Prefix.size() <= MaxPrefix && !Prefix.starts_with('.') &&
                       std::all_of(Prefix.begin(), Prefix.end(), [](char C) {
                           const auto U = static_cast<unsigned char>(C);
                           return U < 0x80 && (std::isalnum(U) || C == '-' || C == '_' || C == '.');
                       });
    return Plain ? std::string(Prefix) : std::string();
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
// system's menus may be links into other folders; a file of the user's menu that this menu may change is
// never read through a link.
std::optional<std::string> ReadSmallFile(const fs::path& Path, TLinks Links = TLinks::NoFollow) {
    return ReadWholeFile(Path.string(), Links, MaxReadSize);
}

std::string NumberedId(const std::string& Base, int Attempt) {
    return Attempt == 1 ? Base : Base + "-" + std::to_string(Attempt);
}

bool IsIdCharacter(char C) {
    return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-';
}

// A launcher file name this menu may have written: only id characters, so it can be used as a path part.
bool IsLauncherFileName(std::string_view Name) {
    constexpr std::string_view Suffix = ".desktop";
    if (Name.size() <= Suffix.size() || !Name.ends_with(Suffix))
        return false;
    return std::all_of(Name.begin(), Name.end() - static_cast<std::ptrdiff_t>(Suffix.size()), IsIdCharacter);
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
                       PathListVariable("XDG_CONFIG_DIRS", "/etc/xdg"), MenuPrefixVariable()};
}

TMenuFolders::TMenuFolders(const TXdgFolders& Folders)
    : Applications(Folders.DataHome / "applications"),
      GroupApplications(Folders.DataHome / (std::string(MenuVendor) + "-applications")),
      Directories(Folders.DataHome / "desktop-directories"),
      Merged(Folders.ConfigHome / "menus" / "applications-merged"),
      Icons(Folders.DataHome / "icons" / "hicolor") {
    MergeFolders.push_back(Merged);
    const auto Add = [&](std::string_view Prefix) {
        const fs::path Folder = Folders.ConfigHome / "menus" / (std::string(Prefix) + "applications-merged");
        if (std::find(MergeFolders.begin(), MergeFolders.end(), Folder) == MergeFolders.end())
            MergeFolders.push_back(Folder);
    };
    for (const std::string_view Prefix : DesktopMenuPrefixes)
        Add(Prefix);
    Add(Folders.MenuPrefix);
}

fs::path TMenuFolders::IconFile(int Size, std::string_view Id) const {
    const std::string Dimensions = std::to_string(Size) + "x" + std::to_string(Size);
    return Icons / Dimensions / "apps" / (std::string(Id) + ".png");
}

std::vector<fs::path> TMenuFolders::FileFolders() const {
    std::vector<fs::path> All = {Applications, GroupApplications, Directories};
    All.insert(All.end(), MergeFolders.begin(), MergeFolders.end());
    return All;
}

namespace {

// True when Name is "<vendor>-<id><Suffix>" with an id the menu makes.
bool IsOwnName(const std::string& Name, std::string_view Suffix) {
    const std::string Prefix = std::string(MenuVendor) + "-";
    if (Name.size() <= Prefix.size() + Suffix.size() || !Name.starts_with(Prefix) || !Name.ends_with(Suffix))
        return false;
    const std::string_view Id =
        std::string_view(Name).substr(Prefix.size(), Name.size() - Prefix.size() - Suffix.size());
    return std::all_of(Id.begin(), Id.end(), IsIdCharacter);
}

// The size of the icon theme's folder Icons/<N>x<N>/apps that Folder is, or nothing.
std::optional<int> PictureSizeOf(const fs::path& Icons, const fs::path& Folder) {
    if (Folder.filename() != "apps" || Folder.parent_path().parent_path() != Icons)
        return std::nullopt;
    const std::string Dimensions = Folder.parent_path().filename().string();
    const std::size_t Cross = Dimensions.find('x');
    if (Cross == std::string::npos || Dimensions.substr(0, Cross) != Dimensions.substr(Cross + 1) ||
        Cross == 0 ||
        !std::all_of(Dimensions.begin(), Dimensions.begin() + static_cast<std::ptrdiff_t>(Cross),
                     [](char C) { return C >= '0' && C <= '9'; }))
        return std::nullopt;
    return std::atoi(Dimensions.c_str());
}

} // namespace

std::optional<TMenuFileKind> TMenuFolders::KindOf(const fs::path& Path) const {
    const fs::path Folder = Path.parent_path();
    const std::string Name = Path.filename().string();
    if ((Folder == Applications || Folder == GroupApplications) && IsOwnName(Name, ".desktop"))
        return mkLauncher;
    if (Folder == Directories && IsOwnName(Name, ".directory"))
        return mkDirectory;
    if (std::find(MergeFolders.begin(), MergeFolders.end(), Folder) != MergeFolders.end() &&
        IsOwnName(Name, ".menu"))
        return mkGroupMenu;
    if (PictureSizeOf(Icons, Folder) && IsOwnName(Name, ".png"))
        return mkPicture;
    return std::nullopt;
}

bool TMenuFolders::MayMake(const fs::path& Path) const {
    const fs::path Normal = Path.lexically_normal();
    if (PictureSizeOf(Icons, Normal) || PictureSizeOf(Icons, Normal / "apps"))
        return true; // a folder of the pictures of one size
    std::vector<fs::path> Folders = FileFolders();
    Folders.push_back(Icons);
    for (const fs::path& Folder : Folders) {
        for (fs::path Each = Folder; Each.has_relative_path(); Each = Each.parent_path()) {
            if (Each == Normal)
                return true;
        }
    }
    return false;
}

std::optional<TFolderLock> LockMenuFolder(const TMenuFolders& Folders, TMenuWatcher* MakeWith) {
    const fs::path& Folder = Folders.Merged;
    std::vector<fs::path> Missing;
    for (fs::path Each = Folder; Each != Each.parent_path() && !Exists(Each); Each = Each.parent_path())
        Missing.push_back(Each);
    if (!Missing.empty() && MakeWith == nullptr)
        return std::nullopt;
    for (auto Each = Missing.rbegin(); Each != Missing.rend(); ++Each) {
        MakeWith->BeforeFolder(*Each);
        ::mkdir(Each->c_str(), 0755);
    }
    const TFolder Open = TFolder::Open(Folder.string());
    struct stat Info {};
    if (Open.IsOpen() && ::fstat(Open.Fd(), &Info) == 0 && !IsFolderOfUser(Info))
        throw EFolderBusy("Error locking folder \"" + Folder.string() + "\": it " + ChangeableByOthers);
    return std::optional<TFolderLock>(std::in_place, Open, Folder.string());
}

TDesktopMenu::TDesktopMenu(TXdgFolders XdgFolders) : Xdg(std::move(XdgFolders)), Folders(Xdg) {}

fs::path TDesktopMenu::DirectoryFile(const std::string& Id) const {
    return Folders.Directories / (Id + ".directory");
}

fs::path TDesktopMenu::MenuFile(const std::string& Id) const {
    return Folders.Merged / (Id + ".menu");
}

TWriteResult TDesktopMenu::Write(const fs::path& Path, std::string_view Text, TWriteMode Mode) const {
    if (Watcher != nullptr)
        Watcher->BeforeChange(Path);
    // As a user's file is made: 0644 less the umask.
    const TWriteResult Result = WriteFileAtomically(Path.string(), Text, 0644 & ~CurrentUmask(), Mode);
    if (Result == TWriteResult::Failed)
        Failure = errno;
    return Result;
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
        ::mkdir(Each->c_str(), 0755); // the user's alone: never writable by group or others
    }
}

void TDesktopMenu::Use(const fs::path& Path) {
    if (std::find(FilesUsed_.begin(), FilesUsed_.end(), Path) == FilesUsed_.end())
        FilesUsed_.push_back(Path);
}

std::optional<std::string> TDesktopMenu::CreateGroup(const std::string& Name) {
    const std::string Base = std::string(MenuVendor) + "-" + NameSlug(Name, "group");
    if (const auto Category = MainCategoryNamed(Name)) {
        CategoryGroups[Base] = *Category;
        return Base;
    }
    MakeFolders(Folders.Directories);
    for (int Attempt = 1; Attempt <= MaxIdAttempts; ++Attempt) {
        const std::string Id = NumberedId(Base, Attempt);
        if (Exists(DirectoryFile(Id))) {
            const auto Text = ReadSmallFile(DirectoryFile(Id));
            if (!Text || DesktopEntryValue(*Text, "Name") != Name)
                continue; // another group's id
            const auto Launchers = GroupLaunchers(Id);
            if (!Launchers || !WriteMenu(Id, *Launchers, true))
                return std::nullopt;
            Use(DirectoryFile(Id));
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
            for (const fs::path& Folder : Folders.MergeFolders) {
                if (Exists(Folder / (Id + ".menu")))
                    Remove(Folder / (Id + ".menu"));
            }
            return std::nullopt;
        }
        Use(DirectoryFile(Id));
        return Id;
    }
    Failure = EEXIST; // every id is another group's
    return std::nullopt;
}

bool TDesktopMenu::LauncherIdTaken(const std::string& Id) const {
    const std::string File = Id + ".desktop";
    if (Exists(Folders.Applications / File) || Exists(Folders.GroupApplications / File))
        return true;
    // A system launcher of the same id would be hidden by ours.
    return std::any_of(Xdg.DataDirs.begin(), Xdg.DataDirs.end(),
                       [&](const fs::path& Dir) { return Exists(Dir / "applications" / File); });
}

std::optional<fs::path> TDesktopMenu::SameLauncher(const std::vector<std::string>& Launchers,
                                                   const TLauncher& Launcher) const {
    const std::string Exec = UnescapeStringValue(LauncherExecValue(Launcher.Exec));
    for (const auto& File : Launchers) {
        for (const fs::path& Folder : {Folders.Applications, Folders.GroupApplications}) {
            const auto Text = ReadSmallFile(Folder / File);
            if (Text && DesktopEntryValue(*Text, "Name") == Launcher.Name &&
                DesktopEntryValue(*Text, "Exec") == Exec)
                return Folder / File;
        }
    }
    return std::nullopt;
}

bool TDesktopMenu::AddItem(const std::string& GroupId, TLauncher Launcher, const TItemPlacement& Placement) {
    auto Launchers = GroupLaunchers(GroupId);
    if (!Launchers)
        return false; // rewriting the menu now would drop the launchers it lists
    const auto Category = CategoryGroups.find(GroupId);
    const bool OwnMenu = Category == CategoryGroups.end();
    Launcher.Category = OwnMenu ? "X-" + GroupId : Category->second;
    const auto WithPictures = [&](const std::string& Id) {
        if (Placement.Pictures.empty())
            return true;
        Launcher.Icon = Id;
        return WritePictures(Id, Placement.Pictures);
    };
    // A re-install replaces its own launcher instead of adding a second one.
    if (const auto Same = SameLauncher(*Launchers, Launcher)) {
        if (!WithPictures(Same->stem().string()) ||
            Write(*Same, LauncherFileText(Launcher), TWriteMode::Replace) != TWriteResult::Written)
            return false;
        Use(*Same);
        return true;
    }
    const fs::path Folder = Placement.GroupOnly && OwnMenu ? Folders.GroupApplications : Folders.Applications;
    MakeFolders(Folder);
    const std::string Base = GroupId + "-" + NameSlug(Launcher.Name, "item");
    for (int Attempt = 1; Attempt <= MaxIdAttempts; ++Attempt) {
        const std::string Id = NumberedId(Base, Attempt);
        if (LauncherIdTaken(Id))
            continue;
        const fs::path File = Folder / (Id + ".desktop");
        if (!WithPictures(Id))
            return false;
        switch (Write(File, LauncherFileText(Launcher), TWriteMode::CreateNew)) {
        case TWriteResult::Exists:
            continue;
        case TWriteResult::Failed:
            return false;
        case TWriteResult::Written:
            break;
        }
        Launchers->push_back(Id + ".desktop");
        if (OwnMenu && !WriteMenu(GroupId, *Launchers)) {
            Remove(File);
            return false;
        }
        Use(File);
        return true;
    }
    Failure = EEXIST; // every id is taken
    return false;
}

// Each picture into the icon theme's folder of its size, named by the launcher's id.
bool TDesktopMenu::WritePictures(const std::string& LauncherId, const std::vector<TSizedPicture>& Pictures) {
    for (const TSizedPicture& Picture : Pictures) {
        const auto Bytes = ReadWholeFile(Picture.Path, TLinks::Follow, MaxReadSize);
        if (!Bytes) {
            Failure = errno;
            return false;
        }
        const fs::path Target = Folders.IconFile(Picture.Size, LauncherId);
        MakeFolders(Target.parent_path());
        if (Write(Target, *Bytes, TWriteMode::Replace) != TWriteResult::Written)
            return false;
        Use(Target);
    }
    return true;
}

std::optional<std::vector<std::string>> TDesktopMenu::GroupLaunchers(const std::string& GroupId) const {
    std::vector<std::string> Launchers;
    if (CategoryGroups.contains(GroupId)) {
        std::error_code Error;
        for (const auto& Entry : fs::directory_iterator(Folders.Applications, Error)) {
            const std::string Name = Entry.path().filename().string();
            if (!Name.starts_with(GroupId + "-") || !IsLauncherFileName(Name))
                continue;
            // Another group's id may begin the same: its launchers carry a category of their own.
            const auto Text = ReadSmallFile(Entry.path());
            if (Text && DesktopEntryValue(*Text, "Categories") == CategoryGroups.at(GroupId) + ";")
                Launchers.push_back(Name);
        }
        std::sort(Launchers.begin(), Launchers.end());
        return Launchers;
    }
    if (!Exists(MenuFile(GroupId)))
        return Launchers;
    const auto Text = ReadSmallFile(MenuFile(GroupId));
    if (!Text) {
        Failure = errno;
        return std::nullopt;
    }
    for (auto& File : MenuElementTexts(*Text, "Filename")) {
        if (IsLauncherFileName(File))
            Launchers.push_back(std::move(File));
    }
    return Launchers;
}

std::vector<fs::path> TDesktopMenu::MenuFolders() const {
    std::vector<fs::path> Chosen;
    std::vector<std::pair<dev_t, ino_t>> Seen;
    for (const fs::path& Folder : Folders.MergeFolders) {
        MakeFolders(Folder);
        struct stat Link {
        }, Target{};
        if (::lstat(Folder.c_str(), &Link) != 0 || ::stat(Folder.c_str(), &Target) != 0 ||
            !S_ISDIR(Target.st_mode))
            continue;
        const std::pair<dev_t, ino_t> Identity{Target.st_dev, Target.st_ino};
        if (std::find(Seen.begin(), Seen.end(), Identity) != Seen.end())
            continue; // a link to a folder written already, as the menu tools make for GNOME
        Seen.push_back(Identity);
        if (S_ISLNK(Link.st_mode) && !Chosen.empty())
            continue;
        Chosen.push_back(Folder);
    }
    return Chosen;
}

bool TDesktopMenu::WriteMenu(const std::string& GroupId, const std::vector<std::string>& Launchers,
                             bool MissingOnly) {
    const std::string Text =
        MergedMenuText(GroupId, GroupId + ".directory", Folders.GroupApplications.string(), Launchers);
    for (const fs::path& Folder : MenuFolders()) {
        const fs::path File = Folder / (GroupId + ".menu");
        if (!(MissingOnly && Exists(File)) && Write(File, Text, TWriteMode::Replace) != TWriteResult::Written)
            return false;
        Use(File);
    }
    return true;
}

std::vector<std::string> TDesktopMenu::GroupNames() const {
    std::vector<fs::path> ConfigDirs{Xdg.ConfigHome};
    ConfigDirs.insert(ConfigDirs.end(), Xdg.ConfigDirs.begin(), Xdg.ConfigDirs.end());
    std::vector<fs::path> DataDirs{Xdg.DataHome};
    DataDirs.insert(DataDirs.end(), Xdg.DataDirs.begin(), Xdg.DataDirs.end());

    std::vector<std::string> Names;
    const auto AddDirectoryName = [&](const std::string& DirectoryFileName) {
        for (const auto& Dir : DataDirs) {
            const auto Text = ReadSmallFile(Dir / "desktop-directories" / DirectoryFileName, TLinks::Follow);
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
            const auto Text = ReadSmallFile(MenuPath, TLinks::Follow);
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

std::optional<std::string> MainCategoryNamed(std::string_view GroupName) {
    for (const auto& Category : MainCategories) {
        if (SameLetters(GroupName, Category.Id))
            return std::string(Category.Id);
        for (const auto Title : Category.Titles) {
            if (!Title.empty() && SameLetters(GroupName, Title))
                return std::string(Category.Id);
        }
    }
    return std::nullopt;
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

// The launchers a group menu lists, when its text is in the very form this menu writes for the group Id
// (with the group's own launcher folder GroupApplications, or none as older installs wrote it): what tells a
// menu this product wrote from any other file of that name.
std::optional<std::vector<std::string>> OwnMenuLaunchers(std::string_view Text, const std::string& Id,
                                                         const fs::path& GroupApplications) {
    std::vector<std::string> Launchers = MenuElementTexts(Text, "Filename");
    const std::vector<std::string> AppDirs = MenuElementTexts(Text, "AppDir");
    if (AppDirs.size() > 1 || (AppDirs.size() == 1 && AppDirs.front() != GroupApplications.string()))
        return std::nullopt;
    const std::string AppDir = AppDirs.empty() ? std::string() : AppDirs.front();
    if (!std::all_of(Launchers.begin(), Launchers.end(), IsLauncherFileName) ||
        Text != MergedMenuText(Id, Id + ".directory", AppDir, Launchers))
        return std::nullopt;
    return Launchers;
}

// The menu's folders, each opened once by its path (they come from the user's settings, not from a log),
// and the files in them, each reached from its folder without following a link.
class TMenuFiles {
public:
    const TFolder& FolderOf(const fs::path& Path) {
        const fs::path Folder = Path.parent_path();
        auto Found = Open.find(Folder);
        if (Found == Open.end())
            Found = Open.emplace(Folder, TFolder::Open(Folder.string())).first;
        return Found->second;
    }
    bool Exists(const fs::path& Path) {
        const TFolder& Dir = FolderOf(Path);
        struct stat Info {};
        return Dir.IsOpen() && ::fstatat(Dir.Fd(), Path.filename().c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // True when the file is a regular one whose size and digest are the record's; nothing when that cannot be
    // told (its folder or the file cannot be opened or read), false for a file that is gone.
    std::optional<bool> Matches(const TWrittenFile& File) {
        const TFolder& Dir = FolderOf(File.Path);
        const TFd Opened(Dir.IsOpen() ? ::openat(Dir.Fd(), fs::path(File.Path).filename().c_str(),
                                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                      : -1);
        if (!Dir.IsOpen())
            return FolderGone(File.Path) ? std::optional<bool>(false) : std::nullopt;

        if (!Opened)
            return errno == ENOENT || errno == ELOOP || errno == ENXIO ? std::optional<bool>(false)
                                                                       : std::nullopt;
        struct stat Info {};
        if (::fstat(Opened.Get(), &Info) != 0 || !S_ISREG(Info.st_mode) ||
            static_cast<std::uint64_t>(Info.st_size) != File.Size)
            return false;
        const std::optional<std::string> Digest = Sha256OfFd(Opened.Get());
        if (!Digest || Digest->empty())
            return std::nullopt;
        return *Digest == File.Sha256;
    }
    // True when the folder of Path could not be opened because it is not there.
    bool FolderGone(const fs::path& Path) {
        struct stat Folder {};
        return !FolderOf(Path).IsOpen() && ::lstat(Path.parent_path().c_str(), &Folder) != 0 &&
               errno == ENOENT;
    }
    std::optional<std::string> Read(const fs::path& Path) {
        const TFolder& Dir = FolderOf(Path);
        struct stat Info {};
        if (!Dir.IsOpen())
            return std::nullopt;
        return ReadWholeFileAt(Dir.Fd(), Path.filename().string(), Info, MaxReadSize);
    }

private:
    std::map<fs::path, TFolder> Open;
};

} // namespace

TMenuRemoval RemoveMenuFiles(const TMenuFolders& Folders, const std::vector<TWrittenFile>& Files,
                             TMenuWatcher* Watcher) {
    TMenuRemoval Result;
    TMenuFiles Menu;
    const auto Kind = [&](const TWrittenFile& File) { return Folders.KindOf(File.Path); };
    const auto Remove = [&](const TWrittenFile& File) {
        if (Watcher != nullptr)
            Watcher->BeforeChange(File.Path);
        const TFolder& Dir = Menu.FolderOf(File.Path);
        if (!Dir.IsOpen() ||
            (::unlinkat(Dir.Fd(), fs::path(File.Path).filename().c_str(), 0) != 0 && errno != ENOENT)) {
            Result.Failed.push_back(File.Path);
            Result.Left.push_back(File);
        }
    };
    // A file that cannot be told from the one written stays, and in the log.
    const auto RemoveWhenMatching = [&](const TWrittenFile& File) {
        const std::optional<bool> Same = Menu.Matches(File);
        if (!Same) {
            Result.Failed.push_back(File.Path);
            Result.Left.push_back(File);
        } else if (*Same) {
            Remove(File);
        }
    };
    // A .directory file whose group menu the log no longer lists (an uninstall that stopped took it away).
    const auto HasMenu = [&](const TWrittenFile& Directory) {
        return std::any_of(Files.begin(), Files.end(), [&](const TWrittenFile& Each) {
            return Kind(Each) == mkGroupMenu && fs::path(Each.Path).stem() == fs::path(Directory.Path).stem();
        });
    };
    // Launchers, pictures and such .directory files; a group's files go with its menu.
    for (const TWrittenFile& File : Files) {
        if (!Kind(File))
            Result.Ignored.push_back(File.Path);
        else if (Kind(File) == mkLauncher || Kind(File) == mkPicture ||
                 (Kind(File) == mkDirectory && !HasMenu(File)))
            RemoveWhenMatching(File);
    }
    for (const TWrittenFile& File : Files) {
        if (Kind(File) != mkGroupMenu)
            continue;
        const bool Open = Menu.FolderOf(File.Path).IsOpen();
        if (Open ? !Menu.Exists(File.Path) : Menu.FolderGone(File.Path))
            continue; // gone already
        const auto Text = Open ? Menu.Read(File.Path) : std::nullopt;
        if (!Text) {
            Result.Failed.push_back(File.Path);
            Result.Left.push_back(File);
            continue;
        }
        const std::string Id = fs::path(File.Path).stem().string();
        const std::optional<std::vector<std::string>> Listed =
            OwnMenuLaunchers(*Text, Id, Folders.GroupApplications);
        if (!Listed)
            continue; // not a menu as this product writes it: left as it is
        std::vector<std::string> Launchers;
        for (const std::string& Launcher : *Listed) {
            // Gone from both launcher folders: taken away now or by an uninstall that stopped later.
            if (Menu.Exists(Folders.Applications / Launcher) ||
                Menu.Exists(Folders.GroupApplications / Launcher))
                Launchers.push_back(Launcher);
        }
        if (Launchers.empty()) {
            Remove(File);
            for (const TWrittenFile& Directory : Files) {
                if (Kind(Directory) == mkDirectory && fs::path(Directory.Path).stem() == Id)
                    RemoveWhenMatching(Directory);
            }
            continue;
        }
        // The group stays, with its .directory file (once for all the group's menus), and so in the log of
        // what is still installed.
        Result.Left.push_back(File);
        for (const TWrittenFile& Directory : Files) {
            const auto Kept = [&](const TWrittenFile& Each) { return Each.Path == Directory.Path; };
            if (Kind(Directory) == mkDirectory && fs::path(Directory.Path).stem() == Id &&
                std::none_of(Result.Left.begin(), Result.Left.end(), Kept))
                Result.Left.push_back(Directory);
        }
        if (Launchers == *Listed)
            continue;
        if (Watcher != nullptr)
            Watcher->BeforeChange(File.Path);
        const auto AppDirs = MenuElementTexts(*Text, "AppDir"); // as checked above
        const std::string AppDir = AppDirs.empty() ? std::string() : AppDirs.front();
        if (WriteFileAtomically(File.Path, MergedMenuText(Id, Id + ".directory", AppDir, Launchers),
                                0644 & ~CurrentUmask(), TWriteMode::Replace,
                                &Menu.FolderOf(File.Path)) != TWriteResult::Written)
            Result.Failed.push_back(File.Path);
    }
    return Result;
}

} // namespace install::progman
