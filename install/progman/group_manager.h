// The in-process program-group manager behind the "progman" service: its commands carried out on the desktop
// menu.
#pragma once

#include "progman/dde_client.h"
#include "progman/desktop_menu.h"
#include "progman/progman_commands.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install::progman {

// What every launcher of a conversation gets besides its command and name: a comment (none when empty), the
// keywords a desktop's search finds it by, and whether it is listed only in its group (TItemPlacement).
struct TLauncherDetails {
    std::string Comment;
    std::vector<std::string> Keywords;
    bool GroupOnly = false;
};

// One conversation with the manager. Execute carries out every command of an execute string in order and
// stops at the first that fails; a string that does not parse carries out nothing.
// - [CreateGroup(name)] makes the submenu, or finds the existing one of that name, and makes it current.
// - [ShowGroup(name,n)] is accepted: a menu has no group window to show.
// - [AddItem(cmd,name,icon)] adds a launcher to the current group; an argument wholly in quotes is what
//   stands between them (Unquoted). cmd is split into program and arguments;
//   a program found in the current folder, or given by a relative path, is made absolute; a cmd that names an
//   existing executable file as a whole is that program alone, blanks included. An empty name gives the
//   program's file name. The icon is a picture's path, made absolute, or the name of a theme icon (no '/'
//   and no such file); without one, the pictures "icons/<program>-<size>.png" beside the program go into the
//   user's icon theme, else a picture named like the program (.png, then .svg) beside it is the icon. The
//   program's file name is the class of its windows (StartupWMClass), as Qt and most toolkits name it.
// Names that are not valid UTF-8 are read as Windows-1252; a command line or icon that is not valid UTF-8
// fails. Request("Groups") answers the names of the menu's groups, each followed by CR LF.
class TProgramGroupManager final : public TDdeServerConv {
public:
    explicit TProgramGroupManager(TDesktopMenu DesktopMenu);

    bool Execute(std::string_view Command) override;
    std::optional<std::string> Request(std::string_view Item) override;
    void SetLauncherDetails(TLauncherDetails NewDetails) { Details = std::move(NewDetails); }
    // The menu the commands are carried out on.
    TDesktopMenu& Menu() { return Menu_; }
    // The program and arguments of each launcher added, in order.
    const std::vector<std::vector<std::string>>& ProgramsAdded() const { return Programs; }

private:
    bool CarryOut(const TProgmanCommand& Command);
    bool CreateGroup(const TProgmanCommand& Command);
    bool AddItem(const TProgmanCommand& Command);

    TDesktopMenu Menu_;
    TLauncherDetails Details;
    std::optional<std::string> CurrentGroupId; // the group AddItem adds to
    std::vector<std::vector<std::string>> Programs;
};

} // namespace install::progman
