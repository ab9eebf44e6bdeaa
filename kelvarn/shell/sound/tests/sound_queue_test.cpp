// The sound rules against a recording stand-in for the media player: which sounds play, in which order.
#include "shell/sound/sound_queue.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

const std::string Dir = "/opt/kelvarn/";

std::string SoundPath(const std::string& Short) {
    return Dir + "sound/" + Short + ".wav";
}

// Records what it plays and checks that it is used as a media player must be: opened before playing, never
// opened or played again while a sound plays. Open fails for the file named in FailingFile.
class TRecordingPlayer : public TSoundPlayer {
public:
    void SetFileName(const std::string& FileName) override { Name = FileName; }
    void Open() override {
        EXPECT_FALSE(Playing) << "opened " << Name << " while a sound plays";
        ++Opens;
        if (Name == FailingFile)
            throw EMediaError("Couldn't open " + Name);
        OpenFile = Name;
    }
    void Play() override {
        EXPECT_FALSE(OpenFile.empty()) << "played with no file open";
        EXPECT_FALSE(Playing) << "played " << OpenFile << " while a sound plays";
        Playing = true;
        Played.push_back(OpenFile);
    }
    // Closing a file that plays stops it: its end is reported, later, as the real player's is.
    void Close() override {
        if (Playing) {
            Stopped.push_back(OpenFile);
            EndDue = true;
        }
        OpenFile.clear();
        Playing = false;
    }

    std::string Name;
    std::string OpenFile;
    std::string FailingFile;
    bool Playing = false;
    bool EndDue = false; // a stopped sound's end report is still to come
    int Opens = 0;
    std::vector<std::string> Played;
    std::vector<std::string> Stopped;
};

// The window around the rules: the game's requests, its redraws, the player's end reports and the menu click.
struct TSoundFixture {
    TRecordingPlayer Player;
    TSoundQueue Queue{Player, Dir};

    // "dig-" requests sound/dig.wav with Replace false, "tada+" with Replace true; "draw" is a redraw
    // (PlaySound); "end" lets the playing sound come to its end (the notification); "click" clicks the Sound
    // menu item.
    void Run(const std::string& Step) {
        const char Last = Step.back();
        if (Last == '-' || Last == '+') {
            Queue.SetSound("sound/" + Step.substr(0, Step.size() - 1) + ".wav", Last == '+');
        } else if (Step == "draw") {
            Queue.PlaySound();
        } else if (Step == "end") {
            ASSERT_TRUE(Player.Playing || Player.EndDue) << "an end report with nothing playing";
            Player.Playing = Player.EndDue = false;
            Queue.MediaPlyrNotify();
        } else if (Step == "click") {
            Queue.SoundMItmClick();
        } else {
            FAIL() << "unknown step " << Step;
        }
    }

    // Lets every sound that plays, and every one that follows it, come to its end.
    void PlayOut() {
        for (int I = 0; I < 10 && (Player.Playing || Player.EndDue); ++I)
            Run("end");
        EXPECT_FALSE(Player.Playing);
    }
};

struct TQueueCase {
    const char* Name;
    std::vector<std::string> Steps;
    std::vector<std::string> Played;       // in order, once every sound has played out
    std::vector<std::string> Stopped = {}; // those of them stopped before their end
};

