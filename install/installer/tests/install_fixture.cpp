// Test support for the install: temporary folders and environment, the program runner, the menu reader.
#include "install_fixture.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Gives each test a temporary tree of its own and points HOME and the XDG variables into it, so
// that programs started from the test find their data and menu folders there. SetUp builds the
// tree and moves into it; TearDown puts the environment and working folder back and deletes it.
// RunProgram starts a child and collects its output, and the menu reader and the making of a
// second user are built on it. Snapshot and Everything turn folders into maps, which a test
// compares before and after a run.
extern char** environ;

namespace install {

namespace fs = std::filesystem;

namespace {

// HaveMenuReader and MenuGroups share this path, so the interpreter that was checked is the one
// used.
constexpr const char* SystemPython = "/usr/bin/python3";

// SetUp saves and TearDown restores exactly these; a further variable set in SetUp has to be
// listed here too, or it leaks into later tests.
const std::array<const char*, 5> FixtureVariables = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                     "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"};

// Two hex digits make one byte: "4869" gives "Hi". An empty text is written "-", because the
// fields are split at blanks and an empty one would disappear. An odd last digit is ignored;
// anything that is not hex makes stoi throw.
std::string FromHex(const std::string& Hex) {
    std::string Text;
    if (Hex == "-")
        return Text;
    for (std::size_t I = 0; I + 1 < Hex.size(); I += 2)
        Text += static_cast<char>(std::stoi(Hex.substr(I, 2), nullptr, 16));
    return Text;
}

// Reads both pipes to their ends, whichever writes first.
void ReadBoth(int OutFd, int ErrFd, std::string& Out, std::string& Err) {
    // Reading one pipe to its end first could hang: the child blocks once the other is full, and
    // neither side goes on.
    std::array<pollfd, 2> Fds{{{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}}};
    std::array<std::string*, 2> Texts{&Out, &Err};
    int Open = 2;
    while (Open > 0) {
        if (::poll(Fds.data(), Fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (std::size_t I = 0; I < Fds.size(); ++I) {
            // Tests for any event, not just POLLIN: a pipe whose writer has gone may report only
            // POLLHUP, and the read then gives the 0 that ends it.
            if (Fds[I].fd < 0 || Fds[I].revents == 0)
                continue;
            std::array<char, 4096> Buffer{};
            const ssize_t Got = ::read(Fds[I].fd, Buffer.data(), Buffer.size());
            if (Got > 0) {
                Texts[I]->append(Buffer.data(), static_cast<std::size_t>(Got));
            } else if (Got == 0 || errno != EINTR) {
                // poll skips negative descriptors, so a finished pipe is not looked at again. The
                // descriptor itself is closed by RunProgram.
                Fds[I].fd = -1;
                --Open;
            }
        }
    }
}

} // namespace

// Result.ExitCode is set only when the child exits by itself. If a pipe or the start fails, or a
// signal ends the child, it keeps its default.
TProgramResult RunProgram(const std::vector<std::string>& Argv, const std::vector<std::string>& Environment) {
    TProgramResult Result;
    int OutPipe[2], ErrPipe[2];
    // Close-on-exec keeps the pipe ends out of the child; the copies dup2 makes on stdout and
    // stderr do not carry the flag and stay open.
    if (::pipe2(OutPipe, O_CLOEXEC) != 0)
        return Result;
    if (::pipe2(ErrPipe, O_CLOEXEC) != 0) {
        ::close(OutPipe[0]);
        ::close(OutPipe[1]);
        return Result;
    }
    std::vector<std::string> EnvText;
    for (char** Var = environ; *Var != nullptr; ++Var)
        EnvText.emplace_back(*Var);
    EnvText.insert(EnvText.end(), Environment.begin(), Environment.end());
    // Pointers are taken only once EnvText is complete, since a growing vector moves its strings
    // and would leave them dangling.
    std::vector<char*> Env;
    for (auto& Var : EnvText)
        Env.push_back(Var.data());
    Env.push_back(nullptr);
    std::vector<std::string> ArgText(Argv);
    std::vector<char*> Args;
    for (auto& Arg : ArgText)
        Args.push_back(Arg.data());
    Args.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, OutPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&Actions, ErrPipe[1], STDERR_FILENO);
    pid_t Child = 0;
    const int Spawned = ::posix_spawnp(&Child, Args[0], &Actions, nullptr, Args.data(), Env.data());
    posix_spawn_file_actions_destroy(&Actions);
    ::close(OutPipe[1]);
    ::close(ErrPipe[1]);
    if (Spawned == 0) {
        // The pipes end only because the parent's write ends were closed above. Waiting for the
        // child comes after reading, as a child blocked on a full pipe would never exit.
        ReadBoth(OutPipe[0], ErrPipe[0], Result.Out, Result.Err);
        int Status = 0;
        while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(Status))
            Result.ExitCode = WEXITSTATUS(Status);
    }
    ::close(OutPipe[0]);
    ::close(ErrPipe[0]);
    return Result;
}

