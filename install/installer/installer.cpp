// The installer's work: the start-up and install passes and the commands of the script.
#include "installer/installer.h"

#include "installer/install_folder_lock.h"
#include "installer/lz_file.h"
#include "installer/path_text.h"
#include "script/script_text.h"

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace install {

namespace {

bool EqualsIgnoringCase(std::string_view A, std::string_view B) {
    auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I) {
        if (Lower(A[I]) != Lower(B[I]))
            return false;
    }
    return true;
}

// The copies of one install pass share the expansion library's series; it ends however the pass ends.
class TLzSeries {
public:
    TLzSeries() { LZStart(); }
    ~TLzSeries() { LZDone(); }
    TLzSeries(const TLzSeries&) = delete;
    TLzSeries& operator=(const TLzSeries&) = delete;
};

// A value that would be cut to fit the script's strings names something other than what was chosen.
void RequireFits(std::string_view Value, const char* What) {
    if (Value.size() > MaxStringLength)
        throw std::runtime_error(std::string(What) + " is longer than 255 characters");
}

} // namespace

std::string ProgramFolder() {
    std::vector<char> Buffer(4096);
    const ssize_t Length = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size());
    if (Length <= 0 || static_cast<std::size_t>(Length) >= Buffer.size())
        throw std::runtime_error("Cannot find the installer's own folder");
    std::string Path(Buffer.data(), static_cast<std::size_t>(Length));
    return Path.substr(0, Path.rfind('/') + 1);
}

std::string HomeFolder() {
    std::string Home;
    if (const char* Env = std::getenv("HOME"); Env != nullptr && *Env != '\0')
        Home = Env;
    else if (const passwd* User = ::getpwuid(::getuid()); User != nullptr && User->pw_dir != nullptr)
        Home = User->pw_dir;
    while (!Home.empty() && Home.back() == '/')
        Home.pop_back();
    return Home;
}

TInstaller::TInstaller(progman::TDdeConnector Connector)
    : ProgMan_(std::move(Connector)), Script(Lexer, VarTab, InstallState, *this) {
    ProgMan_.ShowGroup = progman::activateNormalSize;
    // A group or item that cannot be made stops the install, which is then undone.
    ProgMan_.OnGroupError = [](progman::TProgMan& Sender) {
        throw std::runtime_error("Cannot make the menu group \"" + Sender.programGroup + "\"");
    };
    ProgMan_.OnItemError = [](progman::TProgMan& Sender) {
        throw std::runtime_error("Cannot make the menu items of the group \"" + Sender.programGroup + "\"");
    };
}

TInstaller::~TInstaller() = default;

void TInstaller::ReadDefaults(const std::string& SourceFolder) {
    SourceDir = SourceFolder;
    InstallState.IconCount = 0;
    VarTab.PutVar("srcdir", SourceDir);
    VarTab.PutVar("home", HomeFolder());
    Lexer.OpenScript(FileSystemPath(SourceDir + "manifest"));
    Script.ReadConfig(ssDefaults);
    const std::optional<std::string> CleanupValue = Variable("cleanup");
    Cleanup_ = CleanupValue && EqualsIgnoringCase(*CleanupValue, "yes");
}

void TInstaller::Restart() {
    std::vector<std::string> Names;
    for (std::size_t Bucket = 0; Bucket < TVarTab::BucketCount; ++Bucket) {
        for (const VTabEnt* Entry = VarTab.FirstInBucket(Bucket); Entry != nullptr; Entry = Entry->Next.get())
            Names.push_back(Entry->Name);
    }
    for (const std::string& Name : Names)
        VarTab.RemoveVar(Name);
    InstallState = TInstallState{};
    ProgMan_.programItems.clear();
    Started = false;
    ReadDefaults(SourceDir);
}

void TInstaller::RunUninstallSection(const std::string& ScriptFolder, const install::TInstallLog& Log) {
    SourceDir = ScriptFolder;
    VarTab.PutVar("srcdir", SourceDir);
    VarTab.PutVar("home", HomeFolder());
    VarTab.PutVar("dstdir", Log.DstDir);
    VarTab.PutVar("group", Log.Group);
    InstallState.InstallDir = Log.Folder;
    InstallState.MakeIcons = false;
    Lexer.OpenScript(FileSystemPath(SourceDir + "manifest"));
    TLzSeries Series;
    Script.ReadConfig(ssUninstall);
}

