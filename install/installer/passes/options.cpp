// The installer's command line and its silent install.
#include "installer/passes/options.h"

#include "installer/passes/installer.h"
#include "installer/passes/stop_signals.h"
#include "text/path_text.h"

#include <cstdlib>
#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

namespace install {

namespace {

// The value of an option written "--name value", "--name -- value" (for a value that starts with '-') or
// "--name=value"; I moves past what it used.
std::optional<std::string> OptionValue(const std::vector<std::string>& Args, std::size_t& I,
                                       std::string_view Name) {
    const std::string_view Arg = Args[I];
    if (Arg == Name) {
        if (I + 1 < Args.size() && Args[I + 1] == "--")
            ++I;
        if (I + 1 == Args.size())
            throw std::invalid_argument("option " + std::string(Name) + " needs a value");
        return Args[++I];
    }
    // The size test keeps the index of the '=' inside the text. "--dir=" gives an empty value
    // rather than an error, and "--directory" fails the '=' test and ends up as an unknown option.
    if (Arg.size() > Name.size() && Arg.starts_with(Name) && Arg[Name.size()] == '=')
        return std::string(Arg.substr(Name.size() + 1));
    return std::nullopt;
}

} // namespace

// The loop just collects what was given and the mode is settled after it, so the order of the
// options does not matter: "--dir X --silent" means the same as "--silent --dir X". A repeated
// --dir, --group or --uninstall replaces the earlier value.
TCommandLine ParseCommandLine(const std::vector<std::string>& Args) {
    TCommandLine Line;
    bool Silent = false, Help = false, Version = false, SilentOptions = false;
    for (std::size_t I = 0; I < Args.size(); ++I) {
        if (Args[I] == "--") {
            // The end of the options: what follows is the folder to install to.
            if (I + 2 != Args.size() || Line.Dir)
                throw std::invalid_argument("-- is followed by one folder to install to");
            Line.Dir = Args[++I];
            SilentOptions = true;
        } else if (Args[I] == "--help" || Args[I] == "-h") {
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
        } else if (auto Folder = OptionValue(Args, I, "--uninstall")) {
            Line.Uninstall = std::move(Folder);
        } else if (auto Group = OptionValue(Args, I, "--group")) {
            Line.Group = std::move(Group);
            SilentOptions = true;
        } else {
            throw std::invalid_argument("unknown option '" + Args[I] + "'");
        }
    }
    // Help wins over version and version over silent. The complaint about a missing --silent comes
    // last in the chain, so "--help --dir X" still prints the help. Without any of these options
    // Mode keeps its initial value.
    if (Help)
        Line.Mode = TCommandLine::mdHelp;
    else if (Version)
        Line.Mode = TCommandLine::mdVersion;
    else if (Silent)
        Line.Mode = TCommandLine::mdSilent;
    else if (SilentOptions)
        throw std::invalid_argument("--dir, --group and --no-icons need --silent");
    // This stands outside the chain above, so it holds in each mode: --uninstall goes alone or
    // with --silent, but not with options that describe an install.
    if (Line.Uninstall && SilentOptions)
        throw std::invalid_argument("--uninstall takes no --dir, --group or --no-icons");
    return Line;
}

// Gives the folder when --uninstall was used without --silent, --help or --version. A wrong
// command line gives nothing here rather than an error; RunWithoutForm parses the same arguments
// and reports it.
std::optional<std::string> UninstallFormFolder(const std::vector<std::string>& Args) {
    try {
        const TCommandLine Line = ParseCommandLine(Args);
        if (Line.Mode == TCommandLine::mdForm)
            return Line.Uninstall;
    } catch (const std::invalid_argument&) {
    }
    return std::nullopt;
}

std::string UsageText(const TScriptDefaults& Defaults) {
    // The hint appears only for a value the script has set. Quoted is built before the call
    // whether or not there is a value, which is why the callers below use value_or. A group Games
    // adds the line (the script's: "Games").
    const auto Default = [](const std::optional<std::string>& Value, const std::string& Quoted) {
        return Value ? "\n                (the script's: " + Quoted + ")" : std::string();
    };
    return "usage: install [--silent [--dir PATH | -- PATH] [--group NAME] [--no-icons]]\n"
           "       install --uninstall FOLDER [--silent]\n"
           "       install --help | --version\n"
           "\n"
           "Installs " +
           Defaults.Product.value_or("the application") +
           ", whose script, manifest, lies beside this program.\n"
           "Without options a form shows the product, the folder to install to and the menu group, and OK\n"
           "installs.\n"
           "\n"
           "  --silent      install without a window, with the script's folder and group; prints\n"
           "                \"Done with install\" and exits with 0, or prints the error and exits with 1\n"
           "  --dir PATH    install into PATH instead of the script's folder" +
           Default(Defaults.Folder, Defaults.Folder.value_or("")) +
           "\n"
           "  -- PATH       the same, for a PATH that starts with '-' (also --dir -- PATH)\n"
           "  --group NAME  put the menu entries into the group NAME instead of the script's group" +
           Default(Defaults.Group, "\"" + Defaults.Group.value_or("") + "\"") +
           "\n"
           "  --no-icons    make no menu entries\n"
           "  --uninstall FOLDER\n"
           "                remove what the install in FOLDER made, as its log lists it; with --silent\n"
           "                without a window\n"
           "  -h, --help    print this text\n"
           "  --version     print the installer's version\n"
           "\n"
           "Exit status: 0 when the install or uninstall (or --help, --version) succeeded, 1 when it "
           "failed,\n"
           "2 for a wrong command line, 128 and the signal's number (129, 130, 131, 143) when SIGHUP,\n"
           "SIGINT, SIGQUIT or SIGTERM stopped an install (which is then undone).\n"
           "\n"
           "Example: install into ~/games/kelvarn without menu entries:\n"
           "  ./install --silent --dir ~/games/kelvarn --no-icons\n";
}

std::string VersionText(const TScriptDefaults& Defaults) {
    // The two literals are joined at compile time, so INSTALL_VERSION has to be defined as a
    // string literal.
    const std::string Version = "install " INSTALL_VERSION;
    return (Defaults.Product ? Version + ", the installer of " + *Defaults.Product : Version) + "\n";
}

// Runs just the start-up pass, on an installer of its own, and installs nothing. The fields are
// set after the pass has succeeded, so a script that fails leaves them all empty, and the help and
// version texts can still be printed.
TScriptDefaults ReadScriptDefaults(const std::string& SourceFolder) {
    TScriptDefaults Defaults;
    try {
        TInstaller Installer;
        Installer.ReadDefaults(SourceFolder);
        Defaults.Product = Installer.Variable("name");
        Defaults.Folder = Installer.Variable("dstdir");
        Defaults.Group = Installer.Variable("group");
    } catch (const std::exception&) {
        // Without a readable script the texts name no defaults.
    }
    return Defaults;
}

namespace {

// What RunAndWait asks of the silent install while a started program runs: a stop signal ends the wait
// (the install is then undone), otherwise it sleeps until the program's end.
class TSilentEvents final : public TEventPump {
public:
    void ProcessPendingEvents() override {}
    bool Terminated() const override { return TStopSignals::Signal() != 0; }
    // Waits without a time limit and returns true whether Fd became readable or a signal broke off
    // the poll. The result therefore does not tell the two apart; Terminated does.
    bool AwaitReadable(int Fd) override {
        pollfd Watch{Fd, POLLIN, 0};
        ::poll(&Watch, 1, -1); // a signal ends the wait early, and Terminated says so
        return true;
    }
};

// The terminal's width on standard error; COLUMNS, else 80, when it does not tell.
std::size_t TerminalColumns() {
    winsize Size{};
    // A width of 0 counts as not told, as some terminals report it, and falls through to COLUMNS.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0)
        return Size.ws_col;
    const char* Columns = std::getenv("COLUMNS");
    const long Value = Columns != nullptr ? std::strtol(Columns, nullptr, 10) : 0;
    // strtol gives 0 for text that is not a number, so such a value, a negative one and anything
    // from 10000 up all become 80.
    return Value > 0 && Value < 10000 ? static_cast<std::size_t>(Value) : 80;
}

// One line on a terminal, redrawn in place as the install goes on: the share, files and bytes done and the
// file being copied, fitted to the terminal's width (read at each redraw, so that a resized terminal gets
// lines of its new width).
class TTerminalProgress {
public:
    explicit TTerminalProgress(std::ostream& Err) : Out(Err) {}
    // Wipes the line so that later output does not start behind it. In RunSilent the object dies
    // when the try block is left, which is before a handler prints its error.
    ~TTerminalProgress() {
        if (Shown)
            Out << "\r\033[K" << std::flush;
    }
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;

