// The checks of group names and items.
#include "installer/passes/menu_items.h"

#include "progman/progman.h"
#include "text/text_length.h"
#include "text/text_limit.h"

#include <stdexcept>

namespace install {

namespace {

bool HoldsControlCharacter(std::string_view Text, bool TabAllowed) {
    for (const char C : Text) {
        const auto U = static_cast<unsigned char>(C);
        if ((U < 0x20 && !(TabAllowed && C == '\t')) || U == 0x7F)
            return true;
    }
    return false;
}

void RequireUsable(std::string_view Part, bool IsName, std::string_view What) {
    if (const auto Why = UnusablePart(Part, IsName))
        throw std::runtime_error(std::string(What) + " \"" + std::string(Part) +
                                 "\" cannot be used: " + *Why);
}

// A command text that would be cut when it is sent.
void RequireWhole(const std::string& CommandText) {
    if (TextLength(CommandText) > MaxStringLength)
        throw ETextTooLong(CommandText.substr(0, CommandText.size() - 2)); // without its CR LF
}

} // namespace

std::optional<std::string> UnusablePart(std::string_view Part, bool IsName) {
    if (!IsUtf8Text(Part))
        return "it is not UTF-8 text";
    if (HoldsControlCharacter(Part, !IsName))
        return "it holds a control character";
    if (Part.find(")]") != std::string_view::npos)
        return "it holds \")]\"";
    if (IsName && Part.find('[') != std::string_view::npos)
        return "it holds \"[\"";
    return std::nullopt;
}

void CheckGroupName(const std::string& Group) {
    if (Group.empty())
        throw std::runtime_error("Error creating group \"\"");
    RequireUsable(Group, true, "The group name");
    RequireWhole(progman::TProgMan::CreateGroupText(Group));
    RequireWhole(progman::TProgMan::ShowGroupText(Group, progman::activateNormalSize));
}

void CheckMenuItem(const std::string& CmdLine, const std::string& ItemName) {
    RequireUsable(CmdLine, false, "The menu command");
    RequireUsable(ItemName, true, "The menu item name");
    RequireWhole(progman::TProgMan::AddItemText(CmdLine, ItemName, ""));
}

bool IsUsableItem(const std::string& CmdLine, const std::string& ItemName) {
    return !UnusablePart(CmdLine, false) && !UnusablePart(ItemName, true) &&
           TextLength(progman::TProgMan::AddItemText(CmdLine, ItemName, "")) <= MaxStringLength;
}

} // namespace install
