// The media player over SDL's dummy audio driver, which plays nothing but ends every sound on time.
#include "shell/sound/media_player.h"
#include "shell/sound/sdl_mixer_library.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <SDL.h>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

// The event loop, timers and queued signals of these tests need a QCoreApplication. It is built at
// the first call and kept until the program ends, so the tests share one. Argc and Argv are static
// because Qt keeps referring to them for as long as the application object lives.
QCoreApplication& App() {
    static int Argc = 1;
    static char Name[] = "media_player_test";
    static char* Argv[] = {Name, nullptr};
    static QCoreApplication Application(Argc, Argv);
    return Application;
}

// Writes the low Bytes bytes of Value, least significant first, whatever the byte order of the
// machine, as WAV requires. For example 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
void PutLE(std::ofstream& Out, std::uint32_t Value, int Bytes) {
    for (int I = 0; I < Bytes; ++I)
        Out.put(static_cast<char>((Value >> (8 * I)) & 0xFF));
}

// Writes a mono 16-bit 44100 Hz WAV file holding a quiet 440 Hz tone of Ms milliseconds.
void WriteTone(const std::string& Path, int Ms) {
    constexpr std::uint32_t Rate = 44100;
    // Multiplied before dividing, so that short tones keep their frames: 100 ms gives 4410000 /
    // 1000 = 4410. The product is 32 bits wide and would wrap above 97391 ms.
    const auto Frames = static_cast<std::uint32_t>(Rate * static_cast<std::uint32_t>(Ms) / 1000);
    std::ofstream Out(Path, std::ios::binary);
    Out.write("RIFF", 4);
    // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8
    // of the data header, then 2 per frame. For 100 ms that is 36 + 8820 = 8856.
    PutLE(Out, 36 + Frames * 2, 4);
    Out.write("WAVEfmt ", 8);
    PutLE(Out, 16, 4);
    PutLE(Out, 1, 2); // PCM
    PutLE(Out, 1, 2); // mono
    PutLE(Out, Rate, 4);
    // Bytes per second, then bytes per frame, then bits per sample. The three must agree with mono
    // 16-bit: 88200, 2 and 16.
    PutLE(Out, Rate * 2, 4);
    PutLE(Out, 2, 2);
    PutLE(Out, 16, 2);
    Out.write("data", 4);
    PutLE(Out, Frames * 2, 4);
    for (std::uint32_t I = 0; I < Frames; ++I) {
        const double Sample = 3000.0 * std::sin(2.0 * std::numbers::pi * 440.0 * I / Rate);
        // Goes through int16_t because converting a negative double straight to an unsigned type
        // is undefined. A sample of -3000 becomes 62536 (0xF448) and is written as 48 F4.
        PutLE(Out, static_cast<std::uint16_t>(static_cast<std::int16_t>(Sample)), 2);
    }
}

// googletest builds a new fixture for each test, so each has its own folder, deleted with the
// fixture. A player local to the test body is destroyed before that folder is.
class MediaPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        App();
        // Must be set before the audio device opens, since SDL reads the variable when its audio
        // part starts. The last argument overwrites, so a driver name left by an earlier test does
        // not carry over.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(Temp.isValid());
    }

    // The length is part of the file name, so tones of different lengths can exist side by side,
    // and asking for the same length again rewrites the same content.
    std::string Tone(int Ms) {
        const std::string Path = Temp.filePath(QString("tone%1.wav").arg(Ms)).toStdString();
        WriteTone(Path, Ms);
        return Path;
    }

    QTemporaryDir Temp;
};

