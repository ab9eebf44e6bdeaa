// The installer's command line and its silent install.
#include "installer/passes/options.h"

#include "installer/passes/installer.h"
#include "installer/passes/stop_signals.h"

#include <ostream>
#include <poll.h>
#include <stdexcept>
#include <string_view>
#include <unistd.h>

namespace install {

namespace {

// The value of an option written "--name value" or "--name=value"; I moves past what it used.
std::optional<std::string> OptionValue(const std::vector<std::string>& Args, std::size_t& I,
                                       std::string_view Name) {
    const std::string_view Arg = Args[I];
    if (Arg == Name) {
        if (I + 1 == Args.size())
            throw std::invalid_argument("option " + std::string(Name) + " needs a value");
        return Args[++I];
    }
    if (Arg.size() > Name.size() && Arg.starts_with(Name) && Arg[Name.size()] == '=')
        return std::string(Arg.substr(Name.size() + 1));
    return std::nullopt;
}

} // namespace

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
        } else if (auto Folder = OptionValue(Args, I, "--uninstall")) {
            Line.Uninstall = std::move(Folder);
        } else if (auto Group = OptionValue(Args, I, "--group")) {
            Line.Group = std::move(Group);
            SilentOptions = true;
        } else {
            throw std::invalid_argument("unknown option '" + Args[I] + "'");
        }
    }
    if (Help)
        Line.Mode = TCommandLine::mdHelp;
    else if (Version)
        Line.Mode = TCommandLine::mdVersion;
    else if (Silent)
        Line.Mode = TCommandLine::mdSilent;
    else if (SilentOptions)
        throw std::invalid_argument("--dir, --group and --no-icons need --silent");
    if (Line.Uninstall && SilentOptions)
        throw std::invalid_argument("--uninstall takes no --dir, --group or --no-icons");
    return Line;
}

std::optional<std::string> UninstallFormFolder(const std::vector<std::string>& Args) {
    try {
        const TCommandLine Line = ParseCommandLine(Args);
        if (Line.Mode == TCommandLine::mdForm)
            return Line.Uninstall;
    } catch (const std::invalid_argument&) {
    }
    return std::nullopt;
}

std::string UsageText() {
    return "usage: install [--silent [--dir PATH] [--group NAME] [--no-icons]]\n"
           "       install --uninstall FOLDER [--silent]\n"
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

std::string VersionText() {
    return "install " INSTALL_VERSION "\n";
}

namespace {

// What RunAndWait asks of the silent install while a started program runs: a stop signal ends the wait
// (the install is then undone), otherwise it sleeps until the program's end.
class TSilentEvents final : public TEventPump {
public:
    void ProcessPendingEvents() override {}
    bool Terminated() const override { return TStopSignals::Signal() != 0; }
    bool AwaitReadable(int Fd) override {
        pollfd Watch{Fd, POLLIN, 0};
        ::poll(&Watch, 1, -1); // a signal ends the wait early, and Terminated says so
        return true;
    }
};

// One line on a terminal, rewritten as the install goes on: the share done and the file being copied.
class TTerminalProgress {
public:
    explicit TTerminalProgress(std::ostream& Err) : Out(Err) {}
    ~TTerminalProgress() {
        if (Shown)
            Out << "\r\033[K" << std::flush;
    }
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;

    void Show(const TCopyProgress& Step) {
        const int Percent =
            Step.BytesTotal == 0 ? 100 : static_cast<int>(Step.BytesDone * 100 / Step.BytesTotal);
        if (Shown && Percent == LastPercent && Step.DstPath == LastFile)
            return;
        LastPercent = Percent;
        LastFile = Step.DstPath;
        Out << "\r\033[K" << Percent << "% " << LastFile << std::flush;
        Shown = true;
    }

private:
    std::ostream& Out;
    bool Shown = false;
    int LastPercent = -1;
    std::string LastFile;
};

} // namespace

int RunSilent(const TCommandLine& Options, const std::string& SourceFolder, std::ostream& Out,
              std::ostream& Err) {
    const TStopSignals Signals;
    TSilentEvents Events;
    try {
        TInstaller Installer;
        Installer.SetEventPump(&Events);
        std::optional<TTerminalProgress> Progress;
        if (::isatty(STDERR_FILENO) == 1) {
            Progress.emplace(Err);
            Installer.SetProgress([&](const TCopyProgress& Step) { Progress->Show(Step); });
        }
        Installer.SetStopRequest([] { return TStopSignals::Signal() != 0; });
        Installer.SetUpdateNotice([&](const std::string& Notice) { Out << Notice << '\n' << std::flush; });
        Installer.ReadDefaults(SourceFolder);
        const std::string Dir = Options.Dir ? *Options.Dir : Installer.Variable("dstdir").value_or("");
        const std::string Group = Options.Group ? *Options.Group : Installer.Variable("group").value_or("");
        Installer.Install(Dir, Group, !Options.NoIcons);
        Installer.CloseScript();
        if (!Installer.KeptText().empty())
            Out << Installer.KeptText() << '\n';
    } catch (const install::EInstallStopped& Stopped) {
        Err << Stopped.what() << '\n' << std::flush;
        return StoppedStatus(TStopSignals::Signal());
    } catch (const std::exception& Error) {
        Err << Error.what() << '\n' << std::flush;
        return 1;
    }
    Out << "Done with install\n" << std::flush;
    return 0;
}

int RunSilentUninstall(const std::string& Folder, std::ostream& Out, std::ostream& Err) {
    try {
        const std::string Kept = KeptText(Uninstall(Folder));
        if (!Kept.empty())
            Out << Kept << '\n';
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
        if (Line.Uninstall)
            return RunSilentUninstall(*Line.Uninstall, Out, Err);
        try {
            return RunSilent(Line, ProgramFolder(), Out, Err);
        } catch (const std::exception& Error) {
            Err << Error.what() << '\n' << std::flush;
            return 1;
        }
    case TCommandLine::mdForm:
        break;
    }
    Err << UsageText() << std::flush;
    return 2;
}

} // namespace install
