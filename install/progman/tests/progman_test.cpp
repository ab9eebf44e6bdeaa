// TProgMan's command texts and its use of the conversation, seen through a recording conversation.
#include "progman/progman.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace install::progman {

using ::testing::ElementsAre;

namespace {

// What the service side of the conversation saw, in order: "connect <service>|<topic>", "execute <text>",
// "request <item>", "close".
struct TConversationLog {
    bool Available = true; // false: no server answers
    bool Accepts = true;   // what the server answers to each command
    // The connector and the server both append here, so the order across connecting, commands and
    // closing can be compared as one list.
    std::vector<std::string> Events;

    // Strips the 8 characters of "execute " and leaves out the other events, so indexes count
    // commands alone.
    std::vector<std::string> Executed() const {
        std::vector<std::string> Texts;
        for (const auto& Event : Events) {
            if (Event.starts_with("execute "))
                Texts.push_back(Event.substr(8));
        }
        return Texts;
    }
};

// Stands in for the service. It does not interpret a command: it records the text and gives the
// answer set in the log.
class TRecordingServer final : public TDdeServerConv {
public:
    explicit TRecordingServer(TConversationLog& Into) : Log(Into) {}
    // A conversation is closed by destroying its server object, so the destructor is where "close"
    // is seen.
    ~TRecordingServer() override { Log.Events.push_back("close"); }

    bool Execute(std::string_view Command) override {
        // Recorded before answering, so refused commands are in the log as well.
        Log.Events.push_back("execute " + std::string(Command));
        return Log.Accepts;
    }
    std::optional<std::string> Request(std::string_view Item) override {
        Log.Events.push_back("request " + std::string(Item));
        return "Games\r\n";
    }

private:
    // A reference, so that the log can be read after the conversation has gone. The log has to
    // outlive the server.
    TConversationLog& Log;
};

// The attempt is logged before Available is read, so failed connections show too. Log is held by
// reference, which lets a test change Available after the client has been built.
TDdeConnector RecordingConnector(TConversationLog& Log) {
    return [&Log](std::string_view Service, std::string_view Topic) -> std::unique_ptr<TDdeServerConv> {
        Log.Events.push_back("connect " + std::string(Service) + "|" + std::string(Topic));
        if (!Log.Available)
            return nullptr;
        return std::make_unique<TRecordingServer>(Log);
    };
}

class ProgManTest : public ::testing::Test {
protected:
    // Must stay declared before ProgMan. Members are destroyed in reverse order, and closing a
    // conversation still open in ProgMan writes to the log.
    TConversationLog Log;
    TProgMan ProgMan{RecordingConnector(Log)};

