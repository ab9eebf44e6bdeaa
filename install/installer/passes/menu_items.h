// The checks of the program group and its items before anything is sent: names and commands a command text
// can carry whole and unambiguously.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace install {

// Why a part of a program-group command cannot be carried unambiguously, or nothing when it can: text that is
// not UTF-8, a control character (a TAB is allowed in a command line), ")]", and in a name "[".
std::optional<std::string> UnusablePart(std::string_view Part, bool IsName);

// Raises "The group name "%s" cannot be used: <why>", "The menu group "%s" cannot be made: the name is too
// long (...)" where the 255-character limit would cut its command text, or "Error creating group """ for an
// empty name, which the menu cannot make.
void CheckGroupName(const std::string& Group);

// Raises "The menu command "%s" cannot be used: <why>", "The menu item name "%s" cannot be used: <why>" or
// "The menu item "%s" cannot be made: the name or folder is too long (...)" when the item's command text
// would be cut.
void CheckMenuItem(const std::string& CmdLine, const std::string& ItemName);

// True when the item's command text can be sent whole and unambiguously.
bool IsUsableItem(const std::string& CmdLine, const std::string& ItemName, const std::string& IconFile);

} // namespace install
