// The install log's text, read and written.
#include "installer/journal/install_log.h"

#include "files/beneath.h"
#include "files/ownership.h"
#include "files/whole_file.h"
#include "installer/journal/record_text.h"
#include "text/text_length.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace install {

namespace {

// Turns a TInstallLog into line-based text and back, and guards how the log folder and the files
// in it are opened. Reading runs from ReadInstallLog through ReadTrustedFile, which refuses links
// and files others can change, to ParseInstallLog, where the helpers throw TBadLine for a bad
// record and the parser turns it into a message with the line number. "Not there" is told apart
// from other failures through errno, so the functions that open or read put it back before they
// return. A repair or upgrade joins the old log with the new one through MergeInstallLogs.
constexpr std::string_view LogHeader = "# install log: one record per line; see the README";
// Must be the first line of a log that is neither empty nor a '#' line; ParseInstallLog compares
// it whole, so a changed text makes logs already written unreadable.
constexpr std::string_view FormatLine = "format 1";

// The path stands last because it may hold blanks, which EscapedText need not touch:
// ParseFileRecord splits off three fields and takes all the rest as the path. Mode 0644 and size
// 12 give "file 0644 12 <digest> <path>".
std::string FileRecord(std::string_view Key, const TWrittenFile& File) {
    char Mode[16];
    std::snprintf(Mode, sizeof Mode, "%04o", static_cast<unsigned>(File.Mode & 07777));
    return std::string(Key) + " " + Mode + " " + std::to_string(File.Size) + " " + File.Sha256 + " " +
           EscapedText(File.Path) + "\n";
}

// A line of a log that cannot be taken: what is wrong with it.
struct TBadLine {
    // Not owned: it must point to a string literal, since it is read after the throwing function
    // has ended.
    const char* Why;
};

// Takes the text only when from_chars uses all of it: "12x", "-1", " 5", an empty text and a
// number beyond 64 bits all throw Why.
std::uint64_t Digits(std::string_view Text, int Base, const char* Why) {
    std::uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
    if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size())
        throw TBadLine{Why};
    return Value;
}

// An empty text is a valid value here, as for an install without a group; PathValue adds the
// stricter rules for paths.
std::string Value(std::string_view Escaped) {
    auto Text = UnescapedText(Escaped);
    if (!Text)
        throw TBadLine{"it holds an escape that is not \\\\, \\n, \\r or \\xHH"};
    return std::move(*Text);
}

// A path of a record: not empty, no control character.
std::string PathValue(std::string_view Escaped) {
    std::string Path = Value(Escaped);
    if (Path.empty())
        throw TBadLine{"its path is empty"};
    // Tested on the unescaped text, so a path written with \n or \x07 is refused too, although its
    // line in the log looks harmless.
    if (HoldsControlCharacter(Path))
        throw TBadLine{"its path holds a control character"};
    return Path;
}

