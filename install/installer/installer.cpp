// The installer's work: the start-up and install passes and the commands of the script.
#include "installer/installer.h"

#include "dist/distribution_check.h"
#include "installer/folder_lock.h"
#include "installer/lz_file.h"
#include "installer/path_text.h"
#include "progman/desktop_menu.h"
#include "progman/group_manager.h"
#include "script/script_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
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
    if (TextLength(Value) > MaxStringLength)
        throw std::runtime_error(std::string(What) + " is longer than 255 characters");
}

bool IsAbsoluteFolder(std::string_view Folder) {
    const bool Drive = Folder.size() > 2 && Folder[1] == ':' && IsPathSeparator(Folder[2]);
    return (!Folder.empty() && IsPathSeparator(Folder.front())) || Drive;
}

// "~" and "~/..." name the home folder; a relative folder is made absolute against the current folder now,
// before a run statement changes the current folder under the copies.
std::string InstallFolderPath(const std::string& Folder) {
    if (Folder == "~" || Folder.starts_with("~/")) {
        const std::string Home = HomeFolder();
        return Folder == "~" ? (Home.empty() ? "/" : Home) : Home + Folder.substr(1);
    }
    if (Folder.empty() || IsAbsoluteFolder(Folder))
        return Folder;
    std::error_code Error;
    const std::filesystem::path Current = std::filesystem::current_path(Error);
    return Error ? Folder : JoinPath(Current.string(), Folder);
}

// Makes the install folder with its parents, each one made recorded by Work. A folder that is not there
// afterwards is the install's error, with the first reason the system gave.
void MakeInstallFolder(const std::string& Folder, TInstallTransaction& Work) {
    int Reason = 0;
    MakeDirPath(Folder, [&](const std::string& Path) {
        if (!Path.empty() && !Work.MakeFolder(FileSystemPath(Path)) && errno != EEXIST && Reason == 0)
            Reason = errno;
    });
    struct stat Info {};
    const bool Made = ::stat(FileSystemPath(Folder).c_str(), &Info) == 0;
    if (Made && S_ISDIR(Info.st_mode))
        return;
    if (Reason == 0)
        Reason = Made ? ENOTDIR : errno;
    throw std::runtime_error("Error creating folder \"" + Folder + "\": " + std::strerror(Reason));
}

bool HoldsControlCharacter(std::string_view Text, bool TabAllowed) {
    for (const char C : Text) {
        const auto U = static_cast<unsigned char>(C);
        if ((U < 0x20 && !(TabAllowed && C == '\t')) || U == 0x7F)
            return true;
    }
    return false;
}

// Why a part of a program-group command cannot be carried unambiguously, or nothing when it can. Commas
// matter only where the item line is split at them.
std::optional<std::string> UnusablePart(std::string_view Part, bool IsName) {
    if (!IsUtf8Text(Part))
        return "it is not UTF-8 text";
    if (HoldsControlCharacter(Part, !IsName))
        return "it holds a control character";
    if (Part.find(")]") != std::string_view::npos)
        return "it holds \")]\"";
    if (IsName && Part.find('[') != std::string_view::npos)
        return "it holds \"[\"";
    return std::nullopt;
}

void RequireUsable(std::string_view Part, bool IsName, std::string_view What) {
    if (const auto Why = UnusablePart(Part, IsName))
        throw std::runtime_error(std::string(What) + " \"" + std::string(Part) +
                                 "\" cannot be used: " + *Why);
}

// A command text that would be cut when it is sent.
void RequireWhole(const std::string& CommandText) {
    if (TextLength(CommandText) > MaxStringLength)
        throw ETextTooLong(CommandText.substr(0, CommandText.size() - 2)); // without its CR LF
}

// The group name as the program group needs it: one that the group command can carry, whole.
void CheckGroupName(const std::string& Group) {
    RequireUsable(Group, true, "The group name");
    RequireWhole(progman::TProgMan::CreateGroupText(Group));
    RequireWhole(progman::TProgMan::ShowGroupText(Group, progman::activateNormalSize));
}

// The folder whose lock guards the user's menu, made when it is missing; nothing without a home folder.
std::optional<std::string> MenuFolder() {
    const auto Folders = progman::TXdgFolders::FromEnvironment();
    if (!Folders)
        return std::nullopt;
    const std::filesystem::path Folder = Folders->ConfigHome / "menus" / "applications-merged";
    std::error_code Error;
    std::filesystem::create_directories(Folder, Error);
    return Folder.string();
}

