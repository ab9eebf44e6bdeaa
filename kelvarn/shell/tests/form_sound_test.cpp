// Sound in the main window: the Sound switch, a move's sound and its end, the bang, the audio device opened
// by the first sound and closed when idle, and sounds that cannot be played.
#include "form_fixture.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <ostream>

namespace kelvarn {

namespace {
constexpr int StartX = 5;
constexpr int StartY = 5;

class TSoundTest : public TFormTest {
protected:
    // Two dirt cells to the left of the player, a bomb to the right with dirt beyond it.
    void WriteLesson() {
        Folder.WriteBoard(0, BoardWith({{{StartX, StartY}, '@'},
                                        {{StartX - 2, StartY}, ':'},
                                        {{StartX - 1, StartY}, ':'},
                                        {{StartX + 1, StartY}, 'B'},
                                        {{StartX + 2, StartY}, ':'}}));
        Folder.WriteNumberedText(0, 3);
    }
    std::string ErrorTexts() const { return Errors.join(QLatin1Char('|')).toStdString(); }

    const TSoundQueue::TState& State() const { return Form->SoundQueue().CurrentState(); }
    std::string SoundFile(const char* Name) const { return Folder.Path() + "sound/" + Name; }
    bool WaitForIdle() const {
        return WaitUntil([this] { return !State().SoundPending && !State().SoundPlaying; });
    }
};

// The Sound item carries the check mark at start, and its clicks turn the requests off and on again.
TEST_F(TSoundTest, TheSoundItemIsCheckedAtStartAndSwitchesTheRequests) {
    Folder.AddSounds();
    WriteLesson();
    Open(true);
    QAction* Item = MenuItem("SoundMItm");
    ASSERT_TRUE(Item->isCheckable());
    EXPECT_TRUE(Item->isChecked());

    Item->trigger();
    EXPECT_FALSE(Item->isChecked());
    Press('h'); // digs
    EXPECT_FALSE(State().SoundPending) << "the dig was asked for while the switch was off";

    Item->trigger();
    EXPECT_TRUE(Item->isChecked());
    Press('h'); // digs again
    EXPECT_TRUE(State().SoundPending);
    EXPECT_EQ(Form->MediaPlayer().FileName(), SoundFile("dig.wav"));
}

// The sound a move asks for starts with the drawing at its end; the player's end report reaches the window,
// which goes back to idle.
TEST_F(TSoundTest, AMoveThatDigsPlaysTheDigSoundUntilItsEndIsReported) {
    Folder.AddSounds();
    WriteLesson();
    Open(true);
    QSignalSpy Ends(&Form->MediaPlayer(), &TMediaPlayer::Notify);

    Press('h');

    EXPECT_TRUE(State().SoundPending);
    EXPECT_TRUE(State().SoundPlaying);
    EXPECT_EQ(Form->MediaPlayer().FileName(), SoundFile("dig.wav"));
    ASSERT_TRUE(WaitForIdle()) << "the end of the sound did not reach the window";
    EXPECT_EQ(Ends.count(), 1);
    EXPECT_EQ(ErrorTexts(), "");
}

// The bang is heard with the explosion picture: it plays while the explosion lets the window handle its
// events, before the drawing at the end of the move.
TEST_F(TSoundTest, TheBangStartsWhileTheExplosionIsOnTheScreen) {
    Folder.AddSounds();
    WriteLesson();
    Open(true);
    bool Seen = false;
    bool PlayingBoom = false;
    QObject Probe;
    QMetaObject::invokeMethod(
        &Probe,
        [&] {
            Seen = true;
            PlayingBoom = State().SoundPlaying && Form->MediaPlayer().FileName() == SoundFile("boom.wav");
        },
        Qt::QueuedConnection);

    Press('l');

    ASSERT_TRUE(Game().Dead) << "the player stepped onto the bomb";
    ASSERT_TRUE(Seen) << "the explosion handled no events";
    EXPECT_TRUE(PlayingBoom);
}

// Neither start-up nor the first paint opens the audio device: the first sound does. Once the sound has
// ended and the idle time has passed with no input, the device is closed again.
TEST_F(TSoundTest, TheFirstSoundOpensTheAudioDeviceWhichClosesWhenIdle) {
    Folder.AddSounds();
    WriteLesson();
    Form = std::make_unique<TQuelForm>(Folder.Path());
    QSignalSpy Opened(&Form->MediaPlayer(), &TMediaPlayer::DeviceOpened);
    QSignalSpy Closed(&Form->MediaPlayer(), &TMediaPlayer::DeviceClosed);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    const QTimer* Timer = Form->findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_TRUE(WaitUntil([Timer] { return !Timer->isActive(); })) << "the timer's first tick did not come";
    EXPECT_FALSE(Form->MediaPlayer().DeviceReady()) << "opened before any sound was asked for";
    EXPECT_EQ(Opened.count(), 0);

    Press('h'); // digs
    EXPECT_EQ(Opened.count(), 1);
    ASSERT_TRUE(WaitForIdle()) << "the end of the sound did not reach the window";
    EXPECT_TRUE(Form->MediaPlayer().DeviceReady()) << "closed at once: the next sound would wait for it";
    EXPECT_EQ(Closed.count(), 0);
    const QTimer* Idle = Form->MediaPlayer().findChild<QTimer*>(QStringLiteral("DeviceIdleTimer"));
    ASSERT_NE(Idle, nullptr);
    EXPECT_TRUE(Idle->isActive());
    EXPECT_EQ(Idle->interval(), TMediaPlayer::DeviceIdleMs);

    QMetaObject::invokeMethod(const_cast<QTimer*>(Idle), "timeout"); // the idle time is over
    EXPECT_EQ(Closed.count(), 1) << "the idle device was not closed";
    EXPECT_FALSE(Form->MediaPlayer().DeviceReady());
    EXPECT_EQ(Opened.count(), 1);
    EXPECT_EQ(ErrorTexts(), "");
}

// A key that asks for no sound opens the device once it has been drawn, so that the sounds of the keys to
// come start at once; every key starts the idle time again, and once it is over with no key and no sound,
// the device closes and nothing of it wakes the program.
TEST_F(TSoundTest, KeysKeepTheAudioDeviceOpenUntilTheIdleTimeIsOver) {
    Folder.AddSounds();
    WriteLesson();
    Open(true);
    QSignalSpy Opened(&Form->MediaPlayer(), &TMediaPlayer::DeviceOpened);
    QSignalSpy Closed(&Form->MediaPlayer(), &TMediaPlayer::DeviceClosed);
    QTimer* Idle = Form->MediaPlayer().findChild<QTimer*>(QStringLiteral("DeviceIdleTimer"));
    ASSERT_NE(Idle, nullptr);

    Press(Qt::Key_Up); // a step with no sound
    EXPECT_EQ(Opened.count(), 0) << "opened before the key's drawing";
    QCoreApplication::processEvents();
    EXPECT_EQ(Opened.count(), 1);
    ASSERT_TRUE(Idle->isActive());
    EXPECT_EQ(Idle->interval(), TMediaPlayer::DeviceIdleMs);

    Idle->stop(); // the next key starts the idle time again
    Press(Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Idle->isActive());
    EXPECT_EQ(Idle->interval(), TMediaPlayer::DeviceIdleMs);
    Press('h'); // digs: the sound finds the device open
    EXPECT_EQ(Opened.count(), 1);
    EXPECT_TRUE(State().SoundPlaying);
    ASSERT_TRUE(WaitForIdle());

    QMetaObject::invokeMethod(Idle, "timeout");
    EXPECT_EQ(Closed.count(), 1);
    EXPECT_FALSE(Form->MediaPlayer().DeviceReady());
    EXPECT_FALSE(Idle->isActive()) << "a closed device still wakes the program";
    EXPECT_EQ(ErrorTexts(), "");
}

// Switching the sound off stops the sound that plays (its file is closed at once, long before its end) and
// the one waiting behind it.
TEST_F(TSoundTest, SwitchingTheSoundOffStopsTheSoundThatPlays) {
    Folder.AddSounds();
    WriteLesson();
    Open(true);
    const QTimer* Idle = Form->MediaPlayer().findChild<QTimer*>(QStringLiteral("DeviceIdleTimer"));
    ASSERT_NE(Idle, nullptr);
    Press('l'); // onto the bomb: the bang, a second long
    ASSERT_TRUE(State().SoundPlaying);
    ASSERT_EQ(Form->MediaPlayer().FileName(), SoundFile("boom.wav"));
    ASSERT_FALSE(Idle->isActive()) << "the bang's file is open";

    MenuItem("SoundMItm")->trigger();

    EXPECT_TRUE(Idle->isActive()) << "the bang's file was not closed";
    ASSERT_TRUE(WaitForIdle()) << "the stopped sound's end did not reach the window";
    EXPECT_FALSE(State().SoundQueued);
    EXPECT_EQ(ErrorTexts(), "");
}

// While the Sound item carries no check mark nothing opens the device: not the first paint, not a move
// that digs, not an explosion. Switched on again, the next dig opens it.
TEST_F(TSoundTest, TheAudioDeviceIsNeverOpenedWhileSoundIsOff) {
    Folder.AddSounds();
    WriteLesson();
    Open(false);
    QSignalSpy Opened(&Form->MediaPlayer(), &TMediaPlayer::DeviceOpened);

    Press('h'); // digs
    Press('l');
    Press('l'); // onto the bomb
    ASSERT_TRUE(Game().Dead);
    const QTimer* Timer = Form->findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_TRUE(WaitUntil([Timer] { return !Timer->isActive(); })) << "the explosion's timer did not run";
    Form->findChild<QPushButton*>(QStringLiteral("ResetBtn"))->click();
    EXPECT_EQ(Opened.count(), 0);
    EXPECT_FALSE(Form->MediaPlayer().DeviceReady());

    MenuItem("SoundMItm")->trigger();
    Press('h');
    EXPECT_EQ(Opened.count(), 1) << "the dig with Sound on did not open the device";
    EXPECT_EQ(ErrorTexts(), "");
}

struct TFailureCase {
    const char* Name;
    bool SoundFiles;         // the lesson folder holds sound/
    const char* AudioDriver; // SDL's audio driver for the test
    const char* InMessage;   // a part of the error box's text
};

void PrintTo(const TFailureCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const TFailureCase FailureCases[] = {
    {"MissingFile", false, "dummy", "sound/boom.wav"},
    {"NoAudioDevice", true, "nosuchdriver", "nosuchdriver"},
};

class TSoundFailureTest : public TSoundTest, public ::testing::WithParamInterface<TFailureCase> {
protected:
    void SetUp() override {
        TSoundTest::SetUp();
        setenv("SDL_AUDIODRIVER", GetParam().AudioDriver, 1);
    }
    void TearDown() override {
        TSoundTest::TearDown();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

// A sound that cannot be played gives one error box with the device's text, and the move that asked for it
// is played out in full: here the bang's sound fails, and the explosion still clears its block. Afterwards
// Sound is switched off and the game goes on in silence, without further messages; switched on again, the
// next sound is tried again.
TEST_P(TSoundFailureTest, OneErrorBoxSwitchesTheSoundOffAndTheGameGoesOn) {
    if (GetParam().SoundFiles)
        Folder.AddSounds();
    WriteLesson();
    Open(true);

    Press('l'); // onto the bomb

    ASSERT_EQ(Errors.size(), 1) << ErrorTexts();
    EXPECT_TRUE(Errors.front().contains(QLatin1String(GetParam().InMessage))) << Errors.front().toStdString();
    EXPECT_TRUE(Game().Dead);
    EXPECT_EQ(Game().At(StartX + 2, StartY), ckEmpty) << "the explosion was cut short";
    EXPECT_TRUE(Label("DeadLbl")->isVisible()) << "the end of the move was cut short";

    Form->findChild<QPushButton*>(QStringLiteral("ResetBtn"))->click();
    Press('h');
    Press('l');
    Press('l');
    EXPECT_EQ(Errors.size(), 1) << ErrorTexts();
    EXPECT_EQ(Game().PlayerX, StartX + 1) << "the moves after the error were not played";
    EXPECT_TRUE(Game().Dead);
    EXPECT_FALSE(MenuItem("SoundMItm")->isChecked()) << "the menu shows the sound off";

    MenuItem("SoundMItm")->trigger();
    Form->findChild<QPushButton*>(QStringLiteral("ResetBtn"))->click();
    Press('l');
    EXPECT_EQ(Errors.size(), 2) << "the bang's sound was tried again: " << ErrorTexts();
    EXPECT_FALSE(MenuItem("SoundMItm")->isChecked());
}

INSTANTIATE_TEST_SUITE_P(Failures, TSoundFailureTest, ::testing::ValuesIn(FailureCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });
} // namespace

} // namespace kelvarn
