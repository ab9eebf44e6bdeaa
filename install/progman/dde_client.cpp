// The client side of a dynamic data exchange conversation: link to a service and topic, request items,
// execute commands.
#include "progman/dde_client.h"

#include "progman/group_manager.h"

#include <algorithm>
#include <cctype>

namespace install::progman {

namespace {

bool SameLetters(std::string_view A, std::string_view B) {
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
    });
}

} // namespace

std::unique_ptr<TDdeServerConv> ConnectDdeService(std::string_view Service, std::string_view Topic) {
    if (!SameLetters(Service, "progman") || !(Topic.empty() || SameLetters(Topic, "progman")))
        return nullptr;
    auto Folders = progman::TXdgFolders::FromEnvironment();
    if (!Folders)
        return nullptr; // no home folder: there is no menu to work on
    return std::make_unique<progman::TProgramGroupManager>(progman::TDesktopMenu(std::move(*Folders)));
}

TDdeClientConv::TDdeClientConv(TDdeConnector Connector) : FConnector(std::move(Connector)) {}

TDdeClientConv::~TDdeClientConv() = default;

bool TDdeClientConv::SetLink(std::string_view NewService, std::string_view NewTopic) {
    CloseLink();
    FService = NewService;
    FTopic = NewTopic;
    return FMode == ddeAutomatic ? OpenLink() : true;
}

bool TDdeClientConv::OpenLink() {
    if (!FServer && FConnector)
        FServer = FConnector(FService, FTopic);
    return FServer != nullptr;
}

void TDdeClientConv::CloseLink() {
    FServer.reset();
}

std::string TDdeClientConv::RequestData(std::string_view Item) {
    if (!FServer)
        return {};
    return FServer->Request(Item).value_or(std::string{});
}

bool TDdeClientConv::ExecuteMacro(const char* Cmd, bool WaitFlg) {
    if (!FServer || Cmd == nullptr)
        return false;
    const bool Done = FServer->Execute(Cmd);
    return WaitFlg ? Done : true;
}

} // namespace install::progman