std::string TInstaller::UpdateText(const std::string& Folder) const {
    const auto Name = Variable("name");
    const auto Old = install::ReadInstallLog(FileSystemPath(Folder));
    if (!Name || !Old || Old->Product != *Name)
        return {};
    return *Name + " is already installed here; it will be updated";
}

void TInstaller::CheckStop() const {
    if (StopRequested && StopRequested())
        throw install::EInstallStopped();
}

void TInstaller::ReadConfig(TSectionSet Sections) {
    Script.ReadConfig(Sections);
}

std::optional<std::string> TInstaller::Variable(std::string_view Name) const {
    std::string Value;
    if (!VarTab.GetVar(Name, Value))
        return std::nullopt;
    return Value;
}

std::string TInstaller::NameCaption() const {
    return "Installing: " + Variable("name").value_or("(unknown)");
}

void TInstaller::Install(const std::string& Folder, const std::string& Group, bool WantIcons) {
    RequireFits(Folder, "The path to install to");
    RequireFits(Group, "The group name");
    Started = true;
    InstallState.MakeIcons = WantIcons;
    // The folder keeps the case it was given in: names are case-sensitive here.
    InstallState.InstallDir = Folder;
    ChosenGroup = Group;
    ProgMan_.programGroup = ChosenGroup;
    ProgMan_.programItems.clear();
    // A source folder on a drive lends its drive to a destination that names none.
    if (SourceDir.size() > 1 && SourceDir[1] == ':' &&
        !(InstallState.InstallDir.size() > 1 && InstallState.InstallDir[1] == ':'))
        InstallState.InstallDir = CutText(SourceDir.substr(0, 2) + InstallState.InstallDir);
    // The script's statements name the destination through these variables.
    VarTab.PutVar("dstdir", InstallState.InstallDir);
    VarTab.PutVar("group", ChosenGroup);

    // Before anything is written: what the pass will copy, whether it fits, whether this is an update.
    const std::string InstallFolder = FileSystemPath(InstallState.InstallDir);
    const std::string ScriptPath = FileSystemPath(SourceDir + "manifest");
    Estimate =
        install::EstimateCopies(ScriptPath, {SourceDir, HomeFolder(), InstallState.InstallDir, ChosenGroup});
    const std::optional<install::TInstallLog> OldLog = install::ReadInstallLog(InstallFolder);
    const bool WithLog = !InstallFolder.empty() && ::access(ScriptPath.c_str(), R_OK) == 0;
    install::CheckFreeSpace(Estimate, InstallState.InstallDir,
                            WithLog ? install::LogSpaceNeeded(ScriptPath) : 0);
    if (const std::string Notice = UpdateText(InstallState.InstallDir); !Notice.empty() && UpdateNotice)
        UpdateNotice(Notice);
    CheckStop();

    install::TInstallTransaction Work;
    Transaction = &Work;
    struct TDetach {
        install::TInstallTransaction*& Pointer;
        ~TDetach() { Pointer = nullptr; }
    } Detach{Transaction};
    BytesCopied = FileStart = 0;

    MakeFolderPath(InstallState.InstallDir);
    std::optional<install::TFolderLock> Lock;
    if (!InstallFolder.empty()) {
        Lock.emplace(InstallFolder);
        install::RemoveStaleTemporaryFiles(InstallFolder);
        install::RemoveStaleTemporaryFiles(install::LogFolderOf(InstallFolder));
        // Only below the locked folder: elsewhere another install may be writing.
        const std::string Below = InstallFolder.ends_with('/') ? InstallFolder : InstallFolder + "/";
        for (const install::TCopyEstimate::TFolder& Each : Estimate.Folders) {
            const std::string CopyFolder = FileSystemPath(Each.Path);
            if (CopyFolder.starts_with(Below))
                install::RemoveStaleTemporaryFiles(CopyFolder);
        }
    }
    {
        TLzSeries Series;
        Script.ReadConfig(ssInstall);
    }
    CheckStop();
    if (InstallState.MakeIcons && InstallState.IconCount > 0) {
        if (WithLog)
            AddUninstallItem();
        // Launchers name programs that must be in place when the menu is written.
        Work.PutInPlace();
        if (const auto Xdg = progman::TXdgFolders::FromEnvironment())
            Work.WatchMenu(*Xdg);
        ProgMan_.MakeGroup();
        Work.MenuWritten();
    }
    if (WithLog)
        WriteInstallLog(Work, OldLog);
    CheckStop();
    Work.Commit();
}

void TInstaller::MakeFolderPath(const std::string& Path) {
    if (Transaction == nullptr) {
        MakeDirPath(Path);
        return;
    }
    MakeDirPath(Path, [this](const std::string& Each) { Transaction->MakeFolder(FileSystemPath(Each)); });
}

