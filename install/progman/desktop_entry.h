// Desktop Entry and menu file texts: escaping of values, Exec quoting, and reading a key back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace install::progman {

// A value of a string key: '\' TAB LF CR written as \\ \t \n \r, and blanks at either end as \s so that
// readers that trim values keep them.
std::string EscapeStringValue(std::string_view Value);
// The inverse of EscapeStringValue (and of every escape a Desktop Entry string may hold); an unknown escape
// stays as written.
std::string UnescapeStringValue(std::string_view Raw);

// One Exec argument: quoted in "..." when it is empty or holds a reserved character, and inside the quotes
// the characters " ` $ and backslash each preceded by a backslash; a literal '%' becomes %%.
std::string QuoteExecArgument(std::string_view Arg);
// The Exec value for exactly these arguments: each quoted as needed, joined by blanks, then string-escaped.
std::string ExecValue(const std::vector<std::string>& Args);
// The Exec value of a launcher that starts exactly Args. GLib refuses to load an entry whose program path
// holds a "%%", although the Desktop Entry rules allow it; such a program is started through env (or, when
// its path also holds a '=', which env would read as a variable, through sh), which every desktop accepts.
std::string LauncherExecValue(const std::vector<std::string>& Args);

// Text for XML character data and attribute values: & < > " ' as entities.
std::string EscapeXml(std::string_view Text);
// The inverse for the five entities and numeric character references; other text stays as written.
std::string UnescapeXml(std::string_view Text);

// What a launcher file holds. Icon, Comment and WmClass may be empty (no such line).
struct TLauncher {
    std::string Name;
    std::vector<std::string> Exec; // program and arguments, never empty
    std::string Icon;              // an icon of the theme, or a picture's whole path
    std::string Category;          // a registered main category, or the group's own (X-...)
    std::string Comment;
    std::vector<std::string> Keywords;
    std::string WmClass; // the class of the program's windows, so that the desktop matches them to it
};

std::string LauncherFileText(const TLauncher& Launcher);
std::string DirectoryFileText(std::string_view Name);
// A merged menu that adds one submenu to Applications: its name, its .directory file, the folder of the
// launchers that only this submenu lists (none when empty) and the launchers it lists.
std::string MergedMenuText(std::string_view MenuName, std::string_view DirectoryFile, std::string_view AppDir,
                           const std::vector<std::string>& DesktopFiles);

// The unescaped value of Key in the [Desktop Entry] group of a key file text, if present.
std::optional<std::string> DesktopEntryValue(std::string_view FileText, std::string_view Key);
// The unescaped texts of every <Element>...</Element> in a menu file text, comments skipped.
std::vector<std::string> MenuElementTexts(std::string_view FileText, std::string_view Element);

} // namespace install::progman
