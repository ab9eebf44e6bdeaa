// The setup program: its options, the private folder it unpacks into, the installer it runs there, and the
// stopping signals passed on to that installer.
#include "setup/setup_program.h"

#include "files/descriptor.h"
#include "setup/setup_image.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace install::setup {

namespace {

namespace fs = std::filesystem;

// Text on standard output or error, written at once. The program keeps clear of iostreams, whose locale
// machinery linked statically would double its size.
void Print(int Fd, std::string_view Text) {
    while (!Text.empty()) {
        const ssize_t Written = ::write(Fd, Text.data(), Text.size());
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            return;
        Text.remove_prefix(static_cast<std::size_t>(Written));
    }
}

// The signals that stop an install; the child gets each one the setup receives.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A stop signal that arrived before the installer was started: nothing was installed.
struct EStopped {
    int Signal;
};

// While it lives, the stop signals and SIGCHLD are blocked: they wait to be taken one at a time, so that
// none is lost between looking and waiting, and the clean-up runs whatever arrives.
class TBlockedSignals {
public:
    TBlockedSignals() {
        sigemptyset(&Stops);
        for (const int Signal : StopSignals)
            sigaddset(&Stops, Signal);
        sigset_t All = Stops;
        sigaddset(&All, SIGCHLD);
        ::sigprocmask(SIG_BLOCK, &All, &Old);
    }
    ~TBlockedSignals() { ::sigprocmask(SIG_SETMASK, &Old, nullptr); }
    TBlockedSignals(const TBlockedSignals&) = delete;
    TBlockedSignals& operator=(const TBlockedSignals&) = delete;

