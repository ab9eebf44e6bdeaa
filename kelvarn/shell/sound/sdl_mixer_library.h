// SDL2 and SDL2_mixer, opened with dlopen the first time a sound is to be played, so that the program neither
// links them nor pays for loading them (and the libraries they bring) at start-up.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

namespace kelvarn {

// The functions of the two libraries that the media player calls. The SDL headers give only their types:
// nothing here is linked against the libraries.
struct TSdlMixerApi {
    decltype(&::SDL_SetHint) SetHint = nullptr;
    decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
    decltype(&::SDL_GetError) GetError = nullptr;
    decltype(&::SDL_ClearError) ClearError = nullptr;
    decltype(&::SDL_RWFromFile) RWFromFile = nullptr;
    decltype(&::Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&::Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&::Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&::Mix_ChannelFinished) ChannelFinished = nullptr;
    decltype(&::Mix_LoadWAV_RW) LoadWavRw = nullptr;
    decltype(&::Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&::Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&::Mix_HaltChannel) HaltChannel = nullptr;
};

// The shared-object names Debian ships the two libraries under.
inline constexpr const char* SdlLibraryName = "libSDL2-2.0.so.0";
inline constexpr const char* MixerLibraryName = "libSDL2_mixer-2.0.so.0";

// The two libraries, opened at the first call and kept until the program ends (SDL's threads and exit hooks
// must not outlive its code). Throws EMediaError with the dynamic loader's text when a library or one of
// the functions is missing; the next call tries again.
const TSdlMixerApi& SdlMixer();

// Opens the libraries of the given names and resolves the functions, as SdlMixer does. A library that is
// opened stays open.
TSdlMixerApi LoadSdlMixer(const char* SdlName, const char* MixerName);

} // namespace kelvarn
