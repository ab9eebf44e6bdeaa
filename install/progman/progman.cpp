// TProgMan: creates a program group and its items through a conversation with the "progman" service.
#include "progman/progman.h"

#include "progman/progman_commands.h"
#include "text/text_length.h"

namespace install::progman {

namespace {

constexpr std::size_t MaxText = 255;

// ORDER ACTIVATE TYPES: the show command of each TActivateType.
constexpr std::array<int, ActivateTypeCount> ShowCommands = {1, 2, 3, 7};
static_assert(ShowCommands.size() == iconizeNoActivate + 1);

std::string Cut(std::string Text) {
    Text.resize(PrefixBytes(Text, MaxText));
    return Text;
}

} // namespace

int ShowCommand(TActivateType Type) {
    return Type < ShowCommands.size() ? ShowCommands[Type] : ShowCommands[activateNormalSize];
}

TProgMan::TProgMan(TDdeConnector Connector) : TDdeClientConv(std::move(Connector)) {}

TProgMan::~TProgMan() {
    CloseLink();
}

void TProgMan::SetProgramItems(const std::vector<std::string>& Lines) {
    programItems.clear();
    for (const std::string& Line : Lines) {
        TProgramItem Item;
        SplitItem(Line, Item.CmdLine, Item.ItemName, Item.IconFile);
        programItems.push_back(std::move(Item));
    }
}

void TProgMan::MakeGroup() {
    Connect();
    CreateGroup(programGroup);
    for (const TProgramItem& Item : programItems)
        AddItem(Item.CmdLine, Item.ItemName, Item.IconFile);
    CloseLink();
}

void TProgMan::Connect() {
    SetConnectMode(ddeAutomatic);
    const std::string CurrentTopic = DdeTopic();
    SetLink("progman", CurrentTopic);
    OpenLink(); // whether Program Manager answered shows in the commands that follow
}

std::string TProgMan::CreateGroupText(const std::string& GroupName) {
    return "[CreateGroup(" + Cut(GroupName) + ")]\r\n";
}

std::string TProgMan::ShowGroupText(const std::string& GroupName, TActivateType Show) {
    return "[ShowGroup(" + Cut(GroupName) + "," + std::to_string(ShowCommand(Show)) + ")]\r\n";
}

std::string TProgMan::AddItemText(const std::string& CmdLine, const std::string& ItemName,
                                  const std::string& IconFile) {
    std::string Command = "[AddItem(" + QuotedArgument(Cut(CmdLine));
    if (!ItemName.empty())
        Command += "," + QuotedArgument(Cut(ItemName));
    if (!IconFile.empty())
        Command += "," + QuotedArgument(Cut(IconFile));
    return Command + ")]\r\n";
}

// The group and item commands wait for the manager's answer, so that a command it refuses reaches the error
// events, not only one that could not be handed over.
void TProgMan::CreateGroup(const std::string& GroupName) {
    const std::string Create = Cut(CreateGroupText(GroupName));
    if (!ExecuteMacro(Create.c_str(), true) && OnGroupError)
        OnGroupError(*this);
    const std::string Show = Cut(ShowGroupText(GroupName, ShowGroup));
    ExecuteMacro(Show.c_str(), false); // a group that is not shown is no failure
}

void TProgMan::AddItem(const std::string& CmdLine, const std::string& ItemName, const std::string& IconFile) {
    const std::string Text = Cut(AddItemText(CmdLine, ItemName, IconFile));
    if (!ExecuteMacro(Text.c_str(), true) && OnItemError)
        OnItemError(*this);
}

void TProgMan::SplitItem(const std::string& Line, std::string& Part1, std::string& Part2,
                         std::string& Part3) {
    Part1.clear();
    Part2.clear();
    Part3.clear();
    std::string* const Parts[] = {&Part1, &Part2, &Part3};
    std::string_view Rest = Line;
    for (std::string* Part : Parts) {
        const auto Comma = Rest.find(',');
        if (Comma == std::string_view::npos) {
            *Part = Cut(std::string(Rest));
            return;
        }
        *Part = Cut(std::string(Rest.substr(0, Comma)));
        Rest.remove_prefix(Comma + 1);
    }
}

} // namespace install::progman