    // Throws EStopped when a stop signal is waiting.
    void ThrowIfStopped() const {
        const timespec Now{};
        const int Signal = ::sigtimedwait(&Stops, nullptr, &Now);
        if (Signal > 0)
            throw EStopped{Signal};
    }
    // The mask the program had, for the child.
    const sigset_t& Previous() const { return Old; }

private:
    sigset_t Stops{};
    sigset_t Old{};
};

std::string ProgramName(const char* Argv0) {
    const std::string Path = Argv0 != nullptr ? Argv0 : "setup";
    return Path.substr(Path.rfind('/') + 1);
}

std::string UsageText(const std::string& Name) {
    return "usage: " + Name + " [--silent [--dir PATH] [--group NAME] [--no-icons]]\n" + "       " + Name +
           " --list | --check | --extract DIR | --help\n"
           "\n"
           "Installs the distribution that this file carries. It first checks the file and everything\n"
           "in it, then unpacks the distribution into a private folder and runs its installer there,\n"
           "with the installer's options as given; the folder is removed when the installer ends, and\n"
           "its exit status is this program's. Without options the installer shows its form.\n"
           "\n"
           "  --silent      install without a window (the installer's --help says more)\n"
           "  --dir PATH    install into PATH instead of the distribution's folder\n"
           "  --group NAME  put the menu entries into the group NAME\n"
           "  --no-icons    make no menu entries\n"
           "\n"
           "  --list         print the files it carries, one a line: size, SHA-256, path\n"
           "  --check        only check the file: exit with 0 when it is whole, 1 when it is damaged\n"
           "  --extract DIR  unpack the distribution folder into DIR (a new or empty folder), for\n"
           "                 example to keep a copy to install from elsewhere\n"
           "  -h, --help     print this text\n"
           "\n"
           "Exit status: the installer's; 1 for a damaged setup file, 2 for a wrong command line,\n"
           "128 + N when signal N stopped it before the installer started.\n";
}

// The folders to unpack into, in the order they are tried.
std::vector<std::string> BaseFolders() {
    std::vector<std::string> Folders;
    for (const char* Name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* Value = std::getenv(Name);
        if (Value != nullptr && Value[0] == '/')
            Folders.emplace_back(Value);
    }
    Folders.emplace_back("/tmp");
    return Folders;
}

// A folder this young may be one that a setup starting now has made and not yet locked.
constexpr time_t StaleAfterSeconds = 10;

// Removes the unpacked folders of setups of this user that ended without removing them (killed with
// SIGKILL): folders of the setup's name, owned by this user, unchanged for a while, that no running setup or
// its installer holds locked.
void RemoveStaleFolders(const std::string& Base) {
    const time_t Now = ::time(nullptr);
    DIR* Folder = ::opendir(Base.c_str());
    if (Folder == nullptr)
        return;
    std::vector<std::string> Stale;
    while (const dirent* Entry = ::readdir(Folder)) {
        if (std::strncmp(Entry->d_name, UnpackFolderPrefix, std::strlen(UnpackFolderPrefix)) != 0)
            continue;
        const int Fd =
            ::openat(::dirfd(Folder), Entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (Fd < 0)
            continue;
        struct stat Info {};
        if (::fstat(Fd, &Info) == 0 && Info.st_uid == ::geteuid() &&
            Now - Info.st_mtime > StaleAfterSeconds && ::flock(Fd, LOCK_EX | LOCK_NB) == 0)
            Stale.push_back(Base + "/" + Entry->d_name);
        ::close(Fd);
    }
    ::closedir(Folder);
    for (const std::string& Path : Stale) {
        std::error_code Ignored;
        fs::remove_all(Path, Ignored);
    }
}

// The private folder the distribution is unpacked into, mode 0700, locked while the setup or the installer
// it starts runs; removed when it goes.
class TUnpackFolder {
public:
    // Makes the folder in the first base folder where one can be made.
    TUnpackFolder() {
        std::string Reason = "no folder to unpack into";
        for (const std::string& Base : BaseFolders()) {
            RemoveStaleFolders(Base);
            std::string Template = Base + "/" + UnpackFolderPrefix + "XXXXXX";
            if (::mkdtemp(Template.data()) == nullptr) {
                Reason = "Cannot make a folder in \"" + Base + "\": " + std::strerror(errno);
                continue;
            }
            // Inherited by the installer, so that the folder stays locked while it runs.
            Lock = ::open(Template.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
            if (Lock >= 0 && ::flock(Lock, LOCK_EX) == 0) {
                Path = Template;
                return;
            }
            Reason = "Cannot lock \"" + Template + "\": " + std::strerror(errno);
            ::rmdir(Template.c_str());
        }
        throw std::runtime_error(Reason);
    }
    ~TUnpackFolder() {
        std::error_code Ignored;
        fs::remove_all(Path, Ignored);
        ::close(Lock);
    }
    TUnpackFolder(const TUnpackFolder&) = delete;
    TUnpackFolder& operator=(const TUnpackFolder&) = delete;

    const std::string& Folder() const { return Path; }

private:
    std::string Path;
    int Lock = -1;
};

std::uint64_t BytesOf(const std::vector<TContentsEntry>& Files) {
    std::uint64_t Bytes = 0;
    for (const TContentsEntry& File : Files)
        Bytes += File.Size;
    return Bytes;
}

// Starts Program with Args in the folder Here (a descriptor of the folder the setup was started in: the
// unpacking changes the current folder, and the installer makes a relative folder whole against it). The
// child dies with SIGTERM should the setup die first (SIGKILL), so that an install does not go on without
// the setup that would remove its folder.
pid_t StartInstaller(const std::string& Program, const std::vector<std::string>& Args, const sigset_t& Mask,
                     int Here) {
    std::vector<std::string> Argv{Program};
    Argv.insert(Argv.end(), Args.begin(), Args.end());
    std::vector<char*> Pointers;
    for (std::string& Arg : Argv)
        Pointers.push_back(Arg.data());
    Pointers.push_back(nullptr);
    const std::string Failure = "Cannot start the installer \"" + Program + "\"\n";
    const pid_t Parent = ::getpid();
    const pid_t Child = ::fork();
    if (Child < 0)
        throw std::runtime_error("Cannot start the installer \"" + Program + "\": " + std::strerror(errno));
    if (Child == 0) {
        // Only async-signal-safe calls until exec.
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != Parent)
            ::_exit(128 + SIGTERM);
        ::sigprocmask(SIG_SETMASK, &Mask, nullptr);
        if (::fchdir(Here) == 0)
            ::execv(Pointers[0], Pointers.data());
        [[maybe_unused]] const ssize_t Said = ::write(STDERR_FILENO, Failure.data(), Failure.size());
        ::_exit(127);
    }
    return Child;
}

// Waits for the installer, passing on every stop signal: its exit status, or 128 + the signal that ended it;
// nothing when it still runs once Timeout (when given) has passed.
std::optional<int> AwaitInstaller(pid_t Child, std::optional<std::chrono::milliseconds> Timeout = {}) {
    sigset_t Awaited;
    sigemptyset(&Awaited);
    for (const int Signal : StopSignals)
        sigaddset(&Awaited, Signal);
    sigaddset(&Awaited, SIGCHLD);
    const auto Deadline = std::chrono::steady_clock::now() + Timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        int Signal = 0;
        if (Timeout) {
            const auto Left = std::chrono::duration_cast<std::chrono::nanoseconds>(
                Deadline - std::chrono::steady_clock::now());
            if (Left.count() <= 0)
                return std::nullopt;
            const timespec Wait{static_cast<time_t>(Left.count() / 1000000000),
                                static_cast<long>(Left.count() % 1000000000)};
            Signal = ::sigtimedwait(&Awaited, nullptr, &Wait);
            if (Signal < 0 && errno == EAGAIN)
                return std::nullopt;
        } else {
            Signal = ::sigwaitinfo(&Awaited, nullptr);
        }
        if (Signal == SIGCHLD || Signal < 0) {
            int Status = 0;
            const pid_t Ended = ::waitpid(Child, &Status, WNOHANG);
            if (Ended == Child)
                return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
            if (Ended < 0 && errno == ECHILD)
                return 1;
            continue;
        }
        ::kill(Child, Signal);
    }
}

// Text broken into lines of at most Width characters at blanks, for a window that does not wrap its text.
std::string Wrapped(const std::string& Text, std::size_t Width) {
    std::string Lines;
    std::size_t LineStart = 0;
    for (std::size_t Start = 0; Start < Text.size();) {
        const std::size_t End = std::min(Text.find(' ', Start), Text.size());
        if (Lines.size() > LineStart && Lines.size() - LineStart + End - Start >= Width) {
            Lines += '\n';
            LineStart = Lines.size();
        } else if (Lines.size() > LineStart) {
            Lines += ' ';
        }
        Lines.append(Text, Start, End - Start);
        Start = End + 1;
    }
    return Lines;
}

// The error on standard error. A setup started from the desktop (no options, no terminal) has no other way to
// say why it stops, and no window library of its own: there the message also goes to a window, through the
// first of the desktop's message programs that is installed.
void Report(const std::string& Message, bool FromDesktop) {
    Print(STDERR_FILENO, Message + "\n");
    const bool Display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!FromDesktop || !Display || ::isatty(STDERR_FILENO) == 1)
        return;
    for (std::vector<std::string> Command : std::vector<std::vector<std::string>>{
             {"zenity", "--error", "--no-markup", "--text", Message},
             {"kdialog", "--error", Message},
             {"xmessage", "-center", "-default", "okay", Wrapped(Message, 64)}}) {
        std::vector<char*> Argv;
        for (std::string& Arg : Command)
            Argv.push_back(Arg.data());
        Argv.push_back(nullptr);
        pid_t Shown = 0;
        if (::posix_spawnp(&Shown, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0)
            continue; // not installed
        int Status = 0;
        while (::waitpid(Shown, &Status, 0) < 0 && errno == EINTR) {
        }
        return;
    }
}

// Ends an installer started before the unpacking failed or was stopped: it has not begun to install, since it
// waits for the list of files, which stays locked until the unpacking is complete.
void EndInstaller(pid_t Child) {
    ::kill(Child, SIGKILL);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
}

// The installer, ended while its distribution was still being unpacked (the form closed at once).
struct EInstallerEnded {
    int Status;
};

// How long the form is given to come up before the rest is unpacked beside it.
constexpr std::chrono::milliseconds FormStartPause{300};

// Unpacks the distribution and runs its installer. The installer starts once it, its script and its form
// library are unpacked and checked, while the rest is unpacked and checked; the list of files is held locked
// meanwhile, so that the install pass, which reads the list first, waits for a distribution that is complete
// and whole. The form (no options) is first left to come up undisturbed: a person takes longer than that to
// press OK.
int Install(TSetupImage& Image, const std::vector<std::string>& Args) {
    const bool FromDesktop = Args.empty();
    const TBlockedSignals Signals;
    const auto Interrupt = [&Signals] { Signals.ThrowIfStopped(); };
    try {
        const TFd Here(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!Here)
            throw std::runtime_error(std::string("Cannot open the current folder: ") + std::strerror(errno));
        const TUnpackFolder Folder;
        const std::string Program = Folder.Folder() + "/" + std::string(InstallerName);
        int ListLock = -1;
        pid_t Child = 0;
        std::size_t StartFilesLeft = StartFiles.size();
        try {
            Image.Unpack(Folder.Folder(), Interrupt, [&](const std::string& Name) {
                if (Name == ContentsFileName) {
                    ListLock = ::open((Folder.Folder() + "/" + Name).c_str(), O_RDONLY | O_CLOEXEC);
                    if (ListLock < 0 || ::flock(ListLock, LOCK_EX) != 0)
                        throw std::runtime_error("Cannot lock \"" + Folder.Folder() + "/" + Name +
                                                 "\": " + std::strerror(errno));
                }
                if (std::find(StartFiles.begin(), StartFiles.end(), Name) != StartFiles.end())
                    --StartFilesLeft; // each entry comes once
                if (Child != 0 || StartFilesLeft > 0)
                    return;
                Child = StartInstaller(Program, Args, Signals.Previous(), Here.Get());
                if (!FromDesktop)
                    return;
                if (const std::optional<int> Status = AwaitInstaller(Child, FormStartPause)) {
                    Child = 0;
                    throw EInstallerEnded{*Status};
                }
            });
            if (Child == 0)
                Child = StartInstaller(Program, Args, Signals.Previous(), Here.Get());
        } catch (...) {
            // The installer goes before its folder does.
            if (Child != 0)
                EndInstaller(Child);
            if (ListLock >= 0)
                ::close(ListLock);
            throw;
        }
        ::close(ListLock); // the distribution is complete
        return *AwaitInstaller(Child);
    } catch (const EInstallerEnded& Ended) {
        return Ended.Status;
    } catch (const EStopped& Stopped) {
        return 128 + Stopped.Signal;
    } catch (const std::exception& Error) {
        Report(Error.what(), FromDesktop);
        return 1;
    }
}

int Extract(TSetupImage& Image, const std::string& Folder) {
    const TBlockedSignals Signals;
    bool Made = false;
    try {
        std::error_code Error;
        Made = fs::create_directories(Folder, Error);
        if (Error)
            throw std::runtime_error("Error creating folder \"" + Folder + "\": " + Error.message());
        if (!fs::is_empty(Folder, Error))
            throw std::runtime_error("The folder \"" + Folder +
                                     "\" is not empty; choose a new or empty folder");
        try {
            const auto Interrupt = [&Signals] { Signals.ThrowIfStopped(); };
            Image.Check(Interrupt); // nothing is written from a damaged file
            Image.Unpack(Folder, Interrupt);
        } catch (...) {
            // The folder was empty: what is in it now is what this unpacking wrote.
            for (const auto& Entry : fs::directory_iterator(Folder, Error))
                fs::remove_all(Entry.path(), Error);
            if (Made)
                fs::remove(Folder, Error);
            throw;
        }
    } catch (const EStopped& Stopped) {
        return 128 + Stopped.Signal;
    } catch (const std::exception& Error) {
        Print(STDERR_FILENO, std::string(Error.what()) + "\n");
        return 1;
    }
    Print(STDOUT_FILENO, "Unpacked the distribution into \"" + Folder + "\"\n");
    return 0;
}

int CheckOnly(TSetupImage& Image, bool List) {
    try {
        const std::vector<TContentsEntry> Files = Image.Check();
        if (List) {
            const std::string Text = ContentsText(Files);
            Print(STDOUT_FILENO, Text.substr(Text.find('\n') + 1)); // without the comment line
        } else {
            Print(STDOUT_FILENO, "The setup file is whole: " + std::to_string(Files.size()) + " files, " +
                                     std::to_string(BytesOf(Files)) + " bytes\n");
        }
        return 0;
    } catch (const std::exception& Error) {
        Print(STDERR_FILENO, std::string(Error.what()) + "\n");
        return 1;
    }
}

} // namespace