TEST_F(MediaPlayerTest, OpensTheAudioDeviceOnlyAtTheFirstOpen) {
    {
        // The inner block ends the player's life early, so that the check after it sees what the
        // destructor did. The test calls SDL directly while the player reaches it through dlopen;
        // the checks mean something because both use one loaded copy of the library.
        TMediaPlayer Player;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "creating the player must not open audio";
        Player.SetFileName(Tone(100));
        Player.Open();
        EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the destroyed player leaves audio closed";
}

// After the last Close the device stays open for the idle time, so that sounds in a row share one opening;
// an Open within that time keeps it, and once the time has run out it closes. The idle timer is driven here:
// checked for its interval, then run out at once.
TEST_F(MediaPlayerTest, TheDeviceClosesWhenIdleAndTheNextOpenOpensItAgain) {
    TMediaPlayer Player;
    QSignalSpy Opened(&Player, &TMediaPlayer::DeviceOpened);
    QSignalSpy Closed(&Player, &TMediaPlayer::DeviceClosed);
    QSignalSpy Ends(&Player, &TMediaPlayer::Notify);
    // The timer is a private member, but it is also a Qt child of the player, so it can be found
    // by its object name. Renaming it makes this lookup return null.
    QTimer* Idle = Player.findChild<QTimer*>(QStringLiteral("DeviceIdleTimer"));
    ASSERT_NE(Idle, nullptr);
    Player.SetFileName(Tone(100));
    for (int Play = 1; Play <= 2; ++Play) {
        Player.Open();
        EXPECT_FALSE(Idle->isActive()) << "idle while a file is open, play " << Play;
        Player.Play();
        // Waiting runs the event loop, without which the end report cannot be delivered. No loop
        // runs between Play and this line, so a report that is already posted is still caught.
        ASSERT_TRUE(Ends.wait(2000)) << "no end report for play " << Play;
        Player.Close();
        EXPECT_TRUE(Idle->isActive());
        EXPECT_EQ(Idle->interval(), TMediaPlayer::DeviceIdleMs);
    }
    EXPECT_EQ(Opened.count(), 1) << "a sound within the idle time opened the device again";
    EXPECT_EQ(Closed.count(), 0);

    // Replaces the 10-second interval and starts again, so the player's own timeout handling runs
    // at the next pass of the event loop.
    Idle->start(0); // the idle time runs out now
    ASSERT_TRUE(Closed.wait(1000));
    EXPECT_FALSE(Player.DeviceReady());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio part is still running";

    // No SetFileName is needed here: the name outlives both Close and the closing of the device.
    Player.Open();
    EXPECT_EQ(Opened.count(), 2);
    EXPECT_TRUE(Player.DeviceReady());
}

// KeepReady opens the device without a file, for the sounds to come, and starts the idle time; a device
// that cannot be opened makes no error there (and KeepReady tries no more), but the next Open reports it.
TEST_F(MediaPlayerTest, KeepReadyOpensTheDeviceAndLeavesItsFailureToTheNextOpen) {
    {
        // This player must be gone before the next one is created below, because the constructor
        // throws while another player exists. Its destruction also closes the device, so the next
        // opening reads the changed driver name.
        TMediaPlayer Player;
        QSignalSpy Opened(&Player, &TMediaPlayer::DeviceOpened);
        Player.KeepReady();
        EXPECT_TRUE(Player.DeviceReady());
        EXPECT_EQ(Opened.count(), 1);
        const QTimer* Idle = Player.findChild<QTimer*>(QStringLiteral("DeviceIdleTimer"));
        ASSERT_NE(Idle, nullptr);
        EXPECT_TRUE(Idle->isActive());
        Player.KeepReady();
        EXPECT_EQ(Opened.count(), 1) << "an open device was opened again";
    }
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    TMediaPlayer Player;
    QSignalSpy Opened(&Player, &TMediaPlayer::DeviceOpened);
    EXPECT_NO_THROW(Player.KeepReady());
    EXPECT_FALSE(Player.DeviceReady());
    Player.SetFileName(Tone(100));
    EXPECT_THROW(Player.Open(), EMediaError);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver works again by now, so a device that stays closed shows that the earlier failure
    // is remembered. Only the Open that follows clears the way.
    Player.KeepReady();
    EXPECT_FALSE(Player.DeviceReady()) << "KeepReady tried again before an Open did";
    Player.Open();
    EXPECT_TRUE(Player.DeviceReady());
    EXPECT_EQ(Opened.count(), 1);
}

// A file that cannot be opened leaves nothing playing: the device it opened closes after the idle time too.
TEST_F(MediaPlayerTest, AFailedOpenLeavesTheDeviceToCloseWhenIdle) {
    TMediaPlayer Player;
    QSignalSpy Closed(&Player, &TMediaPlayer::DeviceClosed);
    Player.SetFileName(Temp.filePath(QStringLiteral("missing.wav")).toStdString());
    // The device is opened before the file is loaded, so a missing file still leaves an open
    // device behind, and the idle timer has to run for it.
    EXPECT_THROW(Player.Open(), EMediaError);
    ASSERT_TRUE(Player.DeviceReady());
    QTimer* Idle = Player.findChild<QTimer*>(QStringLiteral("DeviceIdleTimer"));
    ASSERT_NE(Idle, nullptr);
    ASSERT_TRUE(Idle->isActive());
    Idle->start(0);
    EXPECT_TRUE(Closed.wait(1000));
    EXPECT_FALSE(Player.DeviceReady());
}

// Starting SDL's audio part also starts its event part, which by default installs handlers for
// these two signals. Ctrl+C would then become an SDL event instead of ending the program.
TEST_F(MediaPlayerTest, LeavesTheProgramsInterruptAndTerminateSignalsAlone) {
    TMediaPlayer Player;
    Player.SetFileName(Tone(100));
    Player.Open();
    for (const int Signal : {SIGINT, SIGTERM}) {
        struct sigaction Action {};
        // With a null new action, sigaction only reads the current handling and changes nothing.
        ASSERT_EQ(sigaction(Signal, nullptr, &Action), 0);
        EXPECT_EQ(Action.sa_handler, SIG_DFL) << "audio took over signal " << Signal;
    }
}

TEST_F(MediaPlayerTest, ReportsTheEndOncePerPlayOnTheWindowsThread) {
    TMediaPlayer Player;
    QSignalSpy Ends(&Player, &TMediaPlayer::Notify);
    std::vector<bool> OnMainThread;
    // Connected without a receiver object, the lambda runs directly on the thread that emits the
    // signal. It would therefore record false if Notify were emitted from SDL's audio thread.
    QObject::connect(&Player, &TMediaPlayer::Notify,
                     [&] { OnMainThread.push_back(QThread::currentThread() == App().thread()); });
    Player.SetFileName(Tone(200));
    for (int Play = 1; Play <= 2; ++Play) {
        Player.Open();
        QElapsedTimer Clock;
        Clock.start();
        Player.Play();
        ASSERT_TRUE(Ends.wait(3000)) << "no end report for play " << Play;
        // The tone lasts 200 ms; the bound leaves 50 ms of slack for timing.
        EXPECT_GE(Clock.elapsed(), 150) << "the end came before the sound had played";
        // Keeps the event loop running, so that a second report for the same play would arrive
        // before the count is compared.
        QTest::qWait(300);
        EXPECT_EQ(Ends.count(), Play);
        Player.Close();
    }
    QTest::qWait(100);
    EXPECT_EQ(Ends.count(), 2) << "closing a sound that has ended reports nothing more";
    EXPECT_EQ(OnMainThread, (std::vector<bool>{true, true}));
}

TEST_F(MediaPlayerTest, CloseStopsTheSoundAndReportsItsEndLater) {
    TMediaPlayer Player;
    QSignalSpy Ends(&Player, &TMediaPlayer::Notify);
    // The tone is longer than the 1000 ms wait below, so a report within that time can only come
    // from Close stopping it.
    Player.SetFileName(Tone(3000));
    Player.Open();
    Player.Play();
    Player.Close();
    EXPECT_EQ(Ends.count(), 0) << "the end is reported through the event loop, not inside Close";
    ASSERT_TRUE(Ends.wait(1000)) << "no end report for the stopped sound";
    QTest::qWait(200);
    EXPECT_EQ(Ends.count(), 1);
}

TEST_F(MediaPlayerTest, APlayOverAPlayingSoundReportsTheEndOfBoth) {
    TMediaPlayer Player;
    QSignalSpy Ends(&Player, &TMediaPlayer::Notify);
    Player.SetFileName(Tone(150));
    Player.Open();
    Player.Play();
    Player.Play();
    // One wait may return after the first end only, and the second may already have arrived with
    // it. The count is therefore checked before each wait, for at most 20 x 200 ms = 4 seconds.
    for (int I = 0; I < 20 && Ends.count() < 2; ++I)
        Ends.wait(200);
    QTest::qWait(300);
    EXPECT_EQ(Ends.count(), 2);
}

TEST_F(MediaPlayerTest, EveryGameSoundOpensAndPlays) {
    TMediaPlayer Player;
    QSignalSpy Ends(&Player, &TMediaPlayer::Notify);
    int Played = 0;
    for (const char* Sound :
         {"boom", "ching", "dig", "mons", "pop", "tada", "teleprt2", "teleprt3", "thud2"}) {
        Player.SetFileName(std::string(KELVARN_SOUND_DIR) + "/" + Sound + ".wav");
        ASSERT_NO_THROW(Player.Open()) << Sound;
        Player.Play();
        // Closing at once cuts the sound short: the test is about each file loading and starting,
        // not about hearing it out. Play has to come first, since a Close without a Play has no
        // end to report.
        Player.Close();
        ++Played;
        EXPECT_TRUE(Ends.wait(1000)) << "no end report for " << Sound;
        EXPECT_EQ(Ends.count(), Played) << Sound;
    }
}

// The part of Name before the dot also becomes the name of the test case, so it must be unique and
// hold only letters, digits and underscores.
struct TBadFile {
    const char* Name;
    const char* Bytes; // nullptr: the file does not exist
};

// googletest finds this by argument-dependent lookup and prints the file name instead of the raw
// bytes of the struct.
void PrintTo(const TBadFile& File, std::ostream* Out) {
    *Out << File.Name;
}

class MediaPlayerBadFiles : public MediaPlayerTest, public testing::WithParamInterface<TBadFile> {};

TEST_P(MediaPlayerBadFiles, OpenFailsWithTheDevicesTextAndPlaysNothing) {
    const std::string Path = Temp.filePath(GetParam().Name).toStdString();
    // A null pointer must not be streamed. The temporary stream is destroyed at the end of the
    // statement, which flushes and closes the file before the player reads it.
    if (GetParam().Bytes != nullptr)
        std::ofstream(Path, std::ios::binary) << GetParam().Bytes;
    TMediaPlayer Player;
    QSignalSpy Ends(&Player, &TMediaPlayer::Notify);
    Player.SetFileName(Path);
    try {
        Player.Open();
        FAIL() << "opened " << Path;
    } catch (const EMediaError& E) {
        EXPECT_STRNE(E.what(), "");
        // Only for the missing file is the path expected in the message; for bad content any text
        // that is not empty will do.
        if (GetParam().Bytes == nullptr) {
            EXPECT_NE(std::string(E.what()).find(Path), std::string::npos) << E.what();
        }
    }
    // A failed Open leaves no file open, so Play must refuse, and a refused Play owes no end
    // report.
    EXPECT_THROW(Player.Play(), EMediaError);
    QTest::qWait(100);
    EXPECT_EQ(Ends.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, MediaPlayerBadFiles,
                         testing::Values(TBadFile{"missing.wav", nullptr},
                                         TBadFile{"text.wav", "not a sound\n"}, TBadFile{"empty.wav", ""},
                                         TBadFile{"cut.wav", "RIFF\x24\x10"}),
                         [](const testing::TestParamInfo<TBadFile>& Info) {
                             // Cuts at the dot, which googletest does not accept in a test name:
                             // "missing.wav" becomes "missing".
                             std::string Name = Info.param.Name;
                             return Name.substr(0, Name.find('.'));
                         });

TEST_F(MediaPlayerTest, NoAudioDeviceGivesSdlsTextAndALaterOpenMayWork) {
    TMediaPlayer Player;
    Player.SetFileName(Tone(100));
    setenv("SDL_AUDIODRIVER", "nosuchdriver", 1);
    try {
        Player.Open();
        FAIL() << "opened audio through a driver that does not exist";
    } catch (const EMediaError& E) {
        EXPECT_STRNE(E.what(), "");
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "a failed open leaves audio closed";
    EXPECT_FALSE(Player.DeviceReady());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_NO_THROW(Player.Open());
}

TEST_F(MediaPlayerTest, APlayerDestroyedWhilePlayingReportsNothingAndMakesRoomForAnother) {
    auto Player = std::make_unique<TMediaPlayer>();
    Player->SetFileName(Tone(2000));
    Player->Open();
    Player->Play();
    EXPECT_THROW(TMediaPlayer Second, std::logic_error) << "two players would share one audio device";
    Player.reset();
    QTest::qWait(200); // an end report posted to the destroyed player would crash here
    // Can be constructed only if the destroyed player gave up its claim to be the one player of
    // the process.
    TMediaPlayer Next;
    Next.SetFileName(Tone(100));
    EXPECT_NO_THROW(Next.Open());
}

// The sound libraries are found by their names; a library or a function that is missing is a media error
// with the loader's text naming it, as a device that cannot be opened is.
struct TLibraryCase {
    const char* Name;
    const char* Sdl;
    const char* Mixer;
    const char* InMessage; // nullptr: loads
};

void PrintTo(const TLibraryCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class SoundLibraryTest : public testing::TestWithParam<TLibraryCase> {};

TEST_P(SoundLibraryTest, LoadsOrNamesWhatIsMissing) {
    const TLibraryCase& Case = GetParam();
    try {
        // Calls LoadSdlMixer rather than SdlMixer, which takes no names and keeps its first
        // successful result for the rest of the program.
        const kelvarn::TSdlMixerApi Api = kelvarn::LoadSdlMixer(Case.Sdl, Case.Mixer);
        EXPECT_EQ(Case.InMessage, nullptr) << "loaded";
        EXPECT_NE(Api.OpenAudio, nullptr);
        EXPECT_NE(Api.HaltChannel, nullptr);
        EXPECT_NE(Api.SetHint, nullptr);
    } catch (const EMediaError& Error) {
        // Stops here when a case that should load has failed; otherwise the null InMessage would
        // reach find below.
        ASSERT_NE(Case.InMessage, nullptr) << Error.what();
        EXPECT_NE(std::string(Error.what()).find(Case.InMessage), std::string::npos) << Error.what();
    }
}

// libm.so.6 is a real library without the wanted functions, so it opens and the lookup fails
// instead. The message then names the first function resolved from that library, SDL_SetHint or
// Mix_OpenAudio; reordering the lookups in LoadSdlMixer changes the expected text.
INSTANTIATE_TEST_SUITE_P(
    Libraries, SoundLibraryTest,
    testing::Values(
        TLibraryCase{"Installed", kelvarn::SdlLibraryName, kelvarn::MixerLibraryName, nullptr},
        TLibraryCase{"NoSdl", "libkelvarn-no-such-sdl.so.0", kelvarn::MixerLibraryName,
                     "libkelvarn-no-such-sdl"},
        TLibraryCase{"NoMixer", kelvarn::SdlLibraryName, "libkelvarn-no-such-mixer.so.0",
                     "libkelvarn-no-such-mixer"},
        TLibraryCase{"MixerWithoutItsFunctions", kelvarn::SdlLibraryName, "libm.so.6", "Mix_OpenAudio"},
        TLibraryCase{"SdlWithoutItsFunctions", "libm.so.6", kelvarn::MixerLibraryName, "SDL_SetHint"}),
    [](const testing::TestParamInfo<TLibraryCase>& Info) { return std::string(Info.param.Name); });

} // namespace

} // namespace kelvarn
