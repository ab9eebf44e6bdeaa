// Fuzz target: program-group commands carried out on a desktop menu in a temporary folder.
//
// An input that starts with '[' is an execute string for the program-group manager; any other input is what
// the installer hands to TProgMan: the group name on the first line, one program item per further line.
// Either way the menu lives in fresh temporary folders, every change to the file system is checked while the
// commands run (nothing may be written outside the menu's own folders, under any other name than the menu's
// own files), and afterwards every file there must be complete and well formed. The parser and the file
// texts are checked on their own too: commands read back the same when written out again, and names and
// command lines read back from the files that hold them.
#include "file_change_guard.h"
#include "files/temporary_name.h"
#include "progman/desktop_entry.h"
#include "progman/desktop_menu.h"
#include "progman/group_manager.h"
#include "progman/progman.h"
#include "progman/progman_commands.h"
#include "text/text_length.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace install;

namespace fs = std::filesystem;
using namespace progman;

namespace {

[[noreturn]] void Fail(const char* What, std::string_view Detail = {}) {
    std::fprintf(stderr, "fuzz_menu_commands: %s [%.*s]\n", What, static_cast<int>(Detail.size()),
                 Detail.data());
    std::abort();
}

void Require(bool Condition, const char* What, std::string_view Detail = {}) {
    if (!Condition)
        Fail(What, Detail);
}

constexpr std::string_view Vendor = MenuVendor;

std::vector<std::string> Lines(std::string_view Text) {
    std::vector<std::string> Result;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        Result.emplace_back(Text.substr(0, End));
        Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    }
    return Result;
}

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// --- the parser and the file texts on their own

const char* VerbName(TProgmanVerb Verb) {
    switch (Verb) {
    case TProgmanVerb::CreateGroup:
        return "CreateGroup";
    case TProgmanVerb::ShowGroup:
        return "ShowGroup";
    case TProgmanVerb::AddItem:
        return "AddItem";
    }
    return "?";
}

std::string WriteCommands(const std::vector<TProgmanCommand>& Commands) {
    std::string Text;
    for (const TProgmanCommand& Command : Commands) {
        Text += std::string("[") + VerbName(Command.Verb) + "(";
        for (std::size_t I = 0; I < Command.Args.size(); ++I)
            Text += (I > 0 ? "," : "") + Command.Args[I];
        Text += ")]";
    }
    return Text;
}

void CheckParser(std::string_view Input) {
    const auto Commands = ParseProgmanCommands(Input);
    if (!Commands)
        return;
    Require(!Commands->empty(), "a parse without commands");
    for (const TProgmanCommand& Command : *Commands) {
        const std::size_t Count = Command.Args.size();
        switch (Command.Verb) {
        case TProgmanVerb::CreateGroup:
            Require(Count == 1, "CreateGroup without exactly one name");
            break;
        case TProgmanVerb::ShowGroup:
            Require(Count == 2 && Command.Args[1].size() == 1 && Command.Args[1][0] >= '1' &&
                        Command.Args[1][0] <= '8',
                    "ShowGroup without a name and a show command");
            break;
        case TProgmanVerb::AddItem:
            Require(Count >= 1 && Count <= 3, "AddItem with the wrong number of arguments");
            break;
        }
        for (const std::string& Arg : Command.Args)
            for (const char C : Arg)
                Require((static_cast<unsigned char>(C) >= 0x20 && C != 0x7F) || C == '\t',
                        "a control character in an argument", Arg);
    }
    const std::string Written = WriteCommands(*Commands);
    Require(ParseProgmanCommands(Written) == Commands, "commands read back differently", Written);
}

