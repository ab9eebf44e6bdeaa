// The installer's command line and its silent install.
#include "installer/command_line.h"

#include "installer/installer.h"

#include <ostream>
#include <stdexcept>
#include <string_view>

namespace install {

namespace {

// The value of an option written "--name value" or "--name=value"; I moves past what it used.
std::optional<std::string> OptionValue(const std::vector<std::string>& Args, std::size_t& I,
                                       std::string_view Name) {
    // Args[I] must exist, which the loop in ParseCommandLine guarantees. The view points into
    // Args, so nothing is copied until a value is returned.
    const std::string_view Arg = Args[I];
    if (Arg == Name) {
        // The next argument is taken as the value whatever it looks like: "--dir --silent" gives
        // the folder "--silent". Only the end of the list counts as a missing value.
        if (I + 1 == Args.size())
            throw std::invalid_argument("option " + std::string(Name) + " needs a value");
        return Args[++I];
    }
    // The size test keeps Arg[Name.size()] in range, and the '=' test keeps longer names out: for
    // "--dir", "--dir=/a" yields "/a", while "--directory=/a" has 'e' at index 5 and does not
    // match. "--dir=" yields an empty value, not nullopt.
    if (Arg.size() > Name.size() && Arg.starts_with(Name) && Arg[Name.size()] == '=')
        return std::string(Arg.substr(Name.size() + 1));
    return std::nullopt;
}

} // namespace

// The loop only collects flags and values, and the mode is chosen after it, so the order of
// options does not matter. A repeated --dir or --group keeps its last value.
TCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
    TCommandLine Line;
    bool Silent = false, Help = false, Version = false, SilentOptions = false;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        if (Args[I] == "--help" || Args[I] == "-h") {
            Help = true;
        } else if (Args[I] == "--version") {
            Version = true;
        } else if (Args[I] == "--silent") {
            Silent = true;
        } else if (Args[I] == "--no-icons") {
            Line.NoIcons = SilentOptions = true;
        } else if (auto Dir = OptionValue(Args, I, "--dir")) {
            Line.Dir = std::move(Dir);
            SilentOptions = true;
        } else if (auto Group = OptionValue(Args, I, "--group")) {
            Line.Group = std::move(Group);
            SilentOptions = true;
        } else {
            throw std::invalid_argument("unknown option '" + Args[I] + "'");
        }
    }
    // Help wins over version, and version over silent. The check for options that need --silent
    // comes last, so "--help --dir x" still prints the help.
    if (Help)
        Line.Mode = TCommandLine::mdHelp;
    else if (Version)
        Line.Mode = TCommandLine::mdVersion;
    else if (Silent)
        Line.Mode = TCommandLine::mdSilent;
    else if (SilentOptions)
        throw std::invalid_argument("--dir, --group and --no-icons need --silent");
    return Line;
}

std::string UsageText() {
    return "usage: install [--silent [--dir PATH] [--group NAME] [--no-icons]]\n"
           "       install --help | --version\n"
           "\n"
           "Installs the application whose script, manifest, lies beside this program.\n"
           "Without options a form shows the product, the folder to install to and the menu group, and OK\n"
           "installs.\n"
           "\n"
           "  --silent      install without a window, with the script's folder and group; prints\n"
           "                \"Done with install\" and exits with 0, or prints the error and exits with 1\n"
           "  --dir PATH    install into PATH instead of the script's folder\n"
           "  --group NAME  put the menu entries into the group NAME instead of the script's group\n"
           "  --no-icons    make no menu entries\n"
           "  -h, --help    print this text\n"
           "  --version     print the installer's version\n"
           "\n"
           "Exit status: 0 when the install (or --help, --version) succeeded, 1 when the install failed,\n"
           "2 for a wrong command line.\n"
           "\n"
           "Example: install into ~/games/kelvarn without menu entries:\n"
           "  ./install --silent --dir ~/games/kelvarn --no-icons\n";
}

std::string VersionText() {
    // The literals are joined at compile time, so INSTALL_VERSION has to be a string literal.
    return "install " INSTALL_VERSION "\n";
}

int RunSilent(const TCommandLine& Options, const std::string& SourceFolder, std::ostream& Out,
              std::ostream& Err) {
    try {
        TInstaller Installer;
        Installer.ReadDefaults(SourceFolder);
        // An option that was given wins even when its value is empty; the script's variable is
        // asked only when the option is absent.
        const std::string Dir = Options.Dir ? *Options.Dir : Installer.Variable("dstdir").value_or("");
        const std::string Group = Options.Group ? *Options.Group : Installer.Variable("group").value_or("");
        Installer.Install(Dir, Group, !Options.NoIcons);
        Installer.CloseScript();
    } catch (const std::exception& Error) {
        Err << Error.what() << '\n' << std::flush;
        return 1;
    }
    // Reached only once CloseScript has returned, so a failure there also gives 1 and no success
    // message.
    Out << "Done with install\n" << std::flush;
    return 0;
}

int RunWithoutForm(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    TCommandLine Line;
    try {
        Line = ParseCommandLine(Args);
    } catch (const std::invalid_argument& Error) {
        Err << "install: " << Error.what() << "\n" << UsageText() << std::flush;
        return 2;
    }
    switch (Line.Mode) {
    case TCommandLine::mdHelp:
        Out << UsageText() << std::flush;
        return 0;
    case TCommandLine::mdVersion:
        Out << VersionText() << std::flush;
        return 0;
    case TCommandLine::mdSilent:
        // ProgramFolder() runs before RunSilent is entered, outside its try block, so an exception
        // from it is caught here and also gives 1.
        try {
            return RunSilent(Line, ProgramFolder(), Out, Err);
        } catch (const std::exception& Error) {
            Err << Error.what() << '\n' << std::flush;
            return 1;
        }
    // This function opens no window, so the form mode ends as a wrong command line: usage on Err
    // and status 2.
    case TCommandLine::mdForm:
        break;
    }
    Err << UsageText() << std::flush;
    return 2;
}

} // namespace install
