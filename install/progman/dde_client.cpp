// The client side of a dynamic data exchange conversation: link to a service and topic, request items,
// execute commands.
#include "progman/dde_client.h"

#include "progman/group_manager.h"
#include "text/letter_case.h"

namespace install::progman {

std::unique_ptr<TDdeServerConv> ConnectDdeService(std::string_view Service, std::string_view Topic) {
    if (!SameLetters(Service, "progman") || !(Topic.empty() || SameLetters(Topic, "progman")))
        return nullptr;
    auto Folders = progman::TXdgFolders::FromEnvironment();
    if (!Folders)
        return nullptr; // no home folder: there is no menu to work on
    return std::make_unique<progman::TProgramGroupManager>(progman::TDesktopMenu(std::move(*Folders)));
}

TDdeClientConv::TDdeClientConv(TDdeConnector Connector) : Connect(std::move(Connector)) {}

TDdeClientConv::~TDdeClientConv() = default;

bool TDdeClientConv::SetLink(std::string_view NewService, std::string_view NewTopic) {
    CloseLink();
    Service = NewService;
    Topic = NewTopic;
    return Mode == ddeAutomatic ? OpenLink() : true;
}

bool TDdeClientConv::OpenLink() {
    if (!Server && Connect)
        Server = Connect(Service, Topic);
    return Server != nullptr;
}

void TDdeClientConv::CloseLink() {
    Server.reset();
}

std::string TDdeClientConv::RequestData(std::string_view Item) {
    if (!Server)
        return {};
    return Server->Request(Item).value_or(std::string{});
}

bool TDdeClientConv::ExecuteMacro(const char* Cmd, bool WaitFlg) {
    if (!Server || Cmd == nullptr)
        return false;
    const bool Done = Server->Execute(Cmd);
    return WaitFlg ? Done : true;
}

} // namespace install::progman
