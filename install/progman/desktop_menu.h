// The current user's freedesktop.org application menu: groups as submenus, program items as launchers.
#pragma once

#include "progman/desktop_entry.h"

#include <filesystem>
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

    // The folders from the environment; nothing when no home folder can be found.
    static std::optional<TXdgFolders> FromEnvironment();
};

// A group is a submenu of Applications, made of
//   DataHome/desktop-directories/<id>.directory         its name,
//   ConfigHome/menus/applications-merged/<id>.menu       the submenu and the list of its launchers,
// and each item a launcher DataHome/applications/<item id>.desktop. Ids are the vendor prefix and a readable
// form of the name made only of a-z, 0-9 and '-', with "-2", "-3"... added until the id is free or belongs to
// that very name, so a name never becomes a path component and two names never share an id. Every file is
// written atomically; an operation that fails leaves no file of its own behind.
class TDesktopMenu {
public:
    explicit TDesktopMenu(TXdgFolders Folders, std::string VendorName = "install");

    // The id of the group with this exact name, made now (folders, .directory, .menu) when it does not exist
    // yet; nothing when it cannot be made. An existing group keeps its launchers.
    std::optional<std::string> CreateGroup(const std::string& Name);
    // Adds a launcher to the group made by CreateGroup. A launcher of the group with the same name and the
    // same command is replaced by it; items of the same name with other commands are two launchers.
    bool AddItem(const std::string& GroupId, const TLauncher& Launcher);
    // The names of the submenus that the merged menus of the user and of the system folders show, in the
    // order of the config folders and then of the file names, each once.
    std::vector<std::string> GroupNames() const;

private:
    std::filesystem::path DirectoryFile(const std::string& Id) const;
    std::filesystem::path MenuFile(const std::string& Id) const;
    std::filesystem::path LauncherFile(const std::string& Id) const;
    bool LauncherIdTaken(const std::string& Id) const;
    // The file, among Launchers (launcher file names), of the launcher with Launcher's name and command.
    std::optional<std::string> SameLauncher(const std::vector<std::string>& Launchers,
                                            const TLauncher& Launcher) const;
    // The launcher files the group's menu lists (none when it has no menu file); nothing when it cannot be
    // read.
    std::optional<std::vector<std::string>> MenuLaunchers(const std::string& GroupId) const;
    bool WriteMenu(const std::string& GroupId, const std::vector<std::string>& Launchers) const;
    void LinkGnomeMergeFolder() const;

    TXdgFolders Xdg;
    std::string Vendor;
};

// The registered main category a group's launchers get: the one the group name names (as "Game" or "Games",
// without regard to case), otherwise Utility.
std::string CategoryForGroup(std::string_view GroupName);

// A readable id part for a name: ASCII letters (lowered) and digits, each other run of characters one '-', at
// most 40 characters; Fallback when nothing is left.
std::string NameSlug(std::string_view Name, std::string_view Fallback);

} // namespace install::progman
