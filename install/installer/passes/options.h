// The installer's command line: the form without arguments, or an install without a window.
#pragma once

#include "installer/journal/uninstall.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace install {

// What the command line asks for.
struct TCommandLine {
    enum TMode { mdForm, mdSilent, mdHelp, mdVersion };
    TMode Mode = mdForm;
    std::optional<std::string> Dir;       // --dir: the folder to install to, instead of the script's dstdir
    std::optional<std::string> Group;     // --group: the program group, instead of the script's group
    bool NoIcons = false;                 // --no-icons: make no program group
    std::optional<std::string> Uninstall; // --uninstall: the install folder to uninstall
};

// Reads the arguments after the program name. Throws std::invalid_argument for an unknown option, a missing
// value, or --dir, --group and --no-icons without --silent. "--" ends the options: the one argument after it
// is the folder to install to, as with --dir; between an option and its value it lets the value start with
// '-'.
TCommandLine ParseCommandLine(const std::vector<std::string>& Args);

// The folder of "--uninstall FOLDER" without --silent: the uninstall form's; nothing for any other command
// line.
std::optional<std::string> UninstallFormFolder(const std::vector<std::string>& Args);

// What the script beside the installer proposes, as its defaults section leaves it; nothing of what it cannot
// tell.
struct TScriptDefaults {
    std::optional<std::string> Product, Folder, Group;
};
TScriptDefaults ReadScriptDefaults(const std::string& SourceFolder);

// The text that --help prints, with the script's defaults.
std::string UsageText(const TScriptDefaults& Defaults);
// The text that --version prints: the installer's version and the product it installs.
std::string VersionText(const TScriptDefaults& Defaults);

// The install without a window: the script's defaults, overridden by the options, then the install pass.
// Prints "Done with install" on Out and returns 0; an error's message goes to Err and the result is 1.
int RunSilent(const TCommandLine& Options, const std::string& SourceFolder, std::ostream& Out,
              std::ostream& Err);

// "<product> is not installed in "<folder>"", the product named by the script beside the installer.
std::string NotInstalledText(const ENotInstalled& Error);

// install --uninstall FOLDER --silent: prints "Done with uninstall" (and what was kept) and returns 0, or
// prints the error (NotInstalledText for a folder without an install) and returns 1.
int RunSilentUninstall(const std::string& Folder, std::ostream& Out, std::ostream& Err);

// Carries out a command line that asks for no form (--help, --version, --silent, or a wrong one, which prints
// the usage on Err and gives 2) and returns the program's exit status.
int RunWithoutForm(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err);

} // namespace install