// "mode size sha256 path" after the key.
TWrittenFile ParseFileRecord(std::string_view Rest) {
    TWrittenFile File;
    std::string_view Fields[3];
    // Cuts at the first three blanks only. Two blanks in a row make an empty field, which the
    // checks below refuse.
    for (std::string_view& Field : Fields) {
        const std::size_t Blank = Rest.find(' ');
        if (Blank == std::string_view::npos)
            throw TBadLine{"it is not \"mode size sha256 path\""};
        Field = Rest.substr(0, Blank);
        Rest.remove_prefix(Blank + 1);
    }
    constexpr const char* BadMode = "its mode is not 0 to 7777 in octal";
    const std::uint64_t Mode = Digits(Fields[0], 8, BadMode);
    // Octal digits alone do not bound the value: "17777" parses but lies above the permission,
    // set-id and sticky bits.
    if (Mode > 07777)
        throw TBadLine{BadMode};
    File.Mode = static_cast<mode_t>(Mode);
    File.Size = Digits(Fields[1], 10, "its size is not a number of bytes");
    if (Fields[2].size() != 64 || !std::all_of(Fields[2].begin(), Fields[2].end(), [](char C) {
            return (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
        }))
        throw TBadLine{"its digest is not 64 hex digits"};
    File.Sha256 = Fields[2];
    // Lower case throughout, so that one digest spelled in two ways compares equal as text.
    std::transform(File.Sha256.begin(), File.Sha256.end(), File.Sha256.begin(),
                   [](char C) { return C >= 'A' && C <= 'F' ? static_cast<char>(C - 'A' + 'a') : C; });
    File.Path = PathValue(Rest);
    return File;
}

// Takes the record Line into Log.
void ParseRecord(std::string_view Line, TInstallLog& Log, bool& FolderSeen) {
    // A line without a blank is all key with an empty value: a bare "group" is taken, a bare
    // "folder" fails in PathValue. When a key with a single value comes twice, the last one
    // counts; the list keys add up.
    const std::size_t Blank = Line.find(' ');
    const std::string_view Key = Line.substr(0, Blank);
    const std::string_view Rest =
        Blank == std::string_view::npos ? std::string_view() : Line.substr(Blank + 1);
    if (Key == "file" || Key == "menu")
        (Key == "file" ? Log.Files : Log.MenuFiles).push_back(ParseFileRecord(Rest));
    else if (Key == "product")
        Log.Product = Value(Rest);
    else if (Key == "time")
        Log.Time = Value(Rest);
    else if (Key == "folder") {
        Log.Folder = PathValue(Rest);
        FolderSeen = true;
    } else if (Key == "dstdir")
        Log.DstDir = Value(Rest).empty() ? std::string() : PathValue(Rest);
    else if (Key == "group")
        Log.Group = Value(Rest);
    else if (Key == "mkdir")
        Log.FoldersMade.push_back(PathValue(Rest));
    else if (Key == "replaced")
        Log.Replaced.push_back(PathValue(Rest));
    // other keys belong to later versions of the format and are skipped
}

// The message of a file or folder the installer does not obey: a link, or one that others can change.
std::runtime_error Refusal(std::string_view What, const std::string& Path, bool Link,
                           std::string_view Consequence) {
    // Only builds the exception; the callers throw it.
    return std::runtime_error(std::string(What) + " \"" + Path + "\" " +
                              (Link ? "is a symbolic link" : ChangeableByOthers) + "; " +
                              std::string(Consequence));
}

// True when the entry Name of the open folder FolderFd is a symbolic link.
bool IsLink(int FolderFd, const std::string& Name) {
    // A name that cannot be examined counts as no link. The call may change errno, so callers that
    // still need it save it first.
    struct stat Info {};
    return ::fstatat(FolderFd, Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(Info.st_mode);
}

} // namespace

std::string InstallLogText(const TInstallLog& Log) {
    std::string Text(LogHeader);
    Text += "\n";
    Text += FormatLine;
    Text += "\n";
    // Written even when empty, as "product " with its blank, which reads back as an empty value.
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

std::optional<TInstallLog> ParseInstallLog(std::string_view Text, std::string* Problem) {
    TInstallLog Log;
    bool FormatSeen = false, FolderSeen = false;
    std::size_t Number = 0;
    const auto Bad = [&](const std::string& Why) -> std::optional<TInstallLog> {
        // Problem is set only on failure; after a success it keeps what it held.
        if (Problem != nullptr)
            *Problem = Why;
        return std::nullopt;
    };
    while (!Text.empty()) {
        ++Number;
        const std::string Where = "line " + std::to_string(Number) + ": ";
        const std::size_t End = Text.find('\n');
        if (End == std::string_view::npos) // every record ends its line: a log cut short is no log
            return Bad(Where + "it has no line end");
        const std::string_view Line = Text.substr(0, End);
        Text.remove_prefix(End + 1);
        // Skipped lines are counted in Number all the same, so messages give the line as an editor
        // shows it.
        if (Line.empty() || Line.front() == '#')
            continue;
        if (!FormatSeen) {
            if (Line != FormatLine)
                return Bad(Where + "it is not \"" + std::string(FormatLine) + "\"");
            FormatSeen = true;
            continue;
        }
        try {
            ParseRecord(Line, Log, FolderSeen);
        } catch (const TBadLine& Failed) {
            return Bad(Where + Failed.Why);
        }
    }
    // An empty text, or one of '#' lines only, ends up here and is reported as lacking its format
    // line.
    if (!FormatSeen || !FolderSeen)
        return Bad(!FormatSeen ? "it has no \"" + std::string(FormatLine) + "\" line" : "it names no folder");
    return Log;
}

// "/opt/app" gives "/opt/app/.install", and "/" gives "/.install" without a doubled slash.
std::string LogFolderOf(const std::string& Folder) {
    std::string Path = Folder;
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    return Path + std::string(LogFolderName);
}

std::string LogPathOf(const std::string& Folder) {
    return LogFolderOf(Folder) + "/log";
}

// Path must begin with Folder and one slash, as its first Folder.size() + 1 characters are cut off
// unchecked: with "/opt/app", "/opt/app/bin/x" becomes "/opt/app/.install/replaced/bin/x".
std::string ReplacedPathOf(const std::string& Folder, const std::string& Path) {
    return LogFolderOf(Folder) + "/replaced/" + Path.substr(Folder.size() + 1);
}

bool IsInstalledPath(const std::string& Folder, const std::string& Path) {
    const std::optional<std::string> Below = PathBelow(Folder, Path);
    // The slash matters: ".install/log" is excluded, while ".installer" is an ordinary installed
    // path.
    return Below && !Below->empty() && *Below != LogFolderName &&
           !Below->starts_with(std::string(LogFolderName) + "/");
}

bool IsLogFolderPath(const std::string& Folder, const std::string& Path) {
    const std::string LogFolder = LogFolderOf(Folder);
    return Path == LogFolder || Path.starts_with(LogFolder + "/");
}

TFolder OpenLogFolder(const TFolder& Install, std::string_view Consequence) {
    const std::string Path = LogFolderOf(Install.Path());
    const std::string Name(LogFolderName);
    TFolder Folder(TFd(::openat(Install.Fd(), Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                   Path);
    struct stat Info {};
    if (!Folder.IsOpen()) {
        const int Reason = errno;
        // O_NOFOLLOW and O_DIRECTORY make the open fail on a link or a plain file, so any reason
        // other than a missing name is a refusal.
        if (Reason != ENOENT)
            throw Refusal("The folder", Path, IsLink(Install.Fd(), Name), Consequence);
        errno = Reason;
        return Folder;
    }
    // Examines the open descriptor, not the name, so the check holds for the very folder the
    // caller goes on to use.
    if (::fstat(Folder.Fd(), &Info) != 0 || !IsPrivateToUser(Info))
        throw Refusal("The folder", Path, false, Consequence);
    return Folder;
}

TFolder MakeLogFolder(const TFolder& Install, std::string_view Consequence, bool& Made) {
    // Made is set before the folder is opened, so the caller knows of a new folder even when
    // OpenLogFolder raises. The umask can only take bits away from 0755.
    Made = ::mkdirat(Install.Fd(), std::string(LogFolderName).c_str(), 0755) == 0;
    const int Reason = Made ? 0 : errno;
    TFolder Folder = OpenLogFolder(Install, Consequence);
    // OpenLogFolder would leave ENOENT here, which hides the cause: on a read-only file system the
    // caller gets EROFS instead.
    if (!Folder.IsOpen() && Reason != EEXIST && Reason != 0)
        errno = Reason; // why it could not be made
    return Folder;
}

std::optional<std::string> ReadTrustedFile(const TFolder& LogFolder, const std::string& Name,
                                           std::string_view What, std::string_view Consequence) {
    struct stat Info {};
    std::optional<std::string> Text = ReadWholeFileAt(LogFolder.Fd(), Name, Info);
    const int Reason = errno;
    // Asked whether or not the read worked, so a link that points nowhere is refused instead of
    // passing for a missing file.
    if (IsLink(LogFolder.Fd(), Name))
        throw Refusal(What, LogFolder.PathOf(Name), true, Consequence);
    // Info is looked at only after a successful read.
    if (Text && !IsPrivateToUser(Info))
        throw Refusal(What, LogFolder.PathOf(Name), false, Consequence);
    errno = Reason;
    return Text;
}

std::optional<TInstallLog> ReadInstallLog(const TFolder& LogFolder, std::string_view Consequence) {
    const std::string Path = LogFolder.PathOf("log");
    const std::optional<std::string> Text = ReadTrustedFile(LogFolder, "log", "The install log", Consequence);
    // Only a missing file means "no log"; other failures raise, so that a damaged log is not
    // mistaken for a first install.
    if (!Text && errno == ENOENT)
        return std::nullopt;
    const std::string Unreadable = "Cannot read the install log \"" + Path + "\"";
    if (!Text)
        throw ELogUnreadable(Unreadable + ": " + std::strerror(errno));
    std::string Problem;
    std::optional<TInstallLog> Log = ParseInstallLog(*Text, &Problem);
    if (!Log)
        throw ELogUnreadable(Unreadable + ": " + Problem);
    return Log;
}

TInstallLog MergeInstallLogs(const TInstallLog& Older, TInstallLog Newer) {
    // The paths of each list, looked up once per older record.
    const auto PathsOf = [](const std::vector<TWrittenFile>& Files) {
        std::unordered_set<std::string_view> Paths;
        for (const TWrittenFile& File : Files)
            Paths.insert(File.Path);
        return Paths;
    };
    // These sets hold views into the strings of Newer, so Newer.Files and Newer.MenuFiles must
    // stay untouched until both loops over Older are done.
    const std::unordered_set<std::string_view> NewerFiles = PathsOf(Newer.Files);
    const std::unordered_set<std::string_view> NewerMenuFiles = PathsOf(Newer.MenuFiles);
    // Older folders come first, which keeps parents before children when the new install made a
    // folder inside an old one: {a, a/b} and {a/b, a/b/c} give {a, a/b, a/b/c}.
    std::vector<std::string> Folders = Older.FoldersMade;
    for (std::string& Folder : Newer.FoldersMade) {
        if (std::find(Folders.begin(), Folders.end(), Folder) == Folders.end())
            Folders.push_back(std::move(Folder));
    }
    Newer.FoldersMade = std::move(Folders);
    std::vector<TWrittenFile> Files, MenuFiles;
    for (const TWrittenFile& File : Older.Files) {
        // For a path in both logs the newer record wins, since its size and digest describe the
        // file written last.
        if (!NewerFiles.contains(File.Path))
            Files.push_back(File);
    }
    for (const TWrittenFile& File : Older.MenuFiles) {
        if (!NewerMenuFiles.contains(File.Path))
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
    // A fixed allowance for the log itself, whatever its number of records: 1000000 copied bytes
    // ask for 1065536.
    constexpr std::uint64_t LogRoom = 64 * 1024;
    return LogRoom + CopiedBytes;
}

std::string LogTimeNow() {
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    ::localtime_r(&Now, &Local);
    char Text[64];
    // Local time with its offset from UTC, so the moment stays clear if the time zone changes
    // later; the text takes 25 characters of the 64.
    std::strftime(Text, sizeof Text, "%Y-%m-%d %H:%M:%S %z", &Local);
    return Text;
}

} // namespace install
