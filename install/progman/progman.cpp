// TProgMan: creates a program group and its items through a conversation with the "progman" service.
#include "progman/progman.h"

namespace install::progman {

namespace {

constexpr std::size_t MaxText = 255;

// ORDER ACTIVATE TYPES: the show command of each TActivateType.
constexpr std::array<int, ActivateTypeCount> ShowCommands = {1, 2, 3, 7};
static_assert(ShowCommands.size() == iconizeNoActivate + 1);

std::string Cut(std::string Text) {
    if (Text.size() > MaxText)
        Text.resize(MaxText);
    return Text;
}

// A command text: the command, then CR LF, cut as a whole to 255 characters.
std::string CommandText(const std::string& Command) {
    return Cut(Command + "\r\n");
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
    programItems.assign(Lines.begin(), Lines.end());
}

void TProgMan::MakeGroup() {
    Connect();
    CreateGroup(programGroup);
    for (const auto& Line : programItems) {
        std::string Part1, Part2, Part3;
        SplitItem(Line, Part1, Part2, Part3);
        AddItem(Part1, Part2, Part3);
    }
    CloseLink();
}

void TProgMan::Connect() {
    SetConnectMode(ddeAutomatic);
    const std::string CurrentTopic = DdeTopic();
    SetLink("progman", CurrentTopic);
    OpenLink(); // whether Program Manager answered shows in the commands that follow
}

void TProgMan::CreateGroup(const std::string& GroupName) {
    const std::string Name = Cut(GroupName);
    const std::string Create = CommandText("[CreateGroup(" + Name + ")]");
    if (!ExecuteMacro(Create.c_str(), false) && OnGroupError)
        OnGroupError(*this);
    const std::string Show =
        CommandText("[ShowGroup(" + Name + "," + std::to_string(ShowCommand(ShowGroup)) + ")]");
    ExecuteMacro(Show.c_str(), false); // a group that is not shown is no failure
}

void TProgMan::AddItem(const std::string& CmdLine, const std::string& ItemName, const std::string& IconFile) {
    std::string Command = "[AddItem(" + Cut(CmdLine);
    if (!ItemName.empty())
        Command += "," + Cut(ItemName);
    if (!IconFile.empty())
        Command += "," + Cut(IconFile);
    const std::string Text = CommandText(Command + ")]");
    if (!ExecuteMacro(Text.c_str(), false) && OnItemError)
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