// Maps each path below Folder to a text of its mode, plus time and content hash for a file or the
// target for a link. A folder gives its mode alone, such as "40755 ", so its changed time goes
// unnoticed when something inside is made and removed again. Folder itself has no entry.
std::map<std::string, std::string> Snapshot(const fs::path& Folder) {
    std::map<std::string, std::string> Entries;
    // A missing folder gives an empty map, the same as an empty one; the iterator below would
    // throw.
    if (!fs::exists(fs::symlink_status(Folder)))
        return Entries;
    for (auto It = fs::recursive_directory_iterator(Folder); It != fs::recursive_directory_iterator(); ++It) {
        struct stat Info {};
        ::lstat(It->path().c_str(), &Info);
        std::ostringstream Entry;
        Entry << std::oct << Info.st_mode << ' ';
        if (S_ISREG(Info.st_mode))
            Entry << std::dec << Info.st_mtim.tv_sec << '.' << Info.st_mtim.tv_nsec << ' ' << std::hex
                  << std::hash<std::string>{}(TInstallFixture::ReadFile(It->path()));
        else if (S_ISLNK(Info.st_mode))
            Entry << fs::read_symlink(It->path()).string();
        Entries[fs::relative(It->path(), Folder).string()] = Entry.str();
    }
    return Entries;
}

// The folder's name in front keeps equal paths apart, such as "data/x" and "config/x". The sources
// in src are not covered and need a Snapshot of their own.
std::map<std::string, std::string> TInstallFixture::Everything() const {
    std::map<std::string, std::string> All;
    for (const char* Folder : {"dst", "data", "config"}) {
        for (auto& [Name, Entry] : Snapshot(Path(Folder)))
            All[std::string(Folder) + "/" + Name] = Entry;
    }
    return All;
}

// The work is done on the first call and its outcome, failure included, is kept for the whole
// process. Uid and Gid are filled in only when Unavailable was not set.
const TOtherUser& OtherUser() {
    static const TOtherUser User = [] {
        TOtherUser Other;
        Other.Name = "kelvarn-intruder";
        if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
            Other.Unavailable = "a second user needs root and setpriv";
            return Other;
        }
        // Made once on this machine; a second test program making it at the same moment finds it made.
        RunProgram({"/usr/sbin/useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin",
                    Other.Name});
        // This lookup decides, not useradd's exit code, since useradd also fails when the user
        // already exists.
        const passwd* Entry = ::getpwnam(Other.Name.c_str());
        if (Entry == nullptr) {
            Other.Unavailable = "the user " + Other.Name + " cannot be made";
            return Other;
        }
        Other.Uid = Entry->pw_uid;
        Other.Gid = Entry->pw_gid;
        return Other;
    }();
    return User;
}

// Only builds the command line, for RunProgram to start. --clear-groups drops the caller's
// supplementary groups, which could otherwise still open files to the other user.
std::vector<std::string> AsOtherUser(const std::vector<std::string>& Argv) {
    std::vector<std::string> Args = {"/usr/bin/setpriv", "--reuid=" + OtherUser().Name,
                                     "--regid=" + OtherUser().Name, "--clear-groups"};
    Args.insert(Args.end(), Argv.begin(), Argv.end());
    return Args;
}

