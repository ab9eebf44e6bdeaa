// The install log's text, read and written.
#include "installer/journal/install_log.h"

#include "files/whole_file.h"
#include "text/text_length.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

namespace {

constexpr std::string_view LogHeader = "# install log: one record per line; see the README";
constexpr std::string_view FormatLine = "format 1";

std::string Escaped(std::string_view Text) {
    std::string Out;
    std::size_t I = 0;
    while (I < Text.size()) {
        // The longest run that is valid UTF-8 is taken as it is, except for '\' and control characters.
        std::size_t Length = 1;
        const auto Lead = static_cast<unsigned char>(Text[I]);
        if (Lead >= 0xC0)
            Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : 2;
        const bool Valid = Lead < 0x80 || (I + Length <= Text.size() && IsUtf8Text(Text.substr(I, Length)));
        if (!Valid) {
            char Hex[8];
            std::snprintf(Hex, sizeof Hex, "\\x%02x", Lead);
            Out += Hex;
            ++I;
            continue;
        }
        if (Lead == '\\') {
            Out += "\\\\";
        } else if (Lead == '\n') {
            Out += "\\n";
        } else if (Lead == '\r') {
            Out += "\\r";
        } else if (Lead < 0x20 || Lead == 0x7F) {
            char Hex[8];
            std::snprintf(Hex, sizeof Hex, "\\x%02x", Lead);
            Out += Hex;
        } else {
            Out.append(Text.substr(I, Length));
        }
        I += Length;
    }
    return Out;
}

int HexDigit(char C) {
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

std::optional<std::string> Unescaped(std::string_view Text) {
    std::string Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '\\') {
            Out += Text[I];
            continue;
        }
        if (++I == Text.size())
            return std::nullopt;
        switch (Text[I]) {
        case '\\':
            Out += '\\';
            break;
        case 'n':
            Out += '\n';
            break;
        case 'r':
            Out += '\r';
            break;
        case 'x': {
            if (I + 2 >= Text.size())
                return std::nullopt;
            const int High = HexDigit(Text[I + 1]);
            const int Low = HexDigit(Text[I + 2]);
            if (High < 0 || Low < 0)
                return std::nullopt;
            Out += static_cast<char>(High * 16 + Low);
            I += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return Out;
}

std::string FileRecord(std::string_view Key, const TWrittenFile& File) {
    char Mode[16];
    std::snprintf(Mode, sizeof Mode, "%04o", static_cast<unsigned>(File.Mode & 07777));
    return std::string(Key) + " " + Mode + " " + std::to_string(File.Size) + " " + File.Sha256 + " " +
           Escaped(File.Path) + "\n";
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
    auto Path = Unescaped(Rest);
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
    Text += "product " + Escaped(Log.Product) + "\n";
    Text += "time " + Escaped(Log.Time) + "\n";
    Text += "folder " + Escaped(Log.Folder) + "\n";
    Text += "dstdir " + Escaped(Log.DstDir) + "\n";
    Text += "group " + Escaped(Log.Group) + "\n";
    for (const std::string& Folder : Log.FoldersMade)
        Text += "mkdir " + Escaped(Folder) + "\n";
    for (const TWrittenFile& File : Log.Files)
        Text += FileRecord("file", File);
    for (const TWrittenFile& File : Log.MenuFiles)
        Text += FileRecord("menu", File);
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
        auto Value = Unescaped(Rest);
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
    return Newer;
}

std::uint64_t LogSpaceNeeded(const std::string& ScriptPath) {
    constexpr std::uint64_t LogRoom = 64 * 1024;
    std::uint64_t Bytes = LogRoom;
    struct stat Info {};
    if (::stat("/proc/self/exe", &Info) == 0)
        Bytes += static_cast<std::uint64_t>(Info.st_size);
    if (::stat(ScriptPath.c_str(), &Info) == 0)
        Bytes += static_cast<std::uint64_t>(Info.st_size);
    return Bytes;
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
