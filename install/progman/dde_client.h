// The client side of a dynamic data exchange conversation: link to a service and topic, request items,
// execute commands.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace install::progman {

// The server's end of one open conversation. It lives exactly as long as the conversation: destroying it ends
// the conversation.
class TDdeServerConv {
public:
    virtual ~TDdeServerConv() = default;
    // Carries out an execute string; true when the server did it.
    virtual bool Execute(std::string_view Command) = 0;
    // The data of an item; nothing when the server has no such item.
    virtual std::optional<std::string> Request(std::string_view Item) = 0;
};

// Opens a conversation with a service on a topic (an empty topic asks for any topic the service offers);
// nothing when no server answers.
using TDdeConnector =
    std::function<std::unique_ptr<TDdeServerConv>(std::string_view Service, std::string_view Topic)>;

// The services of this system: "progman" (service and topic compared without regard to case; the topic may be
// empty) is the in-process program-group manager working on the current user's desktop menu. No other service
// answers.
std::unique_ptr<TDdeServerConv> ConnectDdeService(std::string_view Service, std::string_view Topic);

enum TDataMode {
    ddeAutomatic, // setting the link connects at once
    ddeManual,    // setting the link only records it; OpenLink connects
};

class TDdeClientConv {
public:
    explicit TDdeClientConv(TDdeConnector Connector = ConnectDdeService);
    virtual ~TDdeClientConv();
    TDdeClientConv(const TDdeClientConv&) = delete;
    TDdeClientConv& operator=(const TDdeClientConv&) = delete;

    TDataMode ConnectMode() const { return Mode; }
    void SetConnectMode(TDataMode NewMode) { Mode = NewMode; }
    const std::string& DdeService() const { return Service; }
    const std::string& DdeTopic() const { return Topic; }
    bool Connected() const { return Server != nullptr; }

    // Closes any open conversation and records the new service and topic; in ddeAutomatic mode it then tries
    // to connect and returns whether that worked, in ddeManual mode it returns true.
    bool SetLink(std::string_view NewService, std::string_view NewTopic);
    // Connects to the recorded service and topic unless a conversation is open; true when one is open
    // afterwards.
    bool OpenLink();
    // Ends the conversation; nothing happens when none is open.
    void CloseLink();
    // The data of an item; empty when no conversation is open or the server has no such item.
    std::string RequestData(std::string_view Item);
    // Hands a zero-terminated command to the server. False when no conversation is open. Without WaitFlg the
    // result is true once the command was handed over, whether or not the server could carry it out; with
    // WaitFlg it is the server's own answer.
    bool ExecuteMacro(const char* Cmd, bool WaitFlg);

private:
    TDdeConnector Connect;
    TDataMode Mode = ddeAutomatic;
    std::string Service;
    std::string Topic;
    std::unique_ptr<TDdeServerConv> Server;
};

} // namespace install::progman
