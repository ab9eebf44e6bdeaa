// The media player over SDL2_mixer: the libraries and the device opened at the first sound, the device closed
// when idle, one loaded file, and the end-of-play hand-over.
#include "media_player.h"

#include "shell/sound/sdl_mixer_library.h"

#include <QMetaObject>
#include <atomic>

namespace kelvarn {

namespace {

// The mixer's end hook carries no user data, so it finds the player here. Set while a player exists.
std::atomic<TMediaPlayer*> ThePlayer{nullptr};

// Device settings: 48 kHz stereo, and a buffer of about 10 ms so that a sound starts with the move.
constexpr int DeviceRate = 48000;
constexpr int DeviceChannels = 2;
constexpr int DeviceBufferFrames = 512;
// Every sound plays on mixer channel 0: one at a time.
constexpr int SoundChannel = 0;

// SDL's text for the last failure, which is what the user sees.
std::string MixerError() {
    const char* Text = SdlMixer().GetError();
    std::string Message = Text != nullptr && *Text != '\0' ? Text : "Unknown sound device error";
    SdlMixer().ClearError();
    return Message;
}

} // namespace

void TMediaPlayer::TChunkFree::operator()(Mix_Chunk* Loaded) const {
    SdlMixer().FreeChunk(Loaded); // a chunk exists only once the libraries are loaded
}

TMediaPlayer::TMediaPlayer(QObject* Parent) : QObject(Parent) {
    TMediaPlayer* None = nullptr;
    if (!ThePlayer.compare_exchange_strong(None, this))
        throw std::logic_error("TMediaPlayer: only one media player may exist at a time");
    IdleTimer.setObjectName(QStringLiteral("DeviceIdleTimer"));
    IdleTimer.setSingleShot(true);
    IdleTimer.setInterval(DeviceIdleMs);
    connect(&IdleTimer, &QTimer::timeout, this, &TMediaPlayer::CloseIdleDevice);
}

TMediaPlayer::~TMediaPlayer() {
    blockSignals(true); // nothing is reported to an owner that is going away
    CloseDevice();
    ThePlayer.store(nullptr);
}

void TMediaPlayer::SetFileName(const std::string& FileName) {
    Name = FileName;
}

void TMediaPlayer::Open() {
    Close();
    IdleTimer.stop();
    try {
        OpenDevice();
        // Opened here rather than by the mixer, whose own text for a missing file does not name the file.
        SDL_RWops* File = SdlMixer().RWFromFile(Name.c_str(), "rb");
        if (File == nullptr)
            throw EMediaError(MixerError());
        Mix_Chunk* Loaded = SdlMixer().LoadWavRw(File, 1); // closes the file
        if (Loaded == nullptr)
            throw EMediaError(MixerError());
        Chunk.reset(Loaded);
    } catch (const EMediaError&) {
        if (DeviceOpen)
            IdleTimer.start(); // nothing plays: the device closes after the idle time
        throw;
    }
}

void TMediaPlayer::KeepReady() {
    if (ReadyFailed)
        return;
    try {
        OpenDevice();
    } catch (const EMediaError&) {
        ReadyFailed = true;
        return;
    }
    if (!Chunk) // while a file is open its Close starts the idle time
        IdleTimer.start();
}

void TMediaPlayer::Play() {
    if (!Chunk)
        throw EMediaError("No sound file is open");
    if (SdlMixer().PlayChannelTimed(SoundChannel, Chunk.get(), 0, -1) < 0)
        throw EMediaError(MixerError());
}

void TMediaPlayer::Close() {
    if (!Chunk)
        return;
    SdlMixer().HaltChannel(SoundChannel); // reports the end when the sound was still playing
    Chunk.reset();
    IdleTimer.start();
}

void TMediaPlayer::CloseIdleDevice() {
    if (Chunk || !DeviceOpen)
        return; // a file was opened meanwhile: it closes the device in its turn
    CloseDevice();
    emit DeviceClosed();
}

void TMediaPlayer::OpenDevice() {
    if (DeviceOpen)
        return;
    const TSdlMixerApi& Sdl = SdlMixer(); // loads the libraries the first time
    // Audio brings up SDL's event part, which would otherwise take over SIGINT and SIGTERM from the program.
    Sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (Sdl.InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw EMediaError(MixerError());
    if (Sdl.OpenAudio(DeviceRate, AUDIO_S16SYS, DeviceChannels, DeviceBufferFrames) != 0) {
        const std::string Message = MixerError();
        Sdl.QuitSubSystem(SDL_INIT_AUDIO);
        throw EMediaError(Message);
    }
    Sdl.AllocateChannels(1);
    Sdl.ChannelFinished(&ChannelFinished);
    DeviceOpen = true;
    ReadyFailed = false;
    emit DeviceOpened();
}

void TMediaPlayer::CloseDevice() {
    IdleTimer.stop();
    if (!DeviceOpen)
        return;
    const TSdlMixerApi& Sdl = SdlMixer();
    // Unhooked first: the mixer swaps the hook under its audio lock, so once this returns no end report is
    // running or can start, and stopping the sound below reports nothing to a player that is going away.
    Sdl.ChannelFinished(nullptr);
    Sdl.HaltChannel(-1);
    Chunk.reset();
    Sdl.CloseAudio();
    Sdl.QuitSubSystem(SDL_INIT_AUDIO);
    DeviceOpen = false;
}

void TMediaPlayer::ChannelFinished(int /*Channel*/) {
    // Posted, never called here: this runs on the audio thread, and a call to the player (Close, Play) that
    // stops a sound must not run the window's handler inside itself.
    if (TMediaPlayer* Player = ThePlayer.load())
        QMetaObject::invokeMethod(Player, &TMediaPlayer::Notify, Qt::QueuedConnection);
}

} // namespace kelvarn