void PrintTo(const TQueueCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SoundQueueCases : public testing::TestWithParam<TQueueCase> {};

TEST_P(SoundQueueCases, PlaysTheseSoundsInOrder) {
    const TQueueCase& Case = GetParam();
    TSoundFixture F;
    for (const std::string& Step : Case.Steps)
        F.Run(Step);
    F.PlayOut();
    const auto Paths = [](const std::vector<std::string>& Shorts) {
        std::vector<std::string> Full;
        for (const std::string& Short : Shorts)
            Full.push_back(SoundPath(Short));
        return Full;
    };
    EXPECT_EQ(F.Player.Played, Paths(Case.Played));
    EXPECT_EQ(F.Player.Stopped, Paths(Case.Stopped));
}

const TQueueCase QueueCases[] = {
    // One move at a time.
    {"ARequestWaitsForTheRedraw", {"dig-"}, {}},
    {"ARequestPlaysAtTheRedraw", {"dig-", "draw"}, {"dig"}},
    {"ARedrawWithNothingPendingPlaysNothing", {"draw", "draw"}, {}},
    {"TwoPlainRequestsPlayOneAfterTheOther", {"dig-", "ching-", "draw"}, {"dig", "ching"}},
    {"AThirdPlainRequestIsDropped", {"dig-", "ching-", "pop-", "draw"}, {"dig", "ching"}},
    {"AReplaceRequestTakesThePendingOnesPlace", {"dig-", "tada+", "draw"}, {"tada"}},
    {"AReplaceRequestLeavesTheWaitingOne", {"dig-", "ching-", "tada+", "draw"}, {"tada", "ching"}},
    // Requests while a sound plays.
    {"TheFirstRequestWaitsForTheEnd", {"dig-", "draw", "thud2-"}, {"dig", "thud2"}},
    {"APlainRequestIsDroppedWhenOneWaits", {"dig-", "draw", "ching-", "pop-"}, {"dig", "ching"}},
    {"AReplaceRequestTakesTheWaitingOnesPlace", {"dig-", "draw", "ching-", "boom+"}, {"dig", "boom"}},
    {"ReplaceRequestsKeepReplacingTheWaitingOne", {"dig-", "draw", "mons+", "tada+"}, {"dig", "tada"}},
    {"ARedrawNeverInterruptsTheSoundThatPlays", {"dig-", "draw", "ching-", "draw", "draw"}, {"dig", "ching"}},
    {"ARequestBehindTheStartedWaitingOneWaitsAgain",
     {"dig-", "draw", "ching-", "end", "pop-"},
     {"dig", "ching", "pop"}},
    {"TheNextMovesSoundPlaysAfterTheEnd", {"dig-", "draw", "end", "ching-", "draw"}, {"dig", "ching"}},
    // The Sound switch.
    {"OffBeforeAMoveDropsEveryRequest", {"click", "mons+", "dig-", "draw"}, {}},
    {"OffAndOnAgainTakesRequests", {"click", "click", "dig-", "draw"}, {"dig"}},
    // Switched off, the sound that plays stops and nothing waits behind it.
    {"OffStopsTheSoundThatPlaysAndDropsTheWaitingOne",
     {"dig-", "draw", "ching-", "click", "tada+", "end"},
     {"dig"},
     {"dig"}},
    {"OffDropsAPendingSound", {"dig-", "click", "draw"}, {}},
    {"OnAgainBeforeTheStoppedSoundsEndPlaysTheNextRequestAfterIt",
     {"dig-", "draw", "click", "click", "ching-", "draw"},
     {"dig", "ching"},
     {"dig"}},
};

INSTANTIATE_TEST_SUITE_P(SoundRules, SoundQueueCases, testing::ValuesIn(QueueCases),
                         [](const testing::TestParamInfo<TQueueCase>& Info) {
                             return std::string(Info.param.Name);
                         });

TEST(SoundQueue, StartsIdleWithTheSwitchOn) {
    TRecordingPlayer Player;
    const TSoundQueue Queue{Player, Dir};
    EXPECT_EQ(Queue.CurrentState(), TSoundQueue::TState{});
    EXPECT_TRUE(Queue.SoundChecked());
}

TEST(SoundQueue, PutsTheProgramFolderInFrontOfEveryName) {
    TSoundFixture F;
    F.Run("dig-");
    EXPECT_EQ(F.Player.Name, "/opt/kelvarn/sound/dig.wav");
    F.Run("draw");
    F.Run("ching-");
    EXPECT_EQ(F.Queue.CurrentState().QueuedSound, "/opt/kelvarn/sound/ching.wav");
}

TEST(SoundQueue, CutsANameAt255Characters) {
    TSoundFixture F;
    F.Queue.SetSound(std::string(300, 'x'), false);
    EXPECT_EQ(F.Player.Name, Dir + std::string(255, 'x'));
}

TEST(SoundQueue, ReturnsToIdleWhenEverySoundHasPlayed) {
    TSoundFixture F;
    for (const char* Step : {"dig-", "ching-", "draw", "pop-"})
        F.Run(Step);
    F.PlayOut();
    const TSoundQueue::TState& State = F.Queue.CurrentState();
    EXPECT_FALSE(State.SoundPending);
    EXPECT_FALSE(State.SoundPlaying);
    EXPECT_FALSE(State.SoundQueued);
    EXPECT_TRUE(F.Player.OpenFile.empty()) << "the player is closed after the last sound";
}

// A file that cannot be opened: one error out of the call that started it; the sound state is cleared and
// the switch turned off, so that nothing more is asked of the player until the switch is turned on again.
TEST(SoundQueue, AFileThatCannotBeOpenedGivesOneErrorAndSwitchesTheSoundOff) {
    TSoundFixture F;
    F.Player.FailingFile = SoundPath("dig");
    F.Run("dig-");
    try {
        F.Run("draw");
        FAIL() << "no error";
    } catch (const EMediaError& E) {
        EXPECT_STREQ(E.what(), "Couldn't open /opt/kelvarn/sound/dig.wav");
    }
    TSoundQueue::TState Off;
    Off.SoundMItmChecked = false;
    EXPECT_EQ(F.Queue.CurrentState(), Off);

    for (const char* Step : {"ching-", "draw", "tada+", "draw", "pop-", "draw"})
        F.Run(Step);
    EXPECT_EQ(F.Player.Opens, 1) << "nothing is opened again, so the error shows only once";
    EXPECT_EQ(F.Queue.CurrentState(), Off);

    for (const char* Step : {"click", "ching-", "draw"})
        F.Run(Step);
    EXPECT_EQ(F.Player.Played, std::vector<std::string>{SoundPath("ching")})
        << "switched on, the sounds play";
}

// A waiting sound that cannot be opened fails at the end of the one before it: one error, and the switch
// goes off.
TEST(SoundQueue, AWaitingFileThatCannotBeOpenedFailsAtTheEndOfTheFirst) {
    TSoundFixture F;
    F.Player.FailingFile = SoundPath("pop");
    for (const char* Step : {"dig-", "draw", "pop-"})
        F.Run(Step);
    EXPECT_THROW(F.Run("end"), EMediaError);
    EXPECT_FALSE(F.Queue.SoundChecked());
    for (const char* Step : {"ching-", "draw"})
        F.Run(Step);
    EXPECT_EQ(F.Player.Played, std::vector<std::string>{SoundPath("dig")});
    EXPECT_EQ(F.Player.Opens, 2);
    EXPECT_TRUE(F.Player.OpenFile.empty()) << "the player was closed";
}

} // namespace

} // namespace kelvarn