// A string value of a key file: the escapes \s \n \t \r \\ and nothing else.
std::optional<std::string> UnescapeStrictly(std::string_view Raw) {
    std::string Out;
    for (std::size_t I = 0; I < Raw.size(); ++I) {
        if (Raw[I] != '\\') {
            Out += Raw[I];
            continue;
        }
        if (++I == Raw.size())
            return std::nullopt;
        switch (Raw[I]) {
        case 's':
            Out += ' ';
            break;
        case 'n':
            Out += '\n';
            break;
        case 't':
            Out += '\t';
            break;
        case 'r':
            Out += '\r';
            break;
        case '\\':
            Out += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return Out;
}

// The arguments of an Exec value as a desktop reads them: first the string escapes, then blanks separate
// arguments; an argument is either plain (no reserved character) or wholly in double quotes, where only
// " ` $ and \ are escaped with '\'. "%%" is a literal '%'; these launchers hold no other field code.
std::optional<std::vector<std::string>> ExecArguments(std::string_view RawValue) {
    constexpr std::string_view Reserved = " \t\n\"'\\><~|&;$*?#()`";
    const auto Value = UnescapeStrictly(RawValue);
    if (!Value)
        return std::nullopt;
    std::vector<std::string> Args;
    std::string_view Rest = *Value;
    while (!Rest.empty()) {
        std::string Arg;
        std::size_t I = 0;
        const bool Quoted = Rest[0] == '"';
        if (Quoted)
            I = 1;
        for (;; ++I) {
            if (I == Rest.size()) {
                if (Quoted)
                    return std::nullopt; // no closing quote
                break;
            }
            const char C = Rest[I];
            if (Quoted && C == '"') {
                ++I;
                break;
            }
            if (!Quoted && C == ' ')
                break;
            if (C == '%') {
                if (I + 1 == Rest.size() || Rest[I + 1] != '%')
                    return std::nullopt;
                Arg += '%';
                ++I;
            } else if (Quoted && C == '\\') {
                if (I + 1 == Rest.size() ||
                    std::string_view("\"`$\\").find(Rest[I + 1]) == std::string_view::npos)
                    return std::nullopt;
                Arg += Rest[++I];
            } else if (!Quoted && Reserved.find(C) != std::string_view::npos) {
                return std::nullopt;
            } else {
                Arg += C;
            }
        }
        Args.push_back(std::move(Arg));
        Rest.remove_prefix(I);
        if (!Rest.empty()) {
            if (Rest[0] != ' ' || Rest.size() == 1)
                return std::nullopt; // an argument glued to the next, or a blank at the end
            Rest.remove_prefix(1);
        }
    }
    return Args;
}

// The raw value of Key in a key file text, from the first line "Key=...".
std::optional<std::string_view> RawValue(std::string_view Text, std::string_view Key) {
    for (std::size_t Start = 0; Start < Text.size();) {
        const std::size_t End = std::min(Text.find('\n', Start), Text.size());
        const std::string_view Line = Text.substr(Start, End - Start);
        if (Line.size() > Key.size() && Line.starts_with(Key) && Line[Key.size()] == '=')
            return Line.substr(Key.size() + 1);
        Start = End + 1;
    }
    return std::nullopt;
}

bool Trimmed(std::string_view Text) {
    constexpr std::string_view Blanks = " \t\r\n";
    return Text.empty() || (Blanks.find(Text.front()) == std::string_view::npos &&
                            Blanks.find(Text.back()) == std::string_view::npos);
}

// The arguments a launcher for Exec starts: a program whose path holds '%' is started through env, or through
// sh when the path also holds '='.
std::vector<std::string> StartedArguments(const std::vector<std::string>& Exec) {
    if (Exec.front().find('%') == std::string::npos)
        return Exec;
    std::vector<std::string> Started = {"env"};
    if (Exec.front().find('=') != std::string::npos)
        Started = {"sh", "-c", "exec \"$0\" \"$@\""};
    Started.insert(Started.end(), Exec.begin(), Exec.end());
    return Started;
}

// Names, command lines and menu entries taken from the input's lines read back from the texts that hold
// them.
void CheckFileTexts(std::string_view Input) {
    std::vector<std::string> Parts = Lines(Input);
    Parts.emplace_back(Input);
    for (const std::string& Part : Parts) {
        const std::string Directory = DirectoryFileText(Part);
        Require(DesktopEntryValue(Directory, "Name") == Part, "a group name reads back differently", Part);
    }

    TLauncher Launcher;
    Launcher.Name = Parts.front();
    Launcher.Icon = Parts.size() > 2 ? Parts[1] : std::string();
    Launcher.Exec = Parts;
    Launcher.Category = "X-install-group";
    const std::string Text = LauncherFileText(Launcher);
    Require(DesktopEntryValue(Text, "Name") == Launcher.Name, "an item name reads back differently", Text);
    if (!Launcher.Icon.empty())
        Require(DesktopEntryValue(Text, "Icon") == Launcher.Icon, "an icon reads back differently", Text);
    const auto Exec = RawValue(Text, "Exec");
    Require(Exec.has_value(), "a launcher without Exec", Text);
    Require(ExecArguments(*Exec) == StartedArguments(Launcher.Exec), "a command line reads back differently",
            *Exec);

    std::vector<std::string> Files;
    std::copy_if(Parts.begin(), Parts.end(), std::back_inserter(Files),
                 [](const std::string& P) { return Trimmed(P); });
    const std::string AppDir = Parts.back();
    const std::string Menu = MergedMenuText("install-group", "install-group.directory", AppDir, Files);
    Require(MenuElementTexts(Menu, "Filename") == Files, "menu entries read back differently", Menu);
    Require(MenuElementTexts(Menu, "Directory") == std::vector<std::string>{"install-group.directory"},
            "a menu's directory reads back differently", Menu);
    const auto AppDirs = MenuElementTexts(Menu, "AppDir");
    Require(AppDir.empty() ? AppDirs.empty()
                           : !Trimmed(AppDir) || AppDirs == std::vector<std::string>{AppDir},
            "a menu's launcher folder reads back differently", Menu);
}

// --- the menu in temporary folders

bool IsIdChar(char C) {
    return (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-';
}

// "<vendor>-<id>.<Suffix>", or with Temporary also a temporary name, which files are written under first.
bool IsMenuFileName(std::string_view Name, std::string_view Suffix, bool Temporary) {
    if (Temporary && IsTemporaryName(Name))
        return true;
    const std::string Prefix = std::string(Vendor) + "-";
    if (!Name.starts_with(Prefix) || !Name.ends_with(Suffix) || Name.size() <= Prefix.size() + Suffix.size())
        return false;
    const std::string_view Id = Name.substr(0, Name.size() - Suffix.size());
    return std::all_of(Id.begin(), Id.end(), IsIdChar);
}

// The folders of one run: the user's data and config folders made fresh for each input, and system folders
// that the menu reads but must never change.
class TMenuFolders {
public:
    TMenuFolders() {
        std::string Name = (fs::temp_directory_path() / "fuzz-menu-XXXXXX").string();
        Require(::mkdtemp(Name.data()) != nullptr, "no temporary folder");
        Base = Name;
        // A system launcher whose id a new item must not take.
        fs::create_directories(SystemData() / "applications");
        std::ofstream(SystemData() / "applications" / "install-games-kelvarn.desktop")
            << "[Desktop Entry]\nType=Application\nName=Kelvarn\nExec=kelvarn\n";
        fs::create_directories(SystemConfig() / "menus");
    }
    ~TMenuFolders() {
        std::error_code Error;
        fs::remove_all(Base, Error);
    }

    fs::path Run() const { return Base / "run"; }
    fs::path DataHome() const { return Run() / "data"; }
    fs::path ConfigHome() const { return Run() / "config"; }
    fs::path Directories() const { return DataHome() / "desktop-directories"; }
    fs::path Applications() const { return DataHome() / "applications"; }
    fs::path MenusFolder() const { return ConfigHome() / "menus"; }
    fs::path Merged() const { return MenusFolder() / "applications-merged"; }
    fs::path GroupApplications() const { return DataHome() / "install-applications"; }
    // Every folder a group's menu has a copy in.
    std::vector<fs::path> MergeFolders() const { return install::progman::TMenuFolders(Xdg()).MergeFolders; }
    fs::path SystemData() const { return Base / "system-data"; }
    fs::path SystemConfig() const { return Base / "system-config"; }

    TXdgFolders Xdg() const {
        return TXdgFolders{DataHome(), ConfigHome(), {SystemData()}, {SystemConfig()}, {}};
    }

    // Empties the run's folders. A group "Spiele" already owns the id "Games" would take, so that a new
    // group of that name must find another.
    void StartRun() const {
        std::error_code Error;
        fs::remove_all(Run(), Error);
        fs::create_directories(Directories());
        std::ofstream(Directories() / "install-games.directory")
            << "[Desktop Entry]\nType=Directory\nName=Spiele\n";
    }

    bool IsMenuFolder(const fs::path& Path) const {
        const auto Merge = MergeFolders();
        return Path == Run() || Path == DataHome() || Path == ConfigHome() || Path == Directories() ||
               Path == Applications() || Path == GroupApplications() || Path == MenusFolder() ||
               std::find(Merge.begin(), Merge.end(), Path) != Merge.end();
    }

    // A file the menu may own: Temporary allows the hidden names they are written under.
    bool IsMenuFile(const fs::path& Path, bool Temporary) const {
        const fs::path Folder = Path.parent_path();
        const std::string Name = Path.filename().string();
        const auto Merge = MergeFolders();
        return (Folder == Directories() && IsMenuFileName(Name, ".directory", Temporary)) ||
               ((Folder == Applications() || Folder == GroupApplications()) &&
                IsMenuFileName(Name, ".desktop", Temporary)) ||
               (std::find(Merge.begin(), Merge.end(), Folder) != Merge.end() &&
                IsMenuFileName(Name, ".menu", Temporary));
    }

    // What the menu may change while it works.
    bool Allows(fuzz::TFileChange Change, const fs::path& Path) const {
        switch (Change) {
        case fuzz::TFileChange::MakeFolder:
            return IsMenuFolder(Path);
        case fuzz::TFileChange::LinkTo:
            return IsMenuFile(Path, true);
        case fuzz::TFileChange::WriteFile:
        case fuzz::TFileChange::Remove:
        case fuzz::TFileChange::SetPermissions:
            return IsMenuFile(Path, true);
        }
        return false;
    }

    // After a run nothing but the menu's own folders and complete files is left, and the system folders are
    // as they were.
    void CheckLeftovers() const {
        for (const auto& Entry : fs::directory_iterator(Base)) {
            const fs::path& Path = Entry.path();
            Require(Path == Run() || Path == SystemData() || Path == SystemConfig(),
                    "something beside the menu folders", Path.string());
        }
        for (const auto& Entry : fs::recursive_directory_iterator(Run())) {
            const fs::path& Path = Entry.path();
            if (Entry.is_symlink())
                Require(false, "a stray link", Path.string());
            else if (Entry.is_directory())
                Require(IsMenuFolder(Path), "a stray folder", Path.string());
            else
                Require(IsMenuFile(Path, false), "a stray or half-written file", Path.string());
        }
        Require(std::distance(fs::directory_iterator(SystemData() / "applications"),
                              fs::directory_iterator()) == 1,
                "the system launchers changed");
    }

private:
    fs::path Base;
};

const TMenuFolders& Folders() {
    static const TMenuFolders Instance;
    return Instance;
}

// Every line is a group header or Key=value with no control character; the keys of Kind are there.
void CheckKeyFile(const std::string& Text, std::string_view Type, const fs::path& Path) {
    Require(!Text.empty() && Text.back() == '\n', "a key file without its last line end", Path.string());
    Require(IsUtf8Text(Text), "a key file that is not UTF-8", Path.string());
    for (const std::string& Line : Lines(Text)) {
        for (const char C : Line)
            Require(static_cast<unsigned char>(C) >= 0x20 && C != 0x7F, "a control character in a key file",
                    Line);
        if (Line == "[Desktop Entry]")
            continue;
        const std::size_t Equals = Line.find('=');
        Require(
            Equals != std::string::npos && Equals > 0 &&
                std::all_of(Line.begin(), Line.begin() + static_cast<std::ptrdiff_t>(Equals),
                            [](char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '-'; }),
            "a key file line that is not Key=value", Line);
    }
    Require(RawValue(Text, "Type") == Type, "a key file of the wrong type", Path.string());
    const auto Name = RawValue(Text, "Name");
    Require(Name && !Name->empty() && UnescapeStrictly(*Name), "a key file without a readable name",
            Path.string());
}

// The files of the run: launchers that a desktop can start, groups with names, menus that list only files
// that exist. Returns the names of the groups the menus show.
std::vector<std::string> CheckMenuFiles() {
    const TMenuFolders& F = Folders();
    std::vector<std::string> Shown;
    std::error_code Error;
    std::vector<fs::path> Launchers;
    for (const fs::path& Folder : {F.Applications(), F.GroupApplications()}) {
        for (const auto& Entry : fs::directory_iterator(Folder, Error))
            Launchers.push_back(Entry.path());
    }
    for (const fs::path& Launcher : Launchers) {
        const std::string Text = ReadFile(Launcher);
        CheckKeyFile(Text, "Application", Launcher);
        const auto Exec = RawValue(Text, "Exec");
        Require(Exec.has_value(), "a launcher without Exec", Text);
        const auto Args = ExecArguments(*Exec);
        Require(Args && !Args->empty() && !Args->front().empty(), "a launcher a desktop cannot start", Text);
        for (const std::string& Arg : *Args)
            Require(IsUtf8Text(Arg), "a launcher argument that is not UTF-8", Text);
        const auto Categories = RawValue(Text, "Categories");
        Require(Categories && Categories->ends_with(";"), "a launcher without its category", Text);
    }
    for (const auto& Entry : fs::directory_iterator(F.Merged(), Error)) {
        const std::string Text = ReadFile(Entry.path());
        for (const fs::path& Folder : F.MergeFolders())
            Require(ReadFile(Folder / Entry.path().filename()) == Text, "a copy of a group's menu differs",
                    Entry.path().string());
        for (const std::string& File : MenuElementTexts(Text, "Filename"))
            Require(fs::exists(F.Applications() / File) || fs::exists(F.GroupApplications() / File),
                    "a menu lists a launcher that is not there", File);
        const auto Directories = MenuElementTexts(Text, "Directory");
        Require(Directories.size() == 1 && fs::exists(F.Directories() / Directories[0]),
                "a menu without its group file", Text);
        const std::string Group = ReadFile(F.Directories() / Directories[0]);
        CheckKeyFile(Group, "Directory", Entry.path());
        const auto Name = DesktopEntryValue(Group, "Name");
        if (Name && Name->find_first_of("\r\n") == std::string::npos)
            Shown.push_back(*Name);
    }
    return Shown;
}

// The execute string and the group list, straight to the manager.
void RunExecute(std::string_view Input) {
    TProgramGroupManager Manager{TDesktopMenu(Folders().Xdg())};
    {
        const fuzz::TFileChangeGuard Guard(
            [](fuzz::TFileChange Change, const fs::path& Path) { return Folders().Allows(Change, Path); });
        Manager.Execute(Input);
    }
    const auto Groups = Manager.Request("Groups");
    Require(Groups.has_value(), "no group list");
    for (const std::string& Shown : CheckMenuFiles())
        Require(Groups->find(Shown + "\r\n") != std::string::npos, "a group the menu shows is not listed",
                Shown);
}

// The installer's way: TProgMan with the group and the item lines.
void RunProgMan(std::string_view Input) {
    std::vector<std::string> Parts = Lines(Input);
    TProgMan ProgMan([](std::string_view, std::string_view) -> std::unique_ptr<TDdeServerConv> {
        return std::make_unique<TProgramGroupManager>(TDesktopMenu(Folders().Xdg()));
    });
    ProgMan.programGroup = Parts.empty() ? std::string() : Parts.front();
    if (!Parts.empty())
        Parts.erase(Parts.begin());
    ProgMan.SetProgramItems(Parts);
    {
        const fuzz::TFileChangeGuard Guard(
            [](fuzz::TFileChange Change, const fs::path& Path) { return Folders().Allows(Change, Path); });
        ProgMan.MakeGroup();
    }
    CheckMenuFiles();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);
    CheckParser(Input);
    CheckFileTexts(Input);

    Folders().StartRun();
    if (Input.starts_with('['))
        RunExecute(Input);
    else
        RunProgMan(Input);
    Folders().CheckLeftovers();
    return 0;
}