    // Returns every command since the log was last cleared, not just those of this call, so loops
    // clear Events first.
    std::vector<std::string> MakeGroup(const std::string& Group, const std::vector<std::string>& Items) {
        ProgMan.programGroup = Group;
        ProgMan.SetProgramItems(Items);
        ProgMan.MakeGroup();
        return Log.Executed();
    }
};

TEST_F(ProgManTest, MakeGroupOpensSendsTheGroupAndEachItemThenCloses) {
    // The default type is what gives the 1 in the ShowGroup command below.
    EXPECT_EQ(ProgMan.ShowGroup, activateNormalSize);
    MakeGroup("Quellor", {"kelvarn,Kelvarn", "readme.txt"});
    EXPECT_THAT(Log.Events,
                ElementsAre("connect progman|", "execute [CreateGroup(Quellor)]\r\n",
                            "execute [ShowGroup(Quellor,1)]\r\n", "execute [AddItem(kelvarn,Kelvarn)]\r\n",
                            "execute [AddItem(readme.txt)]\r\n", "close"));
    EXPECT_FALSE(ProgMan.Connected());
}

TEST_F(ProgManTest, EmptyItemListSendsOnlyTheGroupCommands) {
    // Both group commands are sent even when no item follows.
    EXPECT_THAT(MakeGroup("Games", {}), ElementsAre("[CreateGroup(Games)]\r\n", "[ShowGroup(Games,1)]\r\n"));
}

TEST_F(ProgManTest, EmptyGroupNameIsSentAsItIs) {
    EXPECT_THAT(MakeGroup("", {}), ElementsAre("[CreateGroup()]\r\n", "[ShowGroup(,1)]\r\n"));
}

TEST_F(ProgManTest, ShowGroupSendsTheShowCommandOfEachActivateType) {
    struct TCase {
        TActivateType Type;
        const char* ShowText;
    };
    // The number sent belongs to the type; the last one is 7, not 4, so it cannot be had by
    // counting up.
    const TCase Cases[] = {
        {activateNormalSize, "[ShowGroup(Games,1)]\r\n"},
        {activateAndIconize, "[ShowGroup(Games,2)]\r\n"},
        {activateMaximize, "[ShowGroup(Games,3)]\r\n"},
        {iconizeNoActivate, "[ShowGroup(Games,7)]\r\n"},
    };
    for (const auto& Case : Cases) {
        Log.Events.clear();
        ProgMan.ShowGroup = Case.Type;
        EXPECT_THAT(MakeGroup("Games", {}), ElementsAre("[CreateGroup(Games)]\r\n", Case.ShowText))
            << "activate type " << static_cast<int>(Case.Type);
    }
}

TEST_F(ProgManTest, ItemLinesBecomeAddItemTexts) {
    struct TCase {
        const char* Line;
        const char* Text;
    };
    // An empty part is dropped together with its comma, unless it is the command. So "a,,c" sends
    // "c" in the place of the name, while ",b" keeps its leading comma.
    const TCase Cases[] = {
        {"notepad.exe,Editor", "[AddItem(notepad.exe,Editor)]\r\n"},
        {"notepad.exe", "[AddItem(notepad.exe)]\r\n"}, // no comma: the whole line is the command
        {"", "[AddItem()]\r\n"},                       // an empty line still sends the command
        {"a,,c", "[AddItem(a,c)]\r\n"},                // an empty name moves the icon forward
        {"a,b,c,d", "[AddItem(a,b,c)]\r\n"},           // text after the third comma is dropped
        {"a, b", "[AddItem(a, b)]\r\n"},               // blanks stay
        {",b", "[AddItem(,b)]\r\n"},                   // an empty command stays empty
        {"a,b,", "[AddItem(a,b)]\r\n"},                // an empty icon is left out
        {"a,,,d", "[AddItem(a)]\r\n"},                 // both empty: only the command
        {"a b,N (1)", "[AddItem(a b,N (1))]\r\n"},     // no quoting where none is needed
        // A part with a quote is quoted, its quotes doubled, so that it arrives as it is.
        {"x \"y\" $z,N (1)", "[AddItem(\"x \"\"y\"\" $z\",N (1))]\r\n"},
    };
    for (const auto& Case : Cases) {
        Log.Events.clear();
        const auto Texts = MakeGroup("G", {Case.Line});
        // Index 0 is CreateGroup and 1 is ShowGroup, so the item's command is at 2.
        ASSERT_EQ(Texts.size(), 3U) << Case.Line;
        EXPECT_EQ(Texts[2], Case.Text) << "line \"" << Case.Line << "\"";
    }
}

TEST(SplitItemTest, CutsAtMostThreePartsAtCommas) {
    struct TCase {
        const char* Line;
        const char* Part1;
        const char* Part2;
        const char* Part3;
    };
    // Text after a third comma is lost: "a,b,c,d" gives a, b and c.
    const TCase Cases[] = {
        {"a", "a", "", ""},         {"a,b", "a", "b", ""},     {"a,b,c", "a", "b", "c"},
        {"a,b,c,d", "a", "b", "c"}, {"a,b,c,", "a", "b", "c"}, {",,", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& Case : Cases) {
        // The old values prove that a part missing from the line is cleared and not left as it
        // was.
        std::string Part1 = "old", Part2 = "old", Part3 = "old";
        TProgMan::SplitItem(Case.Line, Part1, Part2, Part3);
        EXPECT_EQ(Part1, Case.Part1) << Case.Line;
        EXPECT_EQ(Part2, Case.Part2) << Case.Line;
        EXPECT_EQ(Part3, Case.Part3) << Case.Line;
    }
}

TEST_F(ProgManTest, CommandTextsAreCutAt255CharactersWithTheirLineEnd) {
    // "[CreateGroup(" and ")]" take 15 characters: a 238-character name fills 253, CR LF makes 255.
    const std::string Fits(238, 'g');
    // One character more makes 254 without the line end, so the CR still fits and the LF is cut
    // off.
    const std::string OneMore(239, 'g');
    const std::string Long(400, 'g');
    ProgMan.Connect();
    ProgMan.CreateGroup(Fits);
    ProgMan.CreateGroup(OneMore);
    ProgMan.CreateGroup(Long);
    ProgMan.AddItem(Long, "Name", "icon");
    const auto Texts = Log.Executed();
    // CreateGroup sends a ShowGroup as well, so three calls give six commands, with the
    // CreateGroup texts at 0, 2 and 4. The AddItem is the seventh.
    ASSERT_EQ(Texts.size(), 7U);
    EXPECT_EQ(Texts[0], "[CreateGroup(" + Fits + ")]\r\n");
    EXPECT_EQ(Texts[2], "[CreateGroup(" + OneMore + ")]\r");
    // "[CreateGroup(" takes 13 characters, which leaves 242 of the name and no closing bracket.
    EXPECT_EQ(Texts[4], "[CreateGroup(" + std::string(242, 'g'));
    EXPECT_EQ(Texts[5].size(), 255U);
    // "[AddItem(" takes 9, so 246 characters of the command fit, and name and icon are lost.
    EXPECT_EQ(Texts[6], "[AddItem(" + std::string(246, 'g'));
}

TEST_F(ProgManTest, WithoutProgramManagerEachFailureReachesItsHandler) {
    Log.Available = false;
    int GroupErrors = 0, ItemErrors = 0;
    ProgMan.OnGroupError = [&](TProgMan& Sender) {
        EXPECT_EQ(&Sender, &ProgMan);
        ++GroupErrors;
    };
    ProgMan.OnItemError = [&](TProgMan& Sender) {
        EXPECT_EQ(&Sender, &ProgMan);
        ++ItemErrors;
    };
    MakeGroup("Games", {"a,A", "b,B", "c,C"});
    // One error for the group, although neither of its two commands could be sent.
    EXPECT_EQ(GroupErrors, 1);
    // A failed item does not stop the run: each of the three is tried and reported.
    EXPECT_EQ(ItemErrors, 3);
    EXPECT_FALSE(ProgMan.Connected());
}

TEST_F(ProgManTest, WithoutProgramManagerAndWithoutHandlersMakeGroupRunsToItsEnd) {
    Log.Available = false;
    MakeGroup("Games", {"a,A"});
    // Setting the link tries to connect, opening it tries once more; no command reaches anyone.
    EXPECT_THAT(Log.Events, ElementsAre("connect progman|", "connect progman|"));
}

// The group and item commands wait for the answer: a command the manager refuses reaches the events (the
// group's ShowGroup is still not checked).
TEST_F(ProgManTest, CommandsHandedOverButRefusedAreNoticed) {
    Log.Accepts = false;
    int GroupErrors = 0, ItemErrors = 0;
    ProgMan.OnGroupError = [&](TProgMan&) { ++GroupErrors; };
    ProgMan.OnItemError = [&](TProgMan&) { ++ItemErrors; };
    // Two group commands and two items: a refused group does not keep its items from being sent.
    EXPECT_EQ(MakeGroup("Games", {"a,A", "b,B"}).size(), 4U);
    // ShowGroup was refused too, but just CreateGroup's answer is counted.
    EXPECT_EQ(GroupErrors, 1);
    EXPECT_EQ(ItemErrors, 2);
}

TEST_F(ProgManTest, ConnectUsesTheCurrentTopicInAutomaticMode) {
    ProgMan.SetConnectMode(ddeManual);
    EXPECT_TRUE(ProgMan.SetLink("other", "Progman")); // manual: recorded, not connected
    EXPECT_TRUE(Log.Events.empty());
    // Connect sets the service to "progman" and the mode to automatic, but keeps the topic
    // recorded by SetLink.
    ProgMan.Connect();
    EXPECT_EQ(ProgMan.ConnectMode(), ddeAutomatic);
    EXPECT_EQ(ProgMan.DdeService(), "progman");
    EXPECT_THAT(Log.Events, ElementsAre("connect progman|Progman"));
    EXPECT_TRUE(ProgMan.Connected());
}

TEST(ProgManLifetimeTest, DestructorClosesAnOpenConversation) {
    TConversationLog Log;
    {
        // The inner scope ends the object's life before the log is checked, and the log outlives
        // it.
        TProgMan ProgMan{RecordingConnector(Log)};
        ProgMan.Connect();
    }
    EXPECT_THAT(Log.Events, ElementsAre("connect progman|", "close"));
}

// The conversation layer itself.

TEST(DdeClientConvTest, SettingANewLinkClosesTheOldOne) {
    TConversationLog Log;
    TDdeClientConv Conv{RecordingConnector(Log)};
    EXPECT_TRUE(Conv.SetLink("Progman", "Progman"));
    EXPECT_TRUE(Conv.OpenLink()); // already open: no second connection
    // The old conversation is closed before the new one is opened, as the order of events below
    // shows.
    EXPECT_TRUE(Conv.SetLink("progman", ""));
    Conv.CloseLink();
    // A second close does nothing, so the log ends with a single "close".
    Conv.CloseLink();
    EXPECT_THAT(Log.Events, ElementsAre("connect Progman|Progman", "close", "connect progman|", "close"));
}

TEST(DdeClientConvTest, WithoutAConversationNothingIsHandedOver) {
    TConversationLog Log;
    Log.Available = false;
    TDdeClientConv Conv{RecordingConnector(Log)};
    EXPECT_FALSE(Conv.SetLink("progman", ""));
    // Even without waiting the result is false here, as there is no one to hand the command to.
    EXPECT_FALSE(Conv.ExecuteMacro("[CreateGroup(a)]", false));
    EXPECT_EQ(Conv.RequestData("Groups"), "");
}

TEST(DdeClientConvTest, OnlyAWaitingExecuteReportsTheServersAnswer) {
    TConversationLog Log;
    Log.Accepts = false;
    TDdeClientConv Conv{RecordingConnector(Log)};
    ASSERT_TRUE(Conv.SetLink("progman", ""));
    // True means that the command was handed over; the server's refusal is seen only by the
    // waiting call below.
    EXPECT_TRUE(Conv.ExecuteMacro("[Anything()]", false));
    EXPECT_FALSE(Conv.ExecuteMacro("[Anything()]", true));
    EXPECT_EQ(Conv.RequestData("Groups"), "Games\r\n");
}

TEST(DdeClientConvTest, ManualModeConnectsOnOpenLink) {
    TConversationLog Log;
    TDdeClientConv Conv{RecordingConnector(Log)};
    Conv.SetConnectMode(ddeManual);
    // In manual mode true means that the link was recorded. The connection waits for OpenLink.
    EXPECT_TRUE(Conv.SetLink("progman", "x"));
    EXPECT_FALSE(Conv.Connected());
    EXPECT_TRUE(Conv.OpenLink());
    EXPECT_THAT(Log.Events, ElementsAre("connect progman|x"));
}

} // namespace

} // namespace install::progman