    void Show(const TInstallProgress& Step) {
        // The comparison is made on the fitted line, so steps that change nothing visible write
        // nothing. The line is drawn without a newline, so the next redraw can return to its start
        // and erase it.
        std::string Line = RealBackslashes(TerminalProgressLine(Step, TerminalColumns()));
        if (Shown && Line == LastLine)
            return;
        Out << "\r\033[K" << Line << std::flush;
        LastLine = std::move(Line);
        Shown = true;
    }

private:
    std::ostream& Out;
    bool Shown = false;
    std::string LastLine;
};

} // namespace

// Wires the stop signals, the progress line and the notices into one installer, then runs the
// start-up pass and the install pass. Errors end here as text on Err and an exit status.
int RunSilent(const TCommandLine& Options, const std::string& SourceFolder, std::ostream& Out,
              std::ostream& Err) {
    // Signals and Events stand outside the try block. The installer keeps a pointer to Events, so
    // Events has to outlive it, and the handlers below still ask for the signal after the
    // installer is gone.
    const TStopSignals Signals;
    TSilentEvents Events;
    try {
        TInstaller Installer;
        Installer.SetEventPump(&Events);
        std::optional<TTerminalProgress> Progress;
        // With standard error sent to a file or a pipe no hook is set, which keeps the redraw
        // sequences out of it.
        if (::isatty(STDERR_FILENO) == 1) {
            Progress.emplace(Err);
            Installer.SetProgress([&](const TInstallProgress& Step) { Progress->Show(Step); });
        }
        // The same test as in TSilentEvents: this one is asked between statements and during
        // copies, that one while a started program is awaited.
        Installer.SetStopRequest([] { return TStopSignals::Signal() != 0; });
        Installer.SetUpdateNotice([&](const std::string& Notice) {
            Out << RealBackslashes(Notice) << '\n' << std::flush;
        });
        // This has to come before the two lines below, which read variables the script sets, and
        // before Install, which goes on from where this pass stopped.
        Installer.ReadDefaults(SourceFolder);
        // A value from the command line wins even when it is empty: "--dir=" is not replaced by
        // the script's folder. An empty folder, from either source, is refused by Install.
        const std::string Dir = Options.Dir ? *Options.Dir : Installer.Variable("dstdir").value_or("");
        const std::string Group = Options.Group ? *Options.Group : Installer.Variable("group").value_or("");
        Installer.Install(Dir, Group, !Options.NoIcons);
        Installer.CloseScript();
        if (!Installer.KeptText().empty())
            Out << RealBackslashes(Installer.KeptText()) << '\n';
    } catch (const install::EInstallStopped& Stopped) {
        Err << RealBackslashes(Stopped.what()) << '\n' << std::flush;
        // This handler stands before the general one so that a stop gives the signal's own status
        // instead of 1: SIGINT, signal 2, gives 130.
        return StoppedStatus(TStopSignals::Signal());
    } catch (const std::exception& Error) {
        Err << RealBackslashes(Error.what()) << '\n' << std::flush;
        return 1;
    }
    // Reached only when the try block ended without an exception, and by then the installer and
    // the progress line are gone.
    Out << "Done with install\n" << std::flush;
    return 0;
}

std::string NotInstalledText(const ENotInstalled& Error) {
    std::string Product = "The program";
    try {
        // The name comes from the script beside this program, not from the folder asked about.
        // Without one the text begins with "The program".
        Product = ReadScriptDefaults(ProgramFolder()).Product.value_or(Product);
    } catch (const std::exception&) {
        // An installer that cannot find its own folder names no product.
    }
    return Product + " is not installed in \"" + Error.Folder + "\"";
}

int RunSilentUninstall(const std::string& Folder, std::ostream& Out, std::ostream& Err) {
    try {
        // Uninstall does the whole work before anything is printed. A failure leaves through a
        // handler with status 1, and a folder without an install gets a text of its own.
        const std::string Kept = KeptText(Uninstall(Folder));
        if (!Kept.empty())
            Out << Kept << '\n';
    } catch (const ENotInstalled& Error) {
        Err << NotInstalledText(Error) << '\n' << std::flush;
        return 1;
    } catch (const std::exception& Error) {
        Err << Error.what() << '\n' << std::flush;
        return 1;
    }
    Out << "Done with uninstall\n" << std::flush;
    return 0;
}

int RunWithoutForm(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    TCommandLine Line;
    try {
        Line = ParseCommandLine(Args);
    } catch (const std::invalid_argument& Error) {
        // The usage text is given no defaults here, so a wrong command line is answered without
        // reading the script. Status 2 sets it apart from a failed install, which gives 1.
        Err << "install: " << Error.what() << "\n" << UsageText({}) << std::flush;
        return 2;
    }
    switch (Line.Mode) {
    case TCommandLine::mdHelp:
        Out << UsageText(ReadScriptDefaults(ProgramFolder())) << std::flush;
        return 0;
    case TCommandLine::mdVersion:
        Out << VersionText(ReadScriptDefaults(ProgramFolder())) << std::flush;
        return 0;
    case TCommandLine::mdSilent:
        // --silent serves both jobs, so the uninstall has to be picked out before the install is
        // started.
        if (Line.Uninstall)
            return RunSilentUninstall(*Line.Uninstall, Out, Err);
        // RunSilent handles the errors of the install itself. This block catches what is raised
        // before its own try block begins, such as an error from ProgramFolder.
        try {
            return RunSilent(Line, ProgramFolder(), Out, Err);
        } catch (const std::exception& Error) {
            Err << Error.what() << '\n' << std::flush;
            return 1;
        }
    // An empty command line, or --uninstall without --silent, asks for a form. This function has
    // none to show, so it prints the usage and returns the status of a wrong command line.
    case TCommandLine::mdForm:
        break;
    }
    Err << UsageText({}) << std::flush;
    return 2;
}

} // namespace install
