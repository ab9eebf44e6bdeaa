// The current user's freedesktop.org application menu: groups as submenus, program items as launchers.
#pragma once

#include "files/atomic_file.h"
#include "files/folder_lock.h"
#include "files/written_file.h"
#include "progman/desktop_entry.h"

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace install::progman {

// The base folders of the XDG Base Directory rules. A variable that is unset, empty or relative counts as
// unset.
struct TXdgFolders {
    std::filesystem::path DataHome;                // XDG_DATA_HOME, else ~/.local/share
    std::filesystem::path ConfigHome;              // XDG_CONFIG_HOME, else ~/.config
    std::vector<std::filesystem::path> DataDirs;   // XDG_DATA_DIRS, else /usr/local/share:/usr/share
    std::vector<std::filesystem::path> ConfigDirs; // XDG_CONFIG_DIRS, else /etc/xdg
    // XDG_MENU_PREFIX, the running desktop's menu file prefix ("gnome-"): empty unless it is made of letters,
    // digits, '-', '_' and '.' only, so that it can be put into a folder name.
    std::string MenuPrefix;

    // The folders from the environment; nothing when no home folder can be found.
    static std::optional<TXdgFolders> FromEnvironment();
};

// Every file the installer's menu writes is named "<vendor>-<id>" and a suffix: no other file of the user's
// menu folders is its.
inline constexpr std::string_view MenuVendor = "install";

// The kinds of file the installer's menu writes, each in folders of its own.
enum TMenuFileKind { mkLauncher, mkDirectory, mkGroupMenu, mkPicture };

// The prefixes of the common desktops' own menu files, as their Debian packages ship them in /etc/xdg/menus
// (gnome-menus, libgarcon-common, mate-menus, lxmenu-data, lxqt-panel, cinnamon-common): each reads merged
// menus from "<prefix>applications-merged". KDE Plasma's menu (libkf5service-data) reads applications-merged.
inline constexpr std::array<std::string_view, 6> DesktopMenuPrefixes = {"gnome-", "xfce-", "mate-",
                                                                        "lxde-",  "lxqt-", "cinnamon-"};

// The folders of the user's menu that the installer writes into.
struct TMenuFolders {
    std::filesystem::path Applications; // DataHome/applications: the launchers
    std::filesystem::path
        GroupApplications;             // DataHome/<vendor>-applications: launchers only their group lists
    std::filesystem::path Directories; // DataHome/desktop-directories: the groups' names
    std::filesystem::path Merged; // ConfigHome/menus/applications-merged: the groups' menus, as read first
    // Merged, then ConfigHome/menus/<prefix>applications-merged for each desktop of DesktopMenuPrefixes and
    // for the running desktop's prefix: every group menu has a copy in each.
    std::vector<std::filesystem::path> MergeFolders;
    std::filesystem::path Icons; // DataHome/icons/hicolor: the launchers' pictures, a folder per size

    explicit TMenuFolders(const TXdgFolders& Folders);
    // The folders the menu's files stand in (the pictures' below Icons).
    std::vector<std::filesystem::path> FileFolders() const;
    // The one rule for which files of the user's menu are this product's: a name the menu writes (the vendor
    // prefix, then only a-z, 0-9 and '-', then the kind's suffix) directly in a folder of its kind. The
    // kind of Path, or nothing for every other path: uninstall touches no other file of the menu.
    std::optional<TMenuFileKind> KindOf(const std::filesystem::path& Path) const;
    // True when Path is one of the folders the menu may make: a folder of its files or one above it.
    bool MayMake(const std::filesystem::path& Path) const;
    // The picture of a launcher (its id) at one size, in the user's icon theme.
    std::filesystem::path IconFile(int Size, std::string_view Id) const;
};

// Told of every change the menu makes to the file system before it makes it, so that it can be undone.
class TMenuWatcher {
public:
    virtual ~TMenuWatcher() = default;
    // Before the file or link Path is made, replaced or removed.
    virtual void BeforeChange(const std::filesystem::path& Path) = 0;
    // Before the folder Path, which does not exist, is made; parents come first.
    virtual void BeforeFolder(const std::filesystem::path& Path) = 0;
};

// The lock of the user's menu, its lock file in the merged menus' folder. With a watcher the folder is made
// first when it is missing, each folder told to it; without one, nothing is locked when the folder is
// missing. Raises EFolderBusy as TFolderLock does, also when other users can change the folder.
std::optional<TFolderLock> LockMenuFolder(const TMenuFolders& Folders, TMenuWatcher* MakeWith);

// A picture of a launcher at one of the icon theme's sizes.
struct TSizedPicture {
    int Size = 0; // width and height in pixels
    std::string Path;
};

// How a launcher is placed in its group.
struct TItemPlacement {
    // Listed only in the group's submenu, not in menus and app grids that show every launcher (the group's
    // uninstall item).
    bool GroupOnly = false;
    // The pictures to put into the user's icon theme; the launcher then names its icon by its id.
    std::vector<TSizedPicture> Pictures;
};

// A group is a submenu of Applications, made of
//   DataHome/desktop-directories/<id>.directory         its name,
//   <each merge folder>/<id>.menu                       the submenu and the list of its launchers,
// and each item a launcher DataHome/applications/<item id>.desktop, filed under the group's own category
// (X-<id>) so that no category menu lists it a second time. A group named like a main category ("Games") is
// that category's menu: it has no files of its own, its launchers carry the category. Ids are the vendor
// prefix and a readable form of the name made only of a-z, 0-9 and '-', with "-2", "-3"... added until the
// id is free or belongs to that very name, so a name never becomes a path component and two names never share
// an id. Every file is written atomically; an operation that fails leaves no file of its own behind.
class TDesktopMenu {
public:
    explicit TDesktopMenu(TXdgFolders Folders);

    // Tells Watcher of each change from now on; none when null.
    void SetWatcher(TMenuWatcher* NewWatcher) { Watcher = NewWatcher; }
    // The files of the groups and launchers CreateGroup and AddItem made or found, each once, in order.
    const std::vector<std::filesystem::path>& FilesUsed() const { return FilesUsed_; }

    // The id of the group with this exact name, made now (folders, .directory, .menu) when it does not exist
    // yet; nothing when it cannot be made. An existing group keeps its launchers.
    std::optional<std::string> CreateGroup(const std::string& Name);
    // Adds a launcher to the group made by CreateGroup; the menu sets its category (and its icon, when
    // pictures are given). A launcher of the group with the same name and the same command is replaced by
    // it; items of the same name with other commands are two launchers.
    bool AddItem(const std::string& GroupId, TLauncher Launcher, const TItemPlacement& Placement);
    // The names of the submenus that the merged menus of the user and of the system folders show, in the
    // order of the config folders and then of the file names, each once.
    std::vector<std::string> GroupNames() const;
    // Why the last CreateGroup or AddItem that failed did: the errno of the step that failed.
    int FailureReason() const { return Failure; }

private:
    std::filesystem::path DirectoryFile(const std::string& Id) const;
    std::filesystem::path MenuFile(const std::string& Id) const;
    bool LauncherIdTaken(const std::string& Id) const;
    // The launcher file, among Launchers (launcher file names), with Launcher's name and command.
    std::optional<std::filesystem::path> SameLauncher(const std::vector<std::string>& Launchers,
                                                      const TLauncher& Launcher) const;
    // The launcher files of the group: those its menu lists (none when it has no menu file), or for a
    // category's group those named by its id; nothing when they cannot be read.
    std::optional<std::vector<std::string>> GroupLaunchers(const std::string& GroupId) const;
    // The merge folders to write a group menu into, made when missing: each folder once, and none that is
    // a link of someone else's (only the first is taken as it is).
    std::vector<std::filesystem::path> MenuFolders() const;
    // Writes the group's menu into every merge folder, or only where it is missing.
    bool WriteMenu(const std::string& GroupId, const std::vector<std::string>& Launchers,
                   bool MissingOnly = false);
    bool WritePictures(const std::string& LauncherId, const std::vector<TSizedPicture>& Pictures);
    // The changes themselves, each told to the watcher first.
    TWriteResult Write(const std::filesystem::path& Path, std::string_view Text, TWriteMode Mode) const;
    void Remove(const std::filesystem::path& Path) const;
    void MakeFolders(const std::filesystem::path& Folder) const;
    void Use(const std::filesystem::path& Path);

    TXdgFolders Xdg;
    TMenuFolders Folders;
    TMenuWatcher* Watcher = nullptr;
    std::vector<std::filesystem::path> FilesUsed_;
    mutable int Failure = 0;
    std::map<std::string, std::string>
        CategoryGroups; // the groups that are a category's menu: their category
};

// What RemoveMenuFiles did not take away.
struct TMenuRemoval {
    std::vector<TWrittenFile> Left;   // files of the install still there, as it wrote them
    std::vector<std::string> Failed;  // paths that could not be changed
    std::vector<std::string> Ignored; // records that name no file of this product's (KindOf)
};

// Takes one install's menu files (Files, with the digests of what it wrote) out of the user's menu. Only the
// files KindOf names are looked at, each opened in its folder without following a link, and only a file whose
// content is what this product wrote is changed: a launcher, picture or .directory file whose type, size
// and digest match its record is removed; a group menu in the very form the menu writes loses the launchers
// that are in neither launcher folder any more, and goes, with its .directory file, when no launcher is left
// in it. A file that cannot be looked at or read is Failed and Left, as a group that stays is Left. Watcher,
// when given, is told of every change first.
TMenuRemoval RemoveMenuFiles(const TMenuFolders& Folders, const std::vector<TWrittenFile>& Files,
                             TMenuWatcher* Watcher);

// The registered main category that a group name names (as "Game" or "Games", without regard to case), if
// any.
std::optional<std::string> MainCategoryNamed(std::string_view GroupName);

// A readable id part for a name: ASCII letters (lowered) and digits, each other run of characters one '-', at
// most 40 characters; Fallback when nothing is left.
std::string NameSlug(std::string_view Name, std::string_view Fallback);

} // namespace install::progman
