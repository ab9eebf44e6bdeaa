// The form library: the installer's forms in a library of their own (on Qt), which the program opens beside
// its own file only when it shows one, so that an install without a window never loads Qt. This is all that
// the program knows of it: the library's one entry point, where it lies, and how it is started.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

// The library's entry point: shows the install form, or with UninstallFolder (a file-system path) the
// uninstall form of that folder, and returns the program's exit status. Argc and Argv are the program's.
extern "C" int InstallFormMain(int Argc, char** Argv, const char* UninstallFolder);

namespace install {

// The entry point's name in the library, as declared above.
inline constexpr const char* FormEntryName = "InstallFormMain";

// The one line printed, with exit status 2, when no window can be opened: for the install form, and for the
// uninstall form (install --uninstall FOLDER), whose command itself takes --silent.
inline constexpr const char* NoDisplayMessage =
    "install: no display to show the install form on; use install --silent to install without a window";
inline constexpr const char* NoDisplayUninstallMessage =
    "install: no display to show the uninstall form on; add --silent to the command to uninstall without a "
    "window";
constexpr const char* NoDisplayText(bool Uninstall) {
    return Uninstall ? NoDisplayUninstallMessage : NoDisplayMessage;
}

// True when a window can be expected: QT_QPA_PLATFORM names a platform that needs no display server, or the
// display server it names (X11 by default, or Wayland) is given by DISPLAY or WAYLAND_DISPLAY.
bool DisplayAvailable();

// The form library beside the running program's file (found through /proc, never through the current folder
// or the library search path).
std::string FormLibraryPath();

// Shows the form from the form library and returns the program's exit status; without a display, or when the
// library cannot be found or loaded, a message on Err and 2.
int RunForm(int Argc, char** Argv, const std::optional<std::string>& UninstallFolder, std::ostream& Err);

} // namespace install
