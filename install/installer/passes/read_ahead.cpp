// The install pass read ahead: its checks, the copies it will make and their bytes; the free-space check.
#include "installer/passes/read_ahead.h"

#include "files/file_status.h"
#include "installer/copy/copy.h"
#include "installer/copy/lz_file.h"
#include "installer/passes/menu_items.h"
#include "script/install_script.h"
#include "text/path_text.h"
#include "text/text_length.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace install {

namespace {

// The commands of the read-ahead: statements are checked and copies counted; nothing is carried out.
class TReadAheadCommands final : public TInstallCommands {
public:
    TReadAheadCommands(const TPassStart& Start, TReadAhead& Result)
        : SrcDir(Start.SrcDir), Found(Result), Current(CurrentFolderText()) {}

    void CopyFiles(const std::string& Pattern, const std::string& Folder) override {
        if (Folder.empty())
            return;
        std::vector<TCopyEntry> Plan;
        try {
            Plan = PlanCopy(SrcDir, Pattern, WholeScriptPath(Folder, Current));
        } catch (const ECopyError&) {
            if (!AfterRun)
                throw;
            return; // a program run before may make what is missing now
        }
        for (const TCopyEntry& Entry : Plan) {
            const auto Source = LZOpenFile(FileSystemPath(Entry.SrcPath));
            if (AfterRun && (!Source || Source->HeaderError() != 0))
                continue;
            if (!Source)
                throw ECopyError("Error opening source file \"" + Entry.SrcPath +
                                 "\": " + std::strerror(errno));
            if (Source->HeaderError() != 0)
                throw ECopyError("Error reading source file \"" + Entry.SrcPath +
                                 "\": " + std::strerror(Source->HeaderError()));
            Found.Copies.Add(WholeScriptPath(Folder, Current), Source->Length());
        }
    }
    void MakeFolder(const std::string& /*Path*/) override {}
    void AddProgramItem(const std::string& CommandLine, const std::string& Name) override {
        CheckMenuItem(CommandLine, Name);
        ++Found.Items;
    }
    void DeleteFile(const std::string& /*Path*/) override {}
    // A run statement makes InstallDir the current folder of the statements after it.
    void RunProgram(const std::string& Folder, const std::string& /*CommandLine*/) override {
        AfterRun = true;
        ++Found.Runs;
        Current = WholeScriptPath(Folder, Current);
    }

private:
    const std::string& SrcDir;
    TReadAhead& Found;
    std::string Current;
    bool AfterRun = false;
};

// The nearest folder of Path that exists: the folder itself, or the first parent that does.
std::string ExistingFolder(std::string Path) {
    while (!Path.empty()) {
        struct stat Info {};
        if (::stat(Path.c_str(), &Info) == 0)
            return Path;
        const std::size_t Slash = Path.find_last_of('/', Path.size() > 1 ? Path.size() - 2 : 0);
        if (Slash == std::string::npos)
            return ".";
        Path = Slash == 0 ? "/" : Path.substr(0, Slash);
    }
    return ".";
}

} // namespace

void TCopyEstimate::Add(const std::string& Folder, std::uint64_t FileBytes) {
    Bytes += FileBytes;
    ++Files;
    for (TFolder& Each : Folders) {
        if (Each.Path == Folder) {
            Each.Bytes += FileBytes;
            return;
        }
    }
    Folders.push_back(TFolder{Folder, FileBytes});
}

TReadAhead ReadAhead(const TPassStart& Start) {
    TReadAhead Found;
    TLexer Lexer;
    Lexer.OpenSourceAt(std::make_unique<TStringLineSource>(Start.ScriptText, Start.Mark.SourcePosition),
                       Start.Mark);
    TVarTab VarTab;
    VarTab.AssignFrom(Start.Variables);
    TInstallState State = Start.State;
    TReadAheadCommands Commands(Start, Found);
    TInstallScript Script(Lexer, VarTab, State, Commands);
    Script.ReadConfig(ssInstall);
    return Found;
}

std::string CurrentFolderText() {
    return TypedPathText(WholePath(""));
}

std::string WholeScriptPath(const std::string& Path, const std::string& Current) {
    if (Path.empty() || IsPathSeparator(Path.front()))
        return Path;
    return JoinPath(Current, Path);
}

std::string FormatSize(std::uint64_t Bytes) {
    if (Bytes < 1000)
        return std::to_string(Bytes) + (Bytes == 1 ? " byte" : " bytes");
    static constexpr const char* Units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double Value = static_cast<double>(Bytes) / 1000.0;
    std::size_t Unit = 0;
    while (Value >= 999.95 && Unit + 1 < std::size(Units)) {
        Value /= 1000.0;
        ++Unit;
    }
    char Text[32];
    std::snprintf(Text, sizeof Text, "%.1f %s", Value, Units[Unit]);
    return Text;
}

std::uint64_t TInstallProgress::Share(std::uint64_t Steps) const {
    if (BytesTotal == 0)
        return Steps;
    return std::min(BytesDone, BytesTotal) * Steps / BytesTotal;
}

std::string ProgressCounts(const TInstallProgress& Progress) {
    return std::to_string(Progress.FilesDone) + " of " + std::to_string(Progress.FilesTotal) +
           (Progress.FilesTotal == 1 ? " file, " : " files, ") + FormatSize(Progress.BytesDone) + " of " +
           FormatSize(Progress.BytesTotal);
}