// The group's last item starts the installer kept in the install folder's log folder on that folder.
void TInstaller::AddUninstallItem() {
    const std::string Folder = FileSystemPath(InstallState.InstallDir);
    if (Folder.find_first_of("\",\r\n") != std::string::npos)
        return; // a command line cannot carry this folder
    const std::string Program = install::LogFolderOf(Folder) + "/install";
    const std::string Name = "Uninstall " + Variable("name").value_or("the program");
    if (Program.size() + Folder.size() + Name.size() + 20 > MaxStringLength)
        return;
    ProgMan_.programItems.push_back("\"" + Program + "\" --uninstall \"" + Folder + "\"," + Name);
}

void TInstaller::WriteInstallLog(install::TInstallTransaction& Work,
                                 const std::optional<install::TInstallLog>& Old) {
    const std::string Folder = FileSystemPath(InstallState.InstallDir);
    const std::string LogFolder = install::LogFolderOf(Folder);
    Work.MakeFolder(LogFolder);
    ExpandCopy(LogFolder + "/install", "/proc/self/exe", {}, &Work);
    ExpandCopy(LogFolder + "/manifest", FileSystemPath(SourceDir + "manifest"), {}, &Work);
    install::TInstallLog Log;
    Log.Product = Variable("name").value_or("");
    Log.Time = install::LogTimeNow();
    Log.Folder = Folder;
    Log.DstDir = InstallState.InstallDir;
    Log.Group = ChosenGroup;
    const auto InLogFolder = [&](const std::string& Path) {
        return Path == LogFolder || Path.starts_with(LogFolder + "/");
    };
    for (const std::string& Made : Work.FoldersMade()) {
        if (!InLogFolder(Made))
            Log.FoldersMade.push_back(Made);
    }
    for (const install::TWrittenFile& File : Work.WrittenFiles()) {
        if (!InLogFolder(File.Path))
            Log.Files.push_back(File);
    }
    Log.MenuFiles = Work.MenuFiles();
    if (Old)
        Log = install::MergeInstallLogs(*Old, std::move(Log));
    Work.StageText(install::LogPathOf(Folder), install::InstallLogText(Log), 0644);
}

void TInstaller::CopyFiles(const std::string& Pattern, const std::string& Folder) {
    // An empty folder is no destination. A copy carried out before a folder was chosen (one inside defaults)
    // would otherwise write its files into the root folder, "/" followed by their names: it copies nothing.
    if (Folder.empty())
        return;
    CheckStop();
    TCopyOptions Options{Cleanup_, [this](const TCopyProgress& Step) { CopyProgress(Step); }, Transaction};
    install::CopyFiles(SourceDir, Pattern, Folder, Options);
}

// One bar over the whole install: the bytes of the files copied so far and of the current one, against the
// estimate (or what was written, where the estimate fell short).
void TInstaller::CopyProgress(const TCopyProgress& Step) {
    CheckStop();
    if (Step.BytesDone == 0)
        FileStart = BytesCopied;
    BytesCopied = FileStart + Step.BytesDone;
    if (Progress)
        Progress(
            TCopyProgress{Step.SrcPath, Step.DstPath, BytesCopied, std::max(Estimate.Bytes, BytesCopied)});
}

void TInstaller::MakeFolder(const std::string& Path) {
    CheckStop();
    MakeFolderPath(Path);
}

void TInstaller::AddProgramItem(const std::string& Item) {
    ProgMan_.programItems.push_back(Item);
}

void TInstaller::DeleteFile(const std::string& Path) {
    CheckStop();
    if (Transaction != nullptr)
        Transaction->DeleteFile(FileSystemPath(Path)); // kept aside until the install has succeeded
    else
        ::unlink(FileSystemPath(Path).c_str()); // a failed delete is not reported
}

void TInstaller::RunProgram(const std::string& Folder, const std::string& CommandLine) {
    CheckStop();
    // The program may use what the script copied so far: it is put in place first.
    if (Transaction != nullptr)
        Transaction->PutInPlace();
    // Neither a folder that cannot be entered nor a program that cannot be started is reported.
    [[maybe_unused]] const int Entered = ::chdir(FileSystemPath(Folder).c_str());
    if (AwaitingProgram)
        AwaitingProgram(true);
    RunAndWait(CommandLine, ShowNormal, Events);
    if (AwaitingProgram)
        AwaitingProgram(false);
    CheckStop();
}

} // namespace install