bool HaveMenuReader() {
    // The import is tried in a process of its own, and only if the interpreter can be executed.
    return ::access(SystemPython, X_OK) == 0 &&
           RunProgram({SystemPython, "-c", "import xdg.Menu"}).ExitCode == 0;
}

void TInstallFixture::SetUp() {
    std::string Pattern = (fs::temp_directory_path() / "installer-XXXXXX").string();
    // mkdtemp replaces the X's inside Pattern, so Root may be taken from it only afterwards.
    ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
    Root = Pattern;
    for (const char* Folder : {"src", "home", "data", "config", "system-data", "system-config", "work"})
        fs::create_directories(Root / Folder);
    // Must run before the setenv calls. A variable that was not set gets no entry, which tells
    // TearDown to unset it instead of leaving it empty.
    for (const char* Name : FixtureVariables) {
        if (const char* Value = std::getenv(Name))
            OldEnvironment[Name] = Value;
    }
    ::setenv("HOME", Path("home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", Path("system-data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", Path("system-config").c_str(), 1);
    // There is no system menu here: the menu library needs a root menu that merges the user's.
    WriteFile(Root / "system-config" / "menus" / "applications.menu",
              "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
              "<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/>"
              "<DefaultMergeDirs/></Menu>\n");
    // Whatever a test writes under a relative name lands in the tree and goes with it.
    OldFolder = fs::current_path();
    fs::current_path(Root / "work");
}

void TInstallFixture::TearDown() {
    // Leaves the tree before it is deleted, so the process is not left in a folder that no longer
    // exists.
    fs::current_path(OldFolder);
    for (const char* Name : FixtureVariables) {
        const auto Old = OldEnvironment.find(Name);
        if (Old != OldEnvironment.end())
            ::setenv(Name, Old->second.c_str(), 1);
        else
            ::unsetenv(Name);
    }
    // With an error code remove_all reports instead of throwing, so leftovers do not fail a test.
    std::error_code Error;
    fs::remove_all(Root, Error);
}

void TInstallFixture::WriteFile(const fs::path& Path, const std::string& Bytes) {
    fs::create_directories(Path.parent_path());
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    // A failed ASSERT leaves only this function: the test is marked as failed, but the caller goes
    // on.
    ASSERT_TRUE(Out.good()) << "cannot write " << Path;
}

// A file that cannot be opened gives "", just like an empty one, so existence has to be checked
// separately.
std::string TInstallFixture::ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// Each line the script prints is a kind and hex fields. "M - 546f6f6c73" opens the group "Tools";
// an "I" line adds an item to the group opened last, with the fields from the fifth on as a list
// of any length. Other lines, or an item before the first group, fail the test but do not stop the
// reading.
std::vector<TMenuGroup> TInstallFixture::MenuGroups() const {
    const TProgramResult Run = RunProgram({SystemPython, MENU_READER_SCRIPT});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    std::vector<TMenuGroup> Groups;
    std::istringstream Lines(Run.Out);
    for (std::string Line; std::getline(Lines, Line);) {
        std::istringstream Fields(Line);
        std::string Kind, Field;
        std::vector<std::string> Values;
        Fields >> Kind;
        while (Fields >> Field)
            Values.push_back(FromHex(Field));
        if (Kind == "M" && Values.size() == 2)
            Groups.push_back({Values[1], {}});
        else if (Kind == "I" && Values.size() >= 4 && !Groups.empty())
            Groups.back().Items.push_back({Values[1],
                                           std::vector<std::string>(Values.begin() + 4, Values.end()),
                                           Values[0], Values[2], Values[3]});
        else
            ADD_FAILURE() << "unexpected menu reader line: " << Line;
    }
    return Groups;
}

// SetUp leaves both folders empty and puts its own root menu in system-config, so a file found
// here was written since. Empty subfolders do not count.
bool TInstallFixture::MenuFilesWritten() const {
    for (const char* Folder : {"data", "config"}) {
        for (const auto& Entry : fs::recursive_directory_iterator(Root / Folder)) {
            if (!Entry.is_directory())
                return true;
        }
    }
    return false;
}

} // namespace install
