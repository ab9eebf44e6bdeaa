// TProgMan: creates a program group and its items through a conversation with the "progman" service.
#pragma once

#include "progman/dde_client.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace install::progman {

// How the group is shown once it is made. ORDER ACTIVATE TYPES: ShowCommands in progman.cpp follows this
// order.
enum TActivateType : std::uint8_t {
    activateNormalSize, // 0, show command 1
    activateAndIconize, // 1, show command 2
    activateMaximize,   // 2, show command 3
    iconizeNoActivate,  // 3, show command 7
};
inline constexpr std::size_t ActivateTypeCount = 4;

// The show command that ShowGroup sends for an activate type.
int ShowCommand(TActivateType Type);

// One program item of the group: its command line, its name and its icon file, the last two optional. The
// three stay apart all the way to the menu, so that any of them may hold a comma.
struct TProgramItem {
    std::string CmdLine;
    std::string ItemName;
    std::string IconFile;
    bool operator==(const TProgramItem&) const = default;
};

// The installer sets programGroup and programItems, then calls MakeGroup once. Every command text is at most
// 255 characters (characters of UTF-8 text, bytes of other text), its CR LF included; names and parts are
// inserted as they are, except that a part holding a comma or a quote is quoted (QuotedArgument) so that it
// arrives whole.
class TProgMan : public TDdeClientConv {
public:
    using TNotifyEvent = std::function<void(TProgMan& Sender)>;

    explicit TProgMan(TDdeConnector Connector = ConnectDdeService);
    ~TProgMan() override;

    TNotifyEvent OnGroupError; // the CreateGroup command failed: not handed over, or refused by the manager
    TNotifyEvent OnItemError;  // an AddItem command failed (once per item)
    std::string programGroup;  // the group to make; at most 255 characters are used
    std::vector<TProgramItem> programItems; // one per item; owned, never replaced as an object
    TActivateType ShowGroup = activateNormalSize;

    // Puts the items of Lines into programItems, each line "command line,item name,icon file" cut into its
    // parts at its first commas (SplitItem).
    void SetProgramItems(const std::vector<std::string>& Lines);

    // Connects, sends CreateGroup and ShowGroup for programGroup and one AddItem per line of programItems,
    // and closes the conversation again. Failures reach only OnGroupError and OnItemError.
    void MakeGroup();
    // Opens the conversation with service "progman" on the conversation's current topic; failure is silent.
    void Connect();
    // Sends "[CreateGroup(GroupName)]" and waits for the answer (OnGroupError when it fails), then
    // "[ShowGroup(GroupName,n)]" with n the show command of ShowGroup (its failure ignored).
    void CreateGroup(const std::string& GroupName);
    // Sends "[AddItem(CmdLine,ItemName,IconFile)]", leaving out each empty ItemName or IconFile with its
    // comma, and waits for the answer (OnItemError when it fails).
    void AddItem(const std::string& CmdLine, const std::string& ItemName, const std::string& IconFile);
    // The command texts before the cut to 255 characters, CR LF included: each part cut to 255 characters,
    // the whole not. A text longer than 255 characters (TextLength) would be cut when it is sent.
    static std::string CreateGroupText(const std::string& GroupName);
    static std::string ShowGroupText(const std::string& GroupName, TActivateType Show);
    static std::string AddItemText(const std::string& CmdLine, const std::string& ItemName,
                                   const std::string& IconFile);

    // Cuts Line at its first three commas into up to three parts; text after a third comma is dropped.
    static void SplitItem(const std::string& Line, std::string& Part1, std::string& Part2,
                          std::string& Part3);
};

} // namespace install::progman
