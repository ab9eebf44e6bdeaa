// The install pass read ahead: the copies it will make and their bytes; the free-space check.
#include "installer/passes/read_ahead.h"

#include "installer/copy/folder_search.h"
#include "installer/copy/lz_file.h"
#include "script/install_script.h"
#include "text/path_text.h"

#include <cstdio>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace install {

namespace {

bool IsHiddenName(std::string_view Name) {
    return !Name.empty() && Name.front() == '.';
}

// The commands of the read-ahead: copies are counted, nothing is carried out.
class TCopyCounter final : public TInstallCommands {
public:
    TCopyCounter(const std::string& SourceFolder, TCopyEstimate& Result)
        : SrcDir(SourceFolder), Estimate(Result) {}

    void CopyFiles(const std::string& Pattern, const std::string& Folder) override {
        if (Folder.empty() || Folder == SrcDir)
            return;
        const TSearchPath Search = SplitSearchPath(SrcDir + Pattern);
        const auto Entries = FindEntries(Search.Folder, Search.NamePattern);
        if (!Entries)
            return;
        for (const std::string& Entry : *Entries) {
            if (IsHiddenName(Entry))
                continue;
            const auto Source = LZOpenFile(FileSystemPath(JoinPath(Search.Folder, Entry)));
            if (Source)
                Estimate.Add(Folder, Source->Length());
        }
    }
    void MakeFolder(const std::string&) override {}
    void AddProgramItem(const std::string&) override {}
    void DeleteFile(const std::string&) override {}
    void RunProgram(const std::string&, const std::string&) override {}

private:
    const std::string& SrcDir;
    TCopyEstimate& Estimate;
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

TCopyEstimate EstimateCopies(const std::string& ScriptPath, const TEstimateStart& Start) {
    TCopyEstimate Estimate;
    TLexer Lexer;
    TVarTab VarTab;
    TInstallState State;
    TCopyCounter Counter(Start.SrcDir, Estimate);
    TInstallScript Script(Lexer, VarTab, State, Counter);
    try {
        VarTab.PutVar("srcdir", Start.SrcDir);
        VarTab.PutVar("home", Start.Home);
        Lexer.OpenScript(ScriptPath);
        Script.ReadConfig(ssDefaults);
        State.InstallDir = Start.InstallDir;
        VarTab.PutVar("dstdir", Start.InstallDir);
        VarTab.PutVar("group", Start.Group);
        Script.ReadConfig(ssInstall);
    } catch (const std::exception&) {
        // The install pass meets the same error where it stands; what was counted up to it is the floor.
    }
    return Estimate;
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
