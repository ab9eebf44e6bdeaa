// Finding, opening and starting the form library.
#include "installer/passes/form_library.h"

#include "installer/journal/install_log.h"
#include "installer/passes/installer.h"

#include <cstdlib>
#include <dlfcn.h>
#include <ostream>
#include <stdexcept>
#include <string_view>

namespace install {

namespace {

bool IsSet(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
}

// Whether one platform of QT_QPA_PLATFORM ("name" or "name:options") can start here.
bool PlatformUsable(std::string_view Platform) {
    const std::string_view Name = Platform.substr(0, Platform.find(':'));
    if (Name == "xcb")
        return IsSet("DISPLAY");
    if (Name.starts_with("wayland"))
        return IsSet("WAYLAND_DISPLAY");
    return !Name.empty(); // offscreen, vnc, linuxfb and the like need no display server
}

// The library's entry point; throws std::runtime_error with the loader's reason when it cannot be had. The
// library stays loaded until the program ends.
decltype(&InstallFormMain) LoadFormEntry() {
    const std::string Path = FormLibraryPath();
    void* Library = ::dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr)
        throw std::runtime_error(::dlerror());
    void* Entry = ::dlsym(Library, FormEntryName);
    if (Entry == nullptr)
        throw std::runtime_error(::dlerror());
    return reinterpret_cast<decltype(&InstallFormMain)>(Entry);
}

} // namespace

bool DisplayAvailable() {
    const char* Platforms = std::getenv("QT_QPA_PLATFORM");
    if (Platforms == nullptr || *Platforms == '\0')
        return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
    std::string_view List = Platforms;
    while (!List.empty()) {
        const auto Semicolon = List.find(';');
        if (PlatformUsable(List.substr(0, Semicolon)))
            return true;
        List = Semicolon == std::string_view::npos ? std::string_view{} : List.substr(Semicolon + 1);
    }
    return false;
}

std::string FormLibraryPath() {
    return ProgramFolder() + std::string(FormLibraryName);
}

int RunForm(int Argc, char** Argv, const std::optional<std::string>& UninstallFolder, std::ostream& Err) {
    if (!DisplayAvailable()) {
        Err << NoDisplayText(UninstallFolder.has_value()) << '\n';
        return 2;
    }
    decltype(&InstallFormMain) Entry = nullptr;
    try {
        Entry = LoadFormEntry();
    } catch (const std::runtime_error& Error) {
        Err << "install: the install form cannot be loaded: " << Error.what()
            << "; use install --silent to install without a window\n";
        return 2;
    }
    return Entry(Argc, Argv, UninstallFolder ? UninstallFolder->c_str() : nullptr);
}

} // namespace install