namespace {

// The columns a terminal gives one UTF-8 character that starts with the byte Lead and is CodePoint: two for
// the wide East Asian ranges, one otherwise.
std::size_t CharacterColumns(char32_t CodePoint) {
    const bool Wide =
        (CodePoint >= 0x1100 && CodePoint <= 0x115F) || (CodePoint >= 0x2E80 && CodePoint <= 0xA4CF) ||
        (CodePoint >= 0xAC00 && CodePoint <= 0xD7A3) || (CodePoint >= 0xF900 && CodePoint <= 0xFAFF) ||
        (CodePoint >= 0xFE30 && CodePoint <= 0xFE4F) || (CodePoint >= 0xFF00 && CodePoint <= 0xFF60) ||
        (CodePoint >= 0xFFE0 && CodePoint <= 0xFFE6) || CodePoint >= 0x20000;
    return Wide ? 2 : 1;
}

// The characters of UTF-8 Text (bytes that are not UTF-8 count as one character each) with their columns.
struct TCharacter {
    std::string_view Bytes;
    std::size_t Columns;
};
std::vector<TCharacter> Characters(std::string_view Text) {
    std::vector<TCharacter> Out;
    for (std::size_t I = 0; I < Text.size();) {
        const auto Lead = static_cast<unsigned char>(Text[I]);
        const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 1;
        if (Length == 1 || I + Length > Text.size() || !IsUtf8Text(Text.substr(I, Length))) {
            // A control character would move the cursor: it shows as '?'.
            Out.push_back({Lead < 0x20 || Lead == 0x7F || Lead >= 0x80 ? "?" : Text.substr(I, 1), 1});
            ++I;
            continue;
        }
        char32_t CodePoint = Lead & (0x7F >> Length);
        for (std::size_t K = 1; K < Length; ++K)
            CodePoint = (CodePoint << 6) | (static_cast<unsigned char>(Text[I + K]) & 0x3F);
        Out.push_back({Text.substr(I, Length), CharacterColumns(CodePoint)});
        I += Length;
    }
    return Out;
}

std::size_t Columns(const std::vector<TCharacter>& Text) {
    std::size_t Sum = 0;
    for (const TCharacter& Each : Text)
        Sum += Each.Columns;
    return Sum;
}

std::string Joined(const std::vector<TCharacter>& Text, std::size_t From, std::size_t To) {
    std::string Out;
    for (std::size_t I = From; I < To; ++I)
        Out += Text[I].Bytes;
    return Out;
}

// Text in at most Width columns: whole when it fits, else its start and end around "...".
std::string ShortenedInTheMiddle(std::string_view Text, std::size_t Width) {
    const std::vector<TCharacter> All = Characters(Text);
    if (Columns(All) <= Width)
        return Joined(All, 0, All.size());
    if (Width < 3)
        return std::string(Width, '.');
    std::size_t Head = 0, Tail = All.size(), Used = 3;
    // Characters from the end and from the start in turn, the end first: it holds the file's own name.
    for (bool FromEnd = true;; FromEnd = !FromEnd) {
        const std::size_t Next = FromEnd ? Tail - 1 : Head;
        if (Head >= Tail || Used + All[Next].Columns > Width)
            break;
        Used += All[Next].Columns;
        FromEnd ? --Tail : ++Head;
    }
    return Joined(All, 0, Head) + "..." + Joined(All, Tail, All.size());
}

} // namespace

std::string TerminalProgressLine(const TInstallProgress& Progress, std::size_t Width) {
    // The last column stays free: a line that fills it wraps on some terminals.
    const std::size_t Usable = Width > 1 ? Width - 1 : 0;
    const std::string Head = std::to_string(Progress.Share(100)) + "% " + ProgressCounts(Progress) + ": ";
    if (Head.size() >= Usable)
        return ShortenedInTheMiddle(Head.substr(0, Head.size() - 2), Usable);
    return Head + ShortenedInTheMiddle(Progress.File, Usable - Head.size());
}

void CheckFreeSpace(const TCopyEstimate& Estimate, const std::string& InstallDir, std::uint64_t Extra) {
    struct TNeed {
        std::string Shown;
        std::uint64_t Bytes = 0;
        std::uint64_t Free = 0;
    };
    std::map<unsigned long, TNeed> ByFileSystem;
    const auto Count = [&](const std::string& Folder, std::uint64_t Bytes) {
        struct statvfs Info {};
        if (::statvfs(ExistingFolder(FileSystemPath(Folder)).c_str(), &Info) != 0)
            return; // the copies themselves will tell
        TNeed& Need = ByFileSystem[Info.f_fsid];
        if (Need.Shown.empty()) {
            Need.Shown = Folder;
            Need.Free = static_cast<std::uint64_t>(Info.f_bavail) * Info.f_frsize;
        }
        Need.Bytes += Bytes;
    };
    Count(InstallDir, Extra);
    for (const TCopyEstimate::TFolder& Folder : Estimate.Folders)
        Count(Folder.Path, Folder.Bytes);
    for (const auto& [FileSystem, Need] : ByFileSystem) {
        if (Need.Bytes > Need.Free)
            throw std::runtime_error("Not enough free space in \"" + Need.Shown + "\": " +
                                     FormatSize(Need.Bytes) + " needed, " + FormatSize(Need.Free) + " free");
    }
}

void CheckProgramsCanRun(const std::string& InstallDir) {
    struct statvfs Info {};
    if (::statvfs(ExistingFolder(FileSystemPath(InstallDir)).c_str(), &Info) == 0 &&
        (Info.f_flag & ST_NOEXEC) != 0)
        throw std::runtime_error("The folder \"" + InstallDir +
                                 "\" is on a file system that does not allow running programs");
}

} // namespace install
