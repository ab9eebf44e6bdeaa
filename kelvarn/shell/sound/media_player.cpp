// The media player over SDL2_mixer: a lazily opened device, one loaded file, and the end-of-play hand-over.
#include "media_player.h"

#include <QMetaObject>
#include <SDL.h>
#include <SDL_mixer.h>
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
    const char* Text = Mix_GetError();
    std::string Message = Text != nullptr && *Text != '\0' ? Text : "Unknown sound device error";
    SDL_ClearError();
    return Message;
}

} // namespace

void TMediaPlayer::TChunkFree::operator()(Mix_Chunk* Loaded) const {
    Mix_FreeChunk(Loaded);
}

TMediaPlayer::TMediaPlayer(QObject* Parent) : QObject(Parent) {
    TMediaPlayer* None = nullptr;
    if (!ThePlayer.compare_exchange_strong(None, this))
        throw std::logic_error("TMediaPlayer: only one media player may exist at a time");
}

TMediaPlayer::~TMediaPlayer() {
    CloseDevice();
    ThePlayer.store(nullptr);
}

void TMediaPlayer::PrepareDevice() {
    try {
        OpenDevice();
    } catch (const EMediaError&) {
        // Not an error yet: nothing has been asked to play. The first Open tries again and reports it.
    }
}

void TMediaPlayer::SetFileName(const std::string& FileName) {
    Name = FileName;
}

void TMediaPlayer::Open() {
    Close();
    OpenDevice();
    // Opened here rather than by the mixer, whose own text for a missing file does not name the file.
    SDL_RWops* File = SDL_RWFromFile(Name.c_str(), "rb");
    if (File == nullptr)
        throw EMediaError(MixerError());
    Mix_Chunk* Loaded = Mix_LoadWAV_RW(File, 1); // closes the file
    if (Loaded == nullptr)
        throw EMediaError(MixerError());
    Chunk.reset(Loaded);
}

void TMediaPlayer::Play() {
    if (!Chunk)
        throw EMediaError("No sound file is open");
    if (Mix_PlayChannel(SoundChannel, Chunk.get(), 0) < 0)
        throw EMediaError(MixerError());
}

void TMediaPlayer::Close() {
    if (!Chunk)
        return;
    Mix_HaltChannel(SoundChannel); // reports the end when the sound was still playing
    Chunk.reset();
}

void TMediaPlayer::OpenDevice() {
    if (DeviceOpen)
        return;
    // Audio brings up SDL's event part, which would otherwise take over SIGINT and SIGTERM from the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw EMediaError(MixerError());
    if (Mix_OpenAudio(DeviceRate, AUDIO_S16SYS, DeviceChannels, DeviceBufferFrames) != 0) {
        const std::string Message = MixerError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw EMediaError(Message);
    }
    Mix_AllocateChannels(1);
    Mix_ChannelFinished(&ChannelFinished);
    DeviceOpen = true;
}

void TMediaPlayer::CloseDevice() {
    if (!DeviceOpen)
        return;
    // Unhooked first: the mixer swaps the hook under its audio lock, so once this returns no end report is
    // running or can start, and stopping the sound below reports nothing to a player that is going away.
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    Chunk.reset();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    DeviceOpen = false;
}

void TMediaPlayer::ChannelFinished(int /*Channel*/) {
    // Posted, never called here: this runs on the audio thread, and a call to the player (Close, Play) that
    // stops a sound must not run the window's handler inside itself.
    if (TMediaPlayer* Player = ThePlayer.load())
        QMetaObject::invokeMethod(Player, &TMediaPlayer::Notify, Qt::QueuedConnection);
}

} // namespace kelvarn