// The conversation the installer's program-group link holds: the service's own, which counts the items sent
// (so that an item's error can name it) and gives every launcher the script's category and comment.
class TInstallerConversation final : public progman::TDdeServerConv {
public:
    TInstallerConversation(std::unique_ptr<progman::TDdeServerConv> Service, std::size_t& ItemsSent)
        : Inner(std::move(Service)), Sent(ItemsSent) {}
    bool Execute(std::string_view Command) override {
        if (Command.starts_with("[AddItem("))
            ++Sent;
        return Inner->Execute(Command);
    }
    std::optional<std::string> Request(std::string_view Item) override { return Inner->Request(Item); }

private:
    std::unique_ptr<progman::TDdeServerConv> Inner;
    std::size_t& Sent;
};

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
    : ProgMan_([this, Connector = std::move(Connector)](std::string_view Service, std::string_view Topic)
                   -> std::unique_ptr<progman::TDdeServerConv> {
          auto Conversation = Connector ? Connector(Service, Topic) : nullptr;
          if (!Conversation)
              return nullptr;
          if (auto* Manager = dynamic_cast<progman::TProgramGroupManager*>(Conversation.get()))
              Manager->SetLauncherDetails(
                  {Variable("category").value_or(""), Variable("comment").value_or("")});
          return std::make_unique<TInstallerConversation>(std::move(Conversation), ItemsSent);
      }),
      Script(Lexer, VarTab, InstallState, *this) {
    ProgMan_.ShowGroup = progman::activateNormalSize;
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
    if (Folder.empty())
        throw std::runtime_error("The path to install to is empty");
    const std::string Target = InstallFolderPath(Folder);
    RequireFits(Target, "The path to install to");
    RequireFits(Group, "The group name");
    if (WantIcons)
        CheckGroupName(Group);
    CheckDistribution(SourceDir); // a copy or download that lost or changed a file installs nothing
    Started = true;
    InstallState.MakeIcons = WantIcons;
    // The folder keeps the case it was given in: names are case-sensitive here.
    InstallState.InstallDir = Target;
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
    // The log keeps a copy of the script, which needs a script that is a file.
    struct stat ScriptInfo {};
    const bool WithLog = ::stat(ScriptPath.c_str(), &ScriptInfo) == 0 && S_ISREG(ScriptInfo.st_mode) &&
                         ::access(ScriptPath.c_str(), R_OK) == 0;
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

    MakeInstallFolder(InstallState.InstallDir, Work);
    // One install at a time writes here; what a killed one left behind goes, also in the log folder and in
    // the folders below that the copies go to (elsewhere another install may be writing).
    const install::TFolderLock Lock(InstallFolder);
    install::RemoveStaleCopies(Lock.Folder());
    install::RemoveStaleCopies(install::LogFolderOf(InstallFolder));
    const std::string Below = InstallFolder.ends_with('/') ? InstallFolder : InstallFolder + "/";
    for (const install::TCopyEstimate::TFolder& Each : Estimate.Folders) {
        const std::string CopyFolder = FileSystemPath(Each.Path);
        if (CopyFolder.starts_with(Below))
            install::RemoveStaleCopies(CopyFolder);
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
        MakeMenu();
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
    const std::string Command = "\"" + Program + "\" --uninstall \"" + Folder + "\"";
    // An item the group command cannot carry whole is left out rather than failing the install.
    if (UnusablePart(Command, false) || UnusablePart(Name, true) ||
        TextLength(progman::TProgMan::AddItemText(Command, Name, "")) > MaxStringLength)
        return;
    ProgMan_.programItems.push_back(Command + "," + Name);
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

void TInstaller::CheckMenuItems() const {
    for (const std::string& Line : ProgMan_.programItems) {
        std::string Command, Name, Icon;
        progman::TProgMan::SplitItem(Line, Command, Name, Icon);
        if (!Icon.empty())
            throw std::runtime_error("The menu item \"" + Line +
                                     "\" cannot be used: it holds more than one comma");
        RequireUsable(Command, false, "The menu command");
        RequireUsable(Name, true, "The menu item name");
        RequireWhole(progman::TProgMan::AddItemText(Command, Name, Icon));
    }
}

// The group and its items, or the error of the first that cannot be made. Everything is checked before the
// first command is sent, and the menu folder is locked while the commands run.
void TInstaller::MakeMenu() {
    CheckGroupName(ChosenGroup);
    CheckMenuItems();
    std::optional<install::TFolderLock> MenuLock;
    if (const auto Folder = MenuFolder())
        MenuLock.emplace(*Folder);
    std::string Failure;
    ItemsSent = 0;
    ProgMan_.OnGroupError = [&](progman::TProgMan&) {
        if (Failure.empty())
            Failure = "Error creating group \"" + ChosenGroup + "\"";
    };
    ProgMan_.OnItemError = [&](progman::TProgMan& Sender) {
        if (!Failure.empty() || ItemsSent == 0 || ItemsSent > Sender.programItems.size())
            return;
        std::string Command, Name, Icon;
        progman::TProgMan::SplitItem(Sender.programItems[ItemsSent - 1], Command, Name, Icon);
        Failure = "Error creating menu item \"" + (Name.empty() ? Command : Name) + "\"";
    };
    ProgMan_.MakeGroup();
    ProgMan_.OnGroupError = nullptr;
    ProgMan_.OnItemError = nullptr;
    if (!Failure.empty())
        throw std::runtime_error(Failure);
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
