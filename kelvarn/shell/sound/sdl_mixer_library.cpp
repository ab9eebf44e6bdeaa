// Opening SDL2 and SDL2_mixer at run time and resolving the media player's functions.
#include "shell/sound/sdl_mixer_library.h"

#include "shell/sound/sound_player.h"

#include <dlfcn.h>
#include <optional>
#include <string>

namespace kelvarn {

namespace {

// The loader's own text for the last failure, which names the library or the function.
std::string LoaderError(const char* What) {
    const char* Text = ::dlerror();
    return Text != nullptr ? std::string(Text) : std::string("Cannot load ") + What;
}

void* OpenLibrary(const char* Name) {
    void* Library = ::dlopen(Name, RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr)
        throw EMediaError(LoaderError(Name));
    return Library;
}

template <class TFunction> void Resolve(void* Library, const char* Name, TFunction& Function) {
    ::dlerror(); // cleared, so that the text below is this lookup's
    void* Address = ::dlsym(Library, Name);
    if (Address == nullptr)
        throw EMediaError(LoaderError(Name));
    Function = reinterpret_cast<TFunction>(Address);
}

} // namespace

TSdlMixerApi LoadSdlMixer(const char* SdlName, const char* MixerName) {
    void* Sdl = OpenLibrary(SdlName);
    void* Mixer = OpenLibrary(MixerName);
    TSdlMixerApi Api;
    Resolve(Sdl, "SDL_SetHint", Api.SetHint);
    Resolve(Sdl, "SDL_InitSubSystem", Api.InitSubSystem);
    Resolve(Sdl, "SDL_QuitSubSystem", Api.QuitSubSystem);
    Resolve(Sdl, "SDL_GetError", Api.GetError);
    Resolve(Sdl, "SDL_ClearError", Api.ClearError);
    Resolve(Sdl, "SDL_RWFromFile", Api.RWFromFile);
    Resolve(Mixer, "Mix_OpenAudio", Api.OpenAudio);
    Resolve(Mixer, "Mix_CloseAudio", Api.CloseAudio);
    Resolve(Mixer, "Mix_AllocateChannels", Api.AllocateChannels);
    Resolve(Mixer, "Mix_ChannelFinished", Api.ChannelFinished);
    Resolve(Mixer, "Mix_LoadWAV_RW", Api.LoadWavRw);
    Resolve(Mixer, "Mix_FreeChunk", Api.FreeChunk);
    Resolve(Mixer, "Mix_PlayChannelTimed", Api.PlayChannelTimed);
    Resolve(Mixer, "Mix_HaltChannel", Api.HaltChannel);
    return Api;
}

const TSdlMixerApi& SdlMixer() {
    // Only the window's thread plays sounds.
    static std::optional<TSdlMixerApi> Loaded;
    if (!Loaded)
        Loaded = LoadSdlMixer(SdlLibraryName, MixerLibraryName);
    return *Loaded;
}

} // namespace kelvarn
