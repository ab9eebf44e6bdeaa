// The install pass read ahead: its checks, the copies it will make and their bytes; the free-space check.
#include "installer/passes/read_ahead.h"

#include "files/file_status.h"
#include "installer/copy/copy.h"
#include "installer/copy/lz_file.h"
#include "installer/passes/menu_items.h"
#include "script/install_script.h"
#include "text/path_text.h"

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
        : SrcDir(Start.SrcDir), Found(Result), Current(WholePath("")) {}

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
            if (const auto Source = LZOpenFile(FileSystemPath(Entry.SrcPath)))
                Found.Copies.Add(WholeScriptPath(Folder, Current), Source->Length());
            else if (!AfterRun)
                throw ECopyError("Error opening source file \"" + Entry.SrcPath +
                                 "\": " + std::strerror(errno));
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
        Current = WholeScriptPath(FileSystemPath(Folder), Current);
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

} // namespace install