int RunSetup(int Argc, char** Argv) {
    const std::vector<std::string> Args(Argv + 1, Argv + Argc);
    const std::string Name = ProgramName(Argc > 0 ? Argv[0] : nullptr);
    const std::string First = Args.empty() ? "" : Args[0];
    if (First == "--help" || First == "-h") {
        Print(STDOUT_FILENO, UsageText(Name));
        return 0;
    }
    std::optional<std::string> ExtractFolder;
    if (First == "--extract" && Args.size() == 2)
        ExtractFolder = Args[1];
    else if (First.starts_with("--extract=") && Args.size() == 1)
        ExtractFolder = First.substr(std::strlen("--extract="));
    const bool CheckAlone = (First == "--list" || First == "--check") && Args.size() == 1;
    if (!CheckAlone && !(ExtractFolder && !ExtractFolder->empty())) {
        for (const std::string& Arg : Args) {
            if (Arg == "--list" || Arg == "--check" || Arg.starts_with("--extract") || Arg == "--help" ||
                Arg == "-h") {
                Print(STDERR_FILENO, Name + ": " + Arg + " stands alone\n" + UsageText(Name));
                return 2;
            }
        }
    }
    try {
        TSetupImage Image("/proc/self/exe");
        if (ExtractFolder)
            return Extract(Image, *ExtractFolder);
        if (CheckAlone)
            return CheckOnly(Image, First == "--list");
        return Install(Image, Args);
    } catch (const std::exception& Error) {
        Report(Error.what(), Args.empty());
        return 1;
    }
}

} // namespace install::setup
