// The in-process program-group manager behind the "progman" service: its commands carried out on the desktop
// menu.
#include "progman/group_manager.h"

#include "progman/command_line.h"
#include "text/letter_case.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <unistd.h>

namespace install::progman {

namespace fs = std::filesystem;

namespace {

// Windows-1252 characters 0x80 to 0x9F; the five unassigned codes become U+FFFD, as in Kelvarn.
constexpr std::array<char32_t, 32> Cp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

void AppendUtf8(std::string& Out, char32_t C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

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
        std::error_code Error;
        if (fs::is_regular_file(Local, Error) && ::access(Local.c_str(), X_OK) == 0)
            return Local.string();
        return Program;
    }
    const fs::path Path(Program);
    return Path.is_absolute() ? Program : (Folder / Path).lexically_normal().string();
}

bool IsExecutableFile(const fs::path& Path) {
    std::error_code Error;
    return fs::is_regular_file(Path, Error) && ::access(Path.c_str(), X_OK) == 0;
}

// The program and its arguments. A command text that names an existing executable file as a whole ('\' read
// as '/', blanks at either end left out) is that program alone, blanks and all: a program installed into
// "My Games" is not split there. Any other text is split into words.
std::vector<std::string> ProgramAndArguments(std::string_view CmdLine, const fs::path& Folder) {
    std::string Whole(CmdLine);
    std::replace(Whole.begin(), Whole.end(), '\\', '/');
    const auto First = Whole.find_first_not_of(" \t");
    if (First != std::string::npos) {
        Whole = Whole.substr(First, Whole.find_last_not_of(" \t") - First + 1);
        const fs::path Path(Whole);
        if (IsExecutableFile(Path.is_absolute() ? Path : Folder / Path))
            return {Whole};
    }
    return SplitCommandLine(CmdLine);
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

// An icon file as an absolute path, '\' read as '/'.
std::string ResolveIcon(std::string Icon, const fs::path& Folder) {
    std::replace(Icon.begin(), Icon.end(), '\\', '/');
    const fs::path Path(Icon);
    return Path.is_absolute() ? Icon : (Folder / Path).lexically_normal().string();
}

} // namespace

TProgramGroupManager::TProgramGroupManager(TDesktopMenu DesktopMenu) : Menu(std::move(DesktopMenu)) {}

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
    for (const auto& Name : Menu.GroupNames())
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
    CurrentGroupId = Menu.CreateGroup(Name);
    CurrentGroupName = Name;
    return CurrentGroupId.has_value();
}

bool TProgramGroupManager::AddItem(const TProgmanCommand& Command) {
    const std::string& CmdLine = Command.Args[0];
    const std::string Icon = Command.Args.size() > 2 ? Unquoted(Command.Args[2]) : std::string{};
    if (!CurrentGroupId || !IsValidUtf8(CmdLine) || !IsValidUtf8(Icon))
        return false;
    const fs::path Folder = CurrentFolder();
    auto Exec = ProgramAndArguments(CmdLine, Folder);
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
    Launcher.Icon = Icon.empty() ? PictureBeside(Launcher.Exec.front()) : ResolveIcon(Icon, Folder);
    Launcher.Category = CategoryForGroup(Details.Category.empty() ? CurrentGroupName : Details.Category);
    Launcher.Comment = OneLine(Utf8FromLegacyText(Details.Comment));
    return Menu.AddItem(*CurrentGroupId, Launcher);
}

bool IsValidUtf8(std::string_view Text) {
    std::size_t I = 0;
    while (I < Text.size()) {
        const auto Lead = static_cast<unsigned char>(Text[I]);
        std::size_t Length = 0;
        char32_t C = 0;
        if (Lead < 0x80) {
            ++I;
            continue;
        } else if (Lead >= 0xC2 && Lead <= 0xDF) {
            Length = 2;
            C = Lead & 0x1FU;
        } else if (Lead >= 0xE0 && Lead <= 0xEF) {
            Length = 3;
            C = Lead & 0x0FU;
        } else if (Lead >= 0xF0 && Lead <= 0xF4) {
            Length = 4;
            C = Lead & 0x07U;
        } else {
            return false;
        }
        if (Text.size() - I < Length)
            return false;
        for (std::size_t K = 1; K < Length; ++K) {
            const auto Next = static_cast<unsigned char>(Text[I + K]);
            if ((Next & 0xC0U) != 0x80U)
                return false;
            C = (C << 6) | (Next & 0x3FU);
        }
        const bool Overlong = (Length == 3 && C < 0x800) || (Length == 4 && C < 0x10000);
        if (Overlong || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
            return false;
        I += Length;
    }
    return true;
}

std::string Utf8FromLegacyText(std::string_view Text) {
    if (IsValidUtf8(Text))
        return std::string(Text);
    std::string Out;
    for (const char Byte : Text) {
        const auto U = static_cast<unsigned char>(Byte);
        AppendUtf8(Out, U >= 0x80 && U < 0xA0 ? Cp1252High[U - 0x80U] : static_cast<char32_t>(U));
    }
    return Out;
}

} // namespace install::progman
