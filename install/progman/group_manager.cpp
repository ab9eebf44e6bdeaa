// The in-process program-group manager behind the "progman" service: its commands carried out on the desktop
// menu.
#include "progman/group_manager.h"

#include "files/file_status.h"
#include "text/command_line.h"
#include "text/decoding.h"
#include "text/letter_case.h"
#include "text/text_length.h"

#include <algorithm>
#include <filesystem>

namespace install::progman {

namespace fs = std::filesystem;

namespace {

fs::path CurrentFolder() {
    std::error_code Error;
    auto Folder = fs::current_path(Error);
    return Error ? fs::path("/") : Folder;
}

// The program as a launcher must name it: a name without '/' that is an executable file of the current folder
// becomes its absolute path (otherwise the desktop looks it up on PATH), a relative path is made absolute.
std::string ResolveProgram(const std::string& Program, const fs::path& Folder) {
    if (Program.find('/') == std::string::npos) {
        const fs::path Local = Folder / Program;
        if (IsExecutableFile(Local.string()))
            return Local.string();
        return Program;
    }
    const fs::path Path(Program);
    return Path.is_absolute() ? Program : (Folder / Path).lexically_normal().string();
}

// A comment as one line of text: control characters become blanks.
std::string OneLine(std::string Text) {
    std::replace_if(
        Text.begin(), Text.end(),
        [](char C) { return static_cast<unsigned char>(C) < 0x20 || static_cast<unsigned char>(C) == 0x7F; },
        ' ');
    return Text;
}

// A picture beside the program with the program's name: "prog.png" or "prog.svg" (for "prog.sh" also
// "prog.png"), the first that exists; empty when there is none.
std::string PictureBeside(const std::string& Program) {
    const fs::path Path(Program);
    if (!Path.is_absolute())
        return {};
    std::vector<fs::path> Names{Path.filename()};
    if (Path.has_extension())
        Names.push_back(Path.stem());
    for (const auto& Name : Names) {
        for (const char* Extension : {".png", ".svg"}) {
            const fs::path Picture = Path.parent_path() / (Name.string() + Extension);
            std::error_code Error;
            if (fs::is_regular_file(Picture, Error))
                return Picture.string();
        }
    }
    return {};
}

// The icon theme's sizes that pictures are looked for at.
constexpr int PictureSizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 192, 256, 512};

// The pictures "icons/<name>-<size>.png" beside the program, <name> its file name without its extension.
std::vector<TSizedPicture> SizedPicturesBeside(const std::string& Program) {
    std::vector<TSizedPicture> Pictures;
    const fs::path Path(Program);
    if (!Path.is_absolute())
        return Pictures;
    for (const int Size : PictureSizes) {
        const fs::path Picture =
            Path.parent_path() / "icons" / (Path.stem().string() + "-" + std::to_string(Size) + ".png");
        std::error_code Error;
        if (fs::is_regular_file(Picture, Error))
            Pictures.push_back({Size, Picture.string()});
    }
    return Pictures;
}

// An icon file as an absolute path, '\' read as '/'; a name without '/' that names no file of Folder is the
// name of a theme icon and stays as it is.
std::string ResolveIcon(std::string Icon, const fs::path& Folder) {
    std::replace(Icon.begin(), Icon.end(), '\\', '/');
    const fs::path Path(Icon);
    if (Icon.find('/') == std::string::npos && !PathExists((Folder / Path).string()))
        return Icon;
    return Path.is_absolute() ? Icon : (Folder / Path).lexically_normal().string();
}

} // namespace

TProgramGroupManager::TProgramGroupManager(TDesktopMenu DesktopMenu) : Menu_(std::move(DesktopMenu)) {}

bool TProgramGroupManager::Execute(std::string_view Command) {
    const auto Commands = ParseProgmanCommands(Command);
    if (!Commands)
        return false;
    return std::all_of(Commands->begin(), Commands->end(),
                       [this](const TProgmanCommand& Each) { return CarryOut(Each); });
}

std::optional<std::string> TProgramGroupManager::Request(std::string_view Item) {
    if (!SameLetters(Item, "Groups"))
        return std::nullopt;
    std::string Answer;
    for (const auto& Name : Menu_.GroupNames())
        Answer += Name + "\r\n";
    return Answer;
}

bool TProgramGroupManager::CarryOut(const TProgmanCommand& Command) {
    switch (Command.Verb) {
    case TProgmanVerb::CreateGroup:
        return CreateGroup(Command);
    case TProgmanVerb::ShowGroup:
        return true;
    case TProgmanVerb::AddItem:
        return AddItem(Command);
    }
    return false;
}

bool TProgramGroupManager::CreateGroup(const TProgmanCommand& Command) {
    // A failed CreateGroup leaves no current group, so that later items cannot land in an earlier one.
    CurrentGroupId.reset();
    const std::string Name = Utf8FromLegacyText(Unquoted(Command.Args[0]));
    if (Name.empty())
        return false;
    CurrentGroupId = Menu_.CreateGroup(Name);
    return CurrentGroupId.has_value();
}

bool TProgramGroupManager::AddItem(const TProgmanCommand& Command) {
    const std::string CmdLine = Unquoted(Command.Args[0]);
    const std::string Icon = Command.Args.size() > 2 ? Unquoted(Command.Args[2]) : std::string{};
    if (!CurrentGroupId || !IsUtf8Text(CmdLine) || !IsUtf8Text(Icon))
        return false;
    const fs::path Folder = CurrentFolder();
    auto Exec = CommandWords(CmdLine, IsExecutableFile);
    if (Exec.empty() || Exec.front().empty())
        return false;
    Exec.front() = ResolveProgram(Exec.front(), Folder);

    TLauncher Launcher;
    Launcher.Name = Command.Args.size() > 1 ? Utf8FromLegacyText(Unquoted(Command.Args[1])) : std::string{};
    if (Launcher.Name.empty())
        Launcher.Name = fs::path(Exec.front()).filename().string();
    if (Launcher.Name.empty())
        Launcher.Name = Exec.front(); // a program path ending in '/'

    Launcher.Exec = std::move(Exec);
    TItemPlacement Placement{Details.GroupOnly, {}};
    if (!Icon.empty())
        Launcher.Icon = ResolveIcon(Icon, Folder);
    else if (Placement.Pictures = SizedPicturesBeside(Launcher.Exec.front()); Placement.Pictures.empty())
        Launcher.Icon = PictureBeside(Launcher.Exec.front());
    Launcher.Comment = OneLine(Utf8FromLegacyText(Details.Comment));
    for (const std::string& Keyword : Details.Keywords)
        Launcher.Keywords.push_back(OneLine(Utf8FromLegacyText(Keyword)));
    Launcher.WmClass = fs::path(Launcher.Exec.front()).filename().string();
    std::vector<std::string> Program = Launcher.Exec;
    if (!Menu_.AddItem(*CurrentGroupId, std::move(Launcher), Placement))
        return false;
    Programs.push_back(std::move(Program));
    return true;
}

} // namespace install::progman
