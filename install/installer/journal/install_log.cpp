// The install log's text, read and written.
#include "installer/journal/install_log.h"

#include "files/whole_file.h"
#include "installer/journal/record_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace install {

namespace {

constexpr std::string_view LogHeader = "# install log: one record per line; see the README";
constexpr std::string_view FormatLine = "format 1";

std::string FileRecord(std::string_view Key, const TWrittenFile& File) {
    char Mode[16];
    std::snprintf(Mode, sizeof Mode, "%04o", static_cast<unsigned>(File.Mode & 07777));
    return std::string(Key) + " " + Mode + " " + std::to_string(File.Size) + " " + File.Sha256 + " " +
           EscapedText(File.Path) + "\n";
}

// "mode size sha256 path" after the key.
std::optional<TWrittenFile> ParseFileRecord(std::string_view Rest) {
    TWrittenFile File;
    std::string_view Fields[3];
    for (std::string_view& Field : Fields) {
        const std::size_t Blank = Rest.find(' ');
        if (Blank == std::string_view::npos)
            return std::nullopt;
        Field = Rest.substr(0, Blank);
        Rest.remove_prefix(Blank + 1);
    }
    try {
        std::size_t Used = 0;
        File.Mode = static_cast<mode_t>(std::stoul(std::string(Fields[0]), &Used, 8));
        if (Used != Fields[0].size())
            return std::nullopt;
        File.Size = std::stoull(std::string(Fields[1]), &Used, 10);
        if (Used != Fields[1].size())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (Fields[2].size() != 64)
        return std::nullopt;
    File.Sha256 = Fields[2];
    auto Path = UnescapedText(Rest);
    if (!Path || Path->empty())
        return std::nullopt;
    File.Path = std::move(*Path);
    return File;
}

} // namespace

std::string InstallLogText(const TInstallLog& Log) {
    std::string Text(LogHeader);
    Text += "\n";
    Text += FormatLine;
    Text += "\n";
    Text += "product " + EscapedText(Log.Product) + "\n";
    Text += "time " + EscapedText(Log.Time) + "\n";
    Text += "folder " + EscapedText(Log.Folder) + "\n";
    Text += "dstdir " + EscapedText(Log.DstDir) + "\n";
    Text += "group " + EscapedText(Log.Group) + "\n";
    for (const std::string& Folder : Log.FoldersMade)
        Text += "mkdir " + EscapedText(Folder) + "\n";
    for (const TWrittenFile& File : Log.Files)
        Text += FileRecord("file", File);
    for (const TWrittenFile& File : Log.MenuFiles)
        Text += FileRecord("menu", File);
    for (const std::string& Path : Log.Replaced)
        Text += "replaced " + EscapedText(Path) + "\n";
    return Text;
}

std::optional<TInstallLog> ParseInstallLog(std::string_view Text) {
    TInstallLog Log;
    bool FormatSeen = false, FolderSeen = false;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        if (End == std::string_view::npos)
            return std::nullopt; // every record ends its line: a log cut short is no log
        const std::string_view Line = Text.substr(0, End);
        Text.remove_prefix(End + 1);
        if (Line.empty() || Line.front() == '#')
            continue;
        const std::size_t Blank = Line.find(' ');
        const std::string_view Key = Line.substr(0, Blank);
        const std::string_view Rest =
            Blank == std::string_view::npos ? std::string_view() : Line.substr(Blank + 1);
        if (!FormatSeen) {
            if (Line != FormatLine)
                return std::nullopt;
            FormatSeen = true;
            continue;
        }
        if (Key == "file" || Key == "menu") {
            auto File = ParseFileRecord(Rest);
            if (!File)
                return std::nullopt;
            (Key == "file" ? Log.Files : Log.MenuFiles).push_back(std::move(*File));
            continue;
        }
        auto Value = UnescapedText(Rest);
        if (!Value)
            return std::nullopt;
        if (Key == "product")
            Log.Product = std::move(*Value);
        else if (Key == "time")
            Log.Time = std::move(*Value);
        else if (Key == "folder") {
            Log.Folder = std::move(*Value);
            FolderSeen = true;
        } else if (Key == "dstdir")
            Log.DstDir = std::move(*Value);
        else if (Key == "group")
            Log.Group = std::move(*Value);
        else if (Key == "mkdir")
            Log.FoldersMade.push_back(std::move(*Value));
        else if (Key == "replaced")
            Log.Replaced.push_back(std::move(*Value));
        // other keys belong to later versions of the format and are skipped
    }
    if (!FormatSeen || !FolderSeen)
        return std::nullopt;
    return Log;
}

std::string LogFolderOf(const std::string& Folder) {
    std::string Path = Folder;
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    return Path + std::string(LogFolderName);
}

std::string LogPathOf(const std::string& Folder) {
    return LogFolderOf(Folder) + "/log";
}

std::string ReplacedPathOf(const std::string& Folder, const std::string& Path) {
    return LogFolderOf(Folder) + "/replaced/" + Path.substr(Folder.size() + 1);
}

bool IsInstalledPath(const std::string& Folder, const std::string& Path) {
    return Path.size() > Folder.size() + 1 && Path.starts_with(Folder) && Path[Folder.size()] == '/' &&
           !IsLogFolderPath(Folder, Path);
}

bool IsLogFolderPath(const std::string& Folder, const std::string& Path) {
    const std::string LogFolder = LogFolderOf(Folder);
    return Path == LogFolder || Path.starts_with(LogFolder + "/");
}

std::optional<TInstallLog> ReadInstallLog(const std::string& Folder) {
    const auto Text = ReadWholeFile(LogPathOf(Folder));
    if (!Text)
        return std::nullopt;
    return ParseInstallLog(*Text);
}

TInstallLog MergeInstallLogs(const TInstallLog& Older, TInstallLog Newer) {
    const auto Written = [](const std::vector<TWrittenFile>& Files, const std::string& Path) {
        return std::any_of(Files.begin(), Files.end(), [&](const TWrittenFile& F) { return F.Path == Path; });
    };
    std::vector<std::string> Folders = Older.FoldersMade;
    for (std::string& Folder : Newer.FoldersMade) {
        if (std::find(Folders.begin(), Folders.end(), Folder) == Folders.end())
            Folders.push_back(std::move(Folder));
    }
    Newer.FoldersMade = std::move(Folders);
    std::vector<TWrittenFile> Files, MenuFiles;
    for (const TWrittenFile& File : Older.Files) {
        if (!Written(Newer.Files, File.Path))
            Files.push_back(File);
    }
    for (const TWrittenFile& File : Older.MenuFiles) {
        if (!Written(Newer.MenuFiles, File.Path))
            MenuFiles.push_back(File);
    }
    Files.insert(Files.end(), Newer.Files.begin(), Newer.Files.end());
    MenuFiles.insert(MenuFiles.end(), Newer.MenuFiles.begin(), Newer.MenuFiles.end());
    Newer.Files = std::move(Files);
    Newer.MenuFiles = std::move(MenuFiles);
    for (const std::string& Path : Older.Replaced) {
        if (std::find(Newer.Replaced.begin(), Newer.Replaced.end(), Path) == Newer.Replaced.end())
            Newer.Replaced.push_back(Path);
    }
    return Newer;
}

std::uint64_t LogSpaceNeeded(std::uint64_t CopiedBytes) {
    constexpr std::uint64_t LogRoom = 64 * 1024;
    return LogRoom + CopiedBytes;
}

std::string LogTimeNow() {
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    ::localtime_r(&Now, &Local);
    char Text[64];
    std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S %z", &Local);
    return Text;
}

} // namespace install
