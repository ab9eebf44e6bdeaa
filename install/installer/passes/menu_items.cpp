// The checks of group names and items.
#include "installer/passes/menu_items.h"

#include "progman/progman.h"
#include "text/text_length.h"
#include "text/text_limit.h"

#include <stdexcept>

namespace install {

namespace {

// Turns the reason UnusablePart gives into an exception and returns quietly when there is none.
// What opens the message, so one function serves group names, item names and commands.
void RequireUsable(std::string_view Part, bool IsName, std::string_view What) {
    if (const auto Why = UnusablePart(Part, IsName))
        throw std::runtime_error(std::string(What) + " \"" + std::string(Part) +
                                 "\" cannot be used: " + *Why);
}

// How a long name is shown in a message: its first characters and an ellipsis.
constexpr std::size_t ShownNameLength = 40;

std::string ShownName(std::string_view Name) {
    // Up to 40 characters a name is shown whole. One of 41 is shown as its first 39 and three
    // dots; PrefixBytes is needed because substr counts bytes while the limit counts characters.
    if (TextLength(Name) <= ShownNameLength)
        return std::string(Name);
    return std::string(Name.substr(0, PrefixBytes(Name, ShownNameLength - 1))) + "...";
}

// A command text that would be cut when it is sent, said of what the user named: What and its name, and
// which of the user's texts make it long.
void RequireWhole(const std::string& CommandText, std::string_view What, std::string_view Name,
                  std::string_view TooLong) {
    // The whole command text is measured, not the name alone: the words around the name use up
    // room too, so a name shorter than the limit can still be refused.
    const std::size_t Length = TextLength(CommandText);
    if (Length > MaxStringLength)
        throw std::runtime_error(std::string(What) + " \"" + ShownName(Name) +
                                 "\" cannot be made: " + std::string(TooLong) +
                                 " is too long (the menu would need " + std::to_string(Length) +
                                 " characters for it, at most " + std::to_string(MaxStringLength) + " fit)");
}

} // namespace

std::optional<std::string> UnusablePart(std::string_view Part, bool IsName) {
    if (!IsUtf8Text(Part))
        return "it is not UTF-8 text";
    if (HoldsControlCharacter(Part, !IsName))
        return "it holds a control character";
    // Just the pair is refused. "Tools (old)" passes, while "Tools (old)]" does not.
    if (Part.find(")]") != std::string_view::npos)
        return "it holds \")]\"";
    // A command line may hold "[", so this test applies to names alone.
    if (IsName && Part.find('[') != std::string_view::npos)
        return "it holds \"[\"";
    return std::nullopt;
}

void CheckGroupName(const std::string& Group) {
    if (Group.empty())
        throw std::runtime_error("Error creating group \"\"");
    // This runs before the length checks, so ShownName shortens only names that have already
    // passed as UTF-8.
    RequireUsable(Group, true, "The group name");
    // The name is carried by both the create and the show command, so both texts have to fit; the
    // first that does not raises the error.
    for (const std::string& Command : {progman::TProgMan::CreateGroupText(Group),
                                       progman::TProgMan::ShowGroupText(Group, progman::activateNormalSize)})
        RequireWhole(Command, "The menu group", Group, "the name");
}

void CheckMenuItem(const std::string& CmdLine, const std::string& ItemName) {
    RequireUsable(CmdLine, false, "The menu command");
    RequireUsable(ItemName, true, "The menu item name");
    // The text is measured with an empty icon, so the length of an icon file plays no part here;
    // IsUsableItem counts it. An item without a name is called by its command line in the message.
    RequireWhole(progman::TProgMan::AddItemText(CmdLine, ItemName, ""), "The menu item",
                 ItemName.empty() ? CmdLine : ItemName, "the name or folder");
}

// Answers with false where CheckMenuItem raises, and measures the text with its real icon. The
// command text is built only after both parts have passed.
bool IsUsableItem(const std::string& CmdLine, const std::string& ItemName, const std::string& IconFile) {
    return !UnusablePart(CmdLine, false) && !UnusablePart(ItemName, true) &&
           TextLength(progman::TProgMan::AddItemText(CmdLine, ItemName, IconFile)) <= MaxStringLength;
}

} // namespace install
