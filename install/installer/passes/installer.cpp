// The installer's work: the start-up and install passes and the commands of the script.
#include "installer/passes/installer.h"

#include "dist/distribution_check.h"
#include "files/descriptor.h"
#include "files/digest.h"
#include "files/file_status.h"
#include "files/folder_lock.h"
#include "files/ownership.h"
#include "files/whole_file.h"
#include "installer/copy/lz_file.h"
#include "installer/journal/journal.h"
#include "installer/passes/form_library.h"
#include "installer/passes/menu_items.h"
#include "progman/desktop_menu.h"
#include "progman/group_manager.h"
#include "script/script_text.h"
#include "text/decoding.h"
#include "text/home_folder.h"
#include "text/letter_case.h"
#include "text/path_text.h"
#include "text/text_limit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace install {

namespace {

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
        const std::string Home = TypedPathText(HomeFolder().value_or(""));
        return Folder == "~" ? (Home.empty() ? "/" : Home) : Home + Folder.substr(1);
    }
    if (Folder.empty() || IsAbsoluteFolder(Folder))
        return Folder;
    return JoinPath(CurrentFolderText(), Folder);
}

// Makes the install folder with its parents; the folders made are added to Made, parents first. A folder
// that is not there afterwards is the install's error, with the first reason the system gave.
void MakeInstallFolder(const std::string& Folder, std::vector<std::string>& Made) {
    int Reason = 0;
    MakeDirPath(Folder, [&](const std::string& Path) {
        const std::string Each = FileSystemPath(Path);
        if (Each.empty())
            return;
        if (::mkdir(Each.c_str(), 0755) == 0) // the user's alone: never writable by group or others
            Made.push_back(Each);
        else if (errno != EEXIST && Reason == 0)
            Reason = errno;
    });
    struct stat Info {};
    const bool There = ::stat(FileSystemPath(Folder).c_str(), &Info) == 0;
    if (There && S_ISDIR(Info.st_mode))
        return;
    if (Reason == 0)
        Reason = There ? ENOTDIR : errno;
    throw std::runtime_error("Error creating folder \"" + Folder + "\": " + std::strerror(Reason));
}

// The script as read: a regular file, read whole. Decision 22's message when it cannot be opened.
std::string ReadScript(const std::string& Shown) {
    const auto Refused = [&](int Reason) {
        std::string Message = "Cannot open the install script \"" + Shown + "\"";
        if (Reason != 0)
            Message += std::string(": ") + std::strerror(Reason);
        return EScriptUnusable(Message);
    };
    const TFd File(::open(FileSystemPath(Shown).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!File)
        throw Refused(errno);
    struct stat Info {};
    if (::fstat(File.Get(), &Info) != 0)
        throw Refused(errno);
    if (!S_ISREG(Info.st_mode))
        throw Refused(S_ISDIR(Info.st_mode) ? EISDIR : 0); // a FIFO or device: no reason to give
    std::optional<std::string> Bytes = ReadWholeFd(File.Get());
    if (!Bytes)
        throw EScriptReadError(Shown);
    return std::move(*Bytes);
}

// True when Folder holds entries.
bool HoldsEntries(const std::string& Folder) {
    DIR* Dir = ::opendir(Folder.c_str());
    if (Dir == nullptr)
        return false;
    bool Found = false;
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string_view Name = Entry->d_name;
        if (Name != "." && Name != "..") {
            Found = true;
            break;
        }
    }
    ::closedir(Dir);
    return Found;
}

// The conversation the installer's program-group link holds: the service's own, which gives every launcher
// the details the installer set, has the menu's changes told to the install's journal first, and reports to
// the installer.
class TInstallerConversation final : public progman::TDdeServerConv {
public:
    TInstallerConversation(std::unique_ptr<progman::TDdeServerConv> Service, TMenuReport& Report)
        : Inner(std::move(Service)), Reported(Report),
          Manager(dynamic_cast<progman::TProgramGroupManager*>(Inner.get())) {}
    ~TInstallerConversation() override {
        if (Manager == nullptr)
            return;
        for (const std::filesystem::path& Path : Manager->Menu().FilesUsed()) {
            std::vector<std::filesystem::path>& Used = Reported.FilesUsed;
            if (std::find(Used.begin(), Used.end(), Path) == Used.end())
                Used.push_back(Path);
        }
        const auto& Added = Manager->ProgramsAdded();
        Reported.Programs.insert(Reported.Programs.end(), Added.begin(), Added.end());
    }
    TInstallerConversation(const TInstallerConversation&) = delete;
    TInstallerConversation& operator=(const TInstallerConversation&) = delete;

    bool Execute(std::string_view Command) override {
        if (Command.starts_with("[AddItem("))
            ++Reported.ItemsSent;
        const bool Done = Inner->Execute(Command);
        if (!Done)
            Reported.FailureReason = Manager != nullptr ? Manager->Menu().FailureReason() : 0;
        return Done;
    }
    std::optional<std::string> Request(std::string_view Item) override { return Inner->Request(Item); }
    progman::TProgramGroupManager* GroupManager() const { return Manager; }

private:
    std::unique_ptr<progman::TDdeServerConv> Inner;
    TMenuReport& Reported;
    progman::TProgramGroupManager* Manager;
};

// The lock of the user's menu, its folder made when it is missing (each folder made told to Watcher first);
// none without a home folder.
std::optional<TFolderLock> LockMenuFolder(progman::TMenuWatcher& Watcher) {
    if (const auto Xdg = progman::TXdgFolders::FromEnvironment())
        return progman::LockMenuFolder(progman::TMenuFolders(*Xdg), &Watcher);
    return std::nullopt;
}

// The folder Path resolved as far as it exists (a link the user typed is fine): the resolved path of its
// nearest folder that exists, followed by the parts that do not exist yet.
std::string ResolvedFolder(const std::string& Path) {
    const std::filesystem::path Whole = std::filesystem::path(Path).lexically_normal();
    std::filesystem::path Existing = Whole;
    while (Existing.has_relative_path() && !PathExists(Existing.string()))
        Existing = Existing.parent_path();
    const std::optional<std::string> Resolved = ResolvedPath(Existing.string());
    if (!Resolved)
        return Path;
    std::string Folder =
        (std::filesystem::path(*Resolved) / Whole.lexically_relative(Existing)).lexically_normal();
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    return Folder;
}

// Raises "The folder "%s" can be changed by other users; choose a folder of your own" when Folder (resolved),
// or the nearest folder of it that exists, lies in a folder that another user can change: they could rename
// or swap what the install makes.
void RequireFolderOfUser(const std::string& Folder) {
    std::filesystem::path Existing(Folder);
    while (Existing.has_relative_path() && !PathExists(Existing.string()))
        Existing = Existing.parent_path();
    const TOpenedFolder Opened = OpenFolderOfUser(Existing.string());
    if (!Opened.Unsafe.empty())
        throw std::runtime_error("The folder \"" + Opened.Unsafe + "\" " + ChangeableByOthers +
                                 "; choose a folder of your own");
}

// The install folder Folder (resolved) opened from the root without following a link, once it is made.
TFolder OpenInstallFolder(const std::string& Folder) {
    TOpenedFolder Opened = OpenFolderOfUser(Folder);
    if (!Opened.Unsafe.empty())
        throw std::runtime_error("The folder \"" + Opened.Unsafe + "\" " + ChangeableByOthers +
                                 "; choose a folder of your own");
    if (!Opened.Folder.IsOpen())
        throw std::runtime_error("Error creating folder \"" + Folder + "\": " + std::strerror(errno));
    return std::move(Opened.Folder);
}

// The log of the install in the folder Folder (resolved), when there is one that can be read; a log folder or
// log that other users can change is refused.
std::optional<TInstallLog> FoundLog(const std::string& Folder) {
    const TFolder Install = OpenFolderOfUser(Folder).Folder;
    if (!Install.IsOpen())
        return std::nullopt;
    const TFolder LogFolder = OpenLogFolder(Install, NothingInstalled);
    if (!LogFolder.IsOpen())
        return std::nullopt;
    try {
        return ReadInstallLog(LogFolder, NothingInstalled);
    } catch (const ELogUnreadable&) {
        return std::nullopt; // replaced by the log of this install
    }
}

// The parts of a list value written "a;b;c": blanks around each part and empty parts dropped.
std::vector<std::string> ListValue(std::string_view Text) {
    std::vector<std::string> Parts;
    while (!Text.empty()) {
        const std::size_t End = std::min(Text.find(';'), Text.size());
        std::string_view Part = Text.substr(0, End);
        while (!Part.empty() && (Part.front() == ' ' || Part.front() == '\t'))
            Part.remove_prefix(1);
        while (!Part.empty() && (Part.back() == ' ' || Part.back() == '\t'))
            Part.remove_suffix(1);
        if (!Part.empty())
            Parts.emplace_back(Part);
        Text.remove_prefix(std::min(End + 1, Text.size()));
    }
    return Parts;
}

// "The folder "%s" holds another product, "%s"; choose another folder" when the log in Folder is of another
// product than Product.
void RequireSameProduct(const std::optional<TInstallLog>& Log, const std::string& Product,
                        const std::string& Shown) {
    if (Log && Utf8FromLegacyText(Log->Product) != Product)
        throw std::runtime_error("The folder \"" + Shown + "\" holds another product, \"" +
                                 Utf8FromLegacyText(Log->Product) + "\"; choose another folder");
}

// The size of the file at Path; 0 when it cannot be found.
std::uint64_t FileSize(const std::string& Path) {
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 ? static_cast<std::uint64_t>(Info.st_size) : 0;
}

// The log of the install in the open log folder, once the run an interrupted install left there is finished.
std::optional<TInstallLog> LogOfFolder(const TFolder& LogFolder) {
    try {
        return ReadInstallLog(LogFolder, NothingInstalled);
    } catch (const ELogUnreadable&) {
        return std::nullopt;
    }
}

// The log folder of the open install folder, made when it is missing (Made tells whether it was).
TFolder LogFolderOfPass(const TFolder& Install, bool& Made) {
    TFolder Folder = MakeLogFolder(Install, NothingInstalled, Made);
    if (!Folder.IsOpen())
        throw std::runtime_error("Error creating folder \"" + Folder.Path() + "\": " + std::strerror(errno));
    return Folder;
}

// The folders the pass takes back when it fails: those made before it, the log folder when the pass made it,
// and those an interrupted run made and left to it; parents first, each once.
std::vector<std::string> FoldersOfPass(std::vector<std::string> Made, const TFolder& LogFolder, bool LogMade,
                                       const std::vector<std::string>& Adopted) {
    if (LogMade)
        Made.push_back(LogFolder.Path());
    for (const std::string& Folder : Adopted) {
        if (std::find(Made.begin(), Made.end(), Folder) == Made.end())
            Made.push_back(Folder);
    }
    std::stable_sort(Made.begin(), Made.end(),
                     [](const std::string& A, const std::string& B) { return A.size() < B.size(); });
    return Made;
}

} // namespace

// One install pass in the file system: the install folder, opened once, its log folder and the lock in it,
// taken before the run an interrupted install left there is finished, the log found then, the journal the
// pass's changes go through, the rule that keeps the user's files, the installer's own program and form
// library opened as the pass starts, and the menu's lock once the menu is changed. While it lives the
// installer's commands act through it.
class TInstaller::TPass {
public:
    TPass(TInstaller& Owner, TFolder Folder, std::vector<std::string> Made, const std::string& Shown)
        : Installer(Owner), Install(std::move(Folder)), LogFolder(LogFolderOfPass(Install, LogMade)),
          Lock(LogFolder, Install.Path()), Adopted(RecoverInterruptedRun(Install, LogFolder)),
          OldLog(LogOfFolder(LogFolder)),
          Journal(Install, LogFolder, FoldersOfPass(std::move(Made), LogFolder, LogMade, Adopted)),
          Rule(Install.Path(), OldLog, Journal), Program(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC)),
          FormLibrary(::open(FormLibraryPath().c_str(), O_RDONLY | O_CLOEXEC)) {
        RequireSameProduct(OldLog, Installer.Variable("name").value_or(""), Shown);
        Installer.Changes = &Journal;
        Installer.Copies = &Rule;
        Installer.MenuWatcher = &Journal;
    }
    ~TPass() {
        Installer.Changes = &Installer.Direct;
        Installer.Copies = &Installer.Direct.Copies();
        Installer.MenuWatcher = nullptr;
    }
    TPass(const TPass&) = delete;
    TPass& operator=(const TPass&) = delete;

    TInstaller& Installer;
    TFolder Install;
    bool LogMade = false;
    TFolder LogFolder;
    TFolderLock Lock;
    std::vector<std::string> Adopted; // folders an interrupted run made and left to this pass
    std::optional<TInstallLog> OldLog;
    TInstallJournal Journal;
    TUpdateRule Rule;
    TFd Program;     // the running installer, copied into the log folder as it was when the pass began
    TFd FormLibrary; // the same of its form library, when there is one beside it
    std::optional<TFolderLock> MenuLock;
};

std::string ProgramFolder() {
    std::vector<char> Buffer(4096);
    const ssize_t Length = ::readlink("/proc/self/exe", Buffer.data(), Buffer.size());
    if (Length <= 0 || static_cast<std::size_t>(Length) >= Buffer.size())
        throw std::runtime_error("Cannot find the installer's own folder");
    std::string Path(Buffer.data(), static_cast<std::size_t>(Length));
    return Path.substr(0, Path.rfind('/') + 1);
}

TUninstallResult Uninstall(const std::string& Folder) {
    return CarryOutUninstall(Folder, [](const std::string& ScriptFolder,
                                        const std::optional<std::string>& Script, const TInstallLog& Log) {
        TInstaller Installer;
        Installer.RunUninstallSection(ScriptFolder, Script, Log);
    });
}

TInstaller::TInstaller(progman::TDdeConnector Connector)
    : ProgMan_([this, Connector = std::move(Connector)](std::string_view Service, std::string_view Topic)
                   -> std::unique_ptr<progman::TDdeServerConv> {
          auto Conversation = Connector ? Connector(Service, Topic) : nullptr;
          if (!Conversation)
              return nullptr;
          auto Ours = std::make_unique<TInstallerConversation>(std::move(Conversation), MenuReport);
          if (progman::TProgramGroupManager* Manager = Ours->GroupManager()) {
              Manager->SetLauncherDetails(LauncherDetails);
              Manager->Menu().SetWatcher(MenuWatcher);
          }
          return Ours;
      }),
      Script(Lexer, VarTab, InstallState, *this) {
    ProgMan_.ShowGroup = progman::activateNormalSize;
}

TInstaller::~TInstaller() = default;

void TInstaller::ReadDefaults(const std::string& SourceFolder) {
    SourceDir = SourceFolder;
    InstallState.IconCount = 0;
    VarTab.PutVar("srcdir", SourceDir);
    VarTab.PutVar("home", TypedPathText(HomeFolder().value_or("")));
    ScriptBytes = ReadScript(SourceDir + "manifest");
    ScriptText = Utf8FromLegacyText(ScriptBytes);
    Lexer.OpenSource(std::make_unique<TStringLineSource>(ScriptText));
    try {
        Script.ReadConfig(ssDefaults);
    } catch (const EInstallSectionSkipped& Skipped) {
        throw EScriptUnusable("The install script \"" + SourceDir +
                              "manifest\" cannot be carried out: " + Skipped.what());
    }
    DefaultsEnd = Lexer.Mark();
    DefaultsVariables.AssignFrom(VarTab);
    const std::optional<std::string> CleanupValue = Variable("cleanup");
    Cleanup_ = CleanupValue && SameLetters(*CleanupValue, "yes");
}

void TInstaller::Restart() {
    Lexer.OpenSourceAt(std::make_unique<TStringLineSource>(ScriptText, DefaultsEnd.SourcePosition),
                       DefaultsEnd);
    VarTab.AssignFrom(DefaultsVariables);
    InstallState = TInstallState{};
    ProgMan_.programItems.clear();
}

void TInstaller::RunUninstallSection(const std::string& ScriptFolder, const std::optional<std::string>& Bytes,
                                     const install::TInstallLog& Log) {
    SourceDir = ScriptFolder;
    VarTab.PutVar("srcdir", SourceDir);
    VarTab.PutVar("home", TypedPathText(HomeFolder().value_or("")));
    VarTab.PutVar("dstdir", Log.DstDir);
    VarTab.PutVar("group", Log.Group);
    InstallState.InstallDir = Log.Folder;
    InstallState.MakeIcons = false;
    // Without its script the install has no uninstall section to carry out.
    if (Bytes)
        Lexer.OpenSource(std::make_unique<TStringLineSource>(Utf8FromLegacyText(*Bytes)));
    TLzSeries Series;
    Script.ReadConfig(ssUninstall);
}

std::string TInstaller::TargetFolder(const std::string& Folder) const {
    std::string Target = InstallFolderPath(Folder);
    // A source folder on a drive lends its drive to a destination that names none.
    if (SourceDir.size() > 1 && SourceDir[1] == ':' && !(Target.size() > 1 && Target[1] == ':'))
        Target = CutText(SourceDir.substr(0, 2) + Target);
    // Resolved once, as far as it exists, so that every path of the install names the folder it will use; a
    // folder that resolves to itself keeps the spelling it was given.
    if (Target.empty() || !IsPathSeparator(Target.front()))
        return Target;
    std::string Spelt = FileSystemPath(Target);
    while (Spelt.size() > 1 && Spelt.back() == '/')
        Spelt.pop_back();
    const std::string Resolved = ResolvedFolder(Spelt);
    return Resolved == Spelt ? Target : Resolved;
}

std::optional<TInstallLog> TInstaller::LogOfThisProduct(const std::string& Folder) const {
    std::optional<TInstallLog> Old;
    try {
        Old = FoundLog(FileSystemPath(Folder));
    } catch (const std::runtime_error&) {
        return std::nullopt; // refused: the install itself says why
    }
    if (!Old || Utf8FromLegacyText(Old->Product) != Variable("name").value_or(""))
        return std::nullopt;
    return Old;
}

std::string TInstaller::UpdateText(const std::string& Folder) const {
    const auto Name = Variable("name");
    if (!Name || Folder.empty() || !LogOfThisProduct(TargetFolder(Folder)))
        return {};
    return *Name + " is already installed here; it will be updated";
}

std::string TInstaller::NotEmptyQuestion(const std::string& Folder) const {
    if (Folder.empty())
        return {};
    const std::string Target = TargetFolder(Folder);
    if (!HoldsEntries(FileSystemPath(Target)) || LogOfThisProduct(Target))
        return {};
    return "The folder \"" + Target + "\" is not empty. Install into it anyway?";
}

void TInstaller::CheckStop() const {
    if (StopRequested && StopRequested())
        throw install::EInstallStopped(ProgramsRan);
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
    const std::string Target = TargetFolder(Folder);
    RequireFits(Target, "The path to install to");
    RequireFits(Group, "The group name");
    KeptText_.clear();
    InstallState.MakeIcons = WantIcons;
    // The folder keeps the case it was given in: names are case-sensitive here.
    InstallState.InstallDir = Target;
    ChosenGroup = Group;
    ProgMan_.programGroup = ChosenGroup;
    ProgMan_.programItems.clear();
    // The script's statements name the destination through these variables.
    VarTab.PutVar("dstdir", InstallState.InstallDir);
    VarTab.PutVar("group", ChosenGroup);

    // A copy or download of the distribution that lost or changed a file installs nothing.
    CheckDistribution(FileSystemPath(SourceDir));
    // Before anything is written: what the pass will do and copy, whether it fits, whose folder this is.
    const TReadAhead Ahead = ReadAhead({ScriptText, DefaultsEnd, VarTab, InstallState, SourceDir});
    if (WantIcons && Ahead.Items > 0)
        CheckGroupName(ChosenGroup);
    Estimate = Ahead.Copies;
    const std::string InstallFolder = FileSystemPath(InstallState.InstallDir);
    RequireFolderOfUser(InstallFolder);
    const std::optional<TInstallLog> Found = FoundLog(InstallFolder);
    RequireSameProduct(Found, Variable("name").value_or(""), InstallState.InstallDir);
    // Programs it runs, and those its menu items start, would not run from there.
    if (Ahead.Runs > 0 || (WantIcons && Ahead.Items > 0))
        CheckProgramsCanRun(InstallState.InstallDir);
    const std::uint64_t OwnCopies =
        ScriptBytes.size() + FileSize("/proc/self/exe") + FileSize(FormLibraryPath());
    CheckFreeSpace(Estimate, InstallState.InstallDir, LogSpaceNeeded(OwnCopies));
    if (Found && UpdateNotice)
        UpdateNotice(UpdateText(InstallState.InstallDir));
    CheckStop();

    BytesCopied = FileStart = 0;
    FilesStarted = 0;
    ProgramsRan = false;
    std::vector<std::string> Made;
    MakeInstallFolder(InstallState.InstallDir, Made);
    TPass Pass(*this, OpenInstallFolder(InstallFolder), std::move(Made), InstallState.InstallDir);
    {
        TLzSeries Series;
        Script.ReadConfig(ssInstall);
    }
    CheckStop();
    MenuReport.FilesUsed.clear();
    MenuReport.Programs.clear();
    if (InstallState.MakeIcons && InstallState.IconCount > 0) {
        // Launchers name programs that must be in place when the menu is written.
        Pass.Journal.PutInPlace();
        MakeMenu(Pass);
    }
    WriteInstallLog(Pass);
    CheckStop();
    Pass.Journal.Commit();
    KeptText_ = KeptSummary(InstallFolder, Pass.Rule.Kept());
}

std::optional<TProgramToStart> TInstaller::ProgramToStart() const {
    if (MenuReport.Programs.empty())
        return std::nullopt;
    const std::vector<std::string>& Args = MenuReport.Programs.front();
    return TProgramToStart{Variable("name").value_or(std::filesystem::path(Args.front()).filename().string()),
                           Args};
}

// The group's last item starts the installer kept in the install folder's log folder on that folder.
std::optional<progman::TProgramItem> TInstaller::UninstallItem() const {
    const std::string Folder = FileSystemPath(InstallState.InstallDir);
    if (Folder.find_first_of("\"\r\n") != std::string::npos)
        return std::nullopt; // a command line cannot carry this folder
    // The command text keeps a '\' of the folder's names as one, not as a separator.
    const std::string Program = TypedPathText(LogFolderOf(Folder) + "/install");
    const std::string Name = "Uninstall " + Variable("name").value_or("the program");
    const std::string Command = "\"" + Program + "\" --uninstall \"" + TypedPathText(Folder) + "\"";
    // An item the group command cannot carry whole is left out rather than failing the install; where only
    // its icon does not fit, it goes without.
    for (const char* Icon : {UninstallIcon, ""}) {
        if (IsUsableItem(Command, Name, Icon))
            return progman::TProgramItem{Command, Name, Icon};
    }
    return std::nullopt;
}

void TInstaller::WriteInstallLog(TPass& Pass) {
    const std::string Folder = FileSystemPath(InstallState.InstallDir);
    const std::string LogFolder = LogFolderOf(Folder);
    // The installer, its form library and the script as they were when the pass began: a script may delete
    // or replace its own. The copy of the installer there shows its uninstall form through the library
    // beside it; without one (a silent install does without), an older library there would not fit.
    // The copies take path text, in which a '\\' of the folder is a typed one.
    CopyOpenFile(Pass.Program.Release(), "/proc/self/exe", TypedPathText(LogFolder + "/install"),
                 0755 & ~CurrentUmask(), Pass.Journal);
    const std::string FormLibraryCopy = LogFolder + "/" + std::string(FormLibraryName);
    if (Pass.FormLibrary)
        CopyOpenFile(Pass.FormLibrary.Release(), FormLibraryPath(), TypedPathText(FormLibraryCopy),
                     0644 & ~CurrentUmask(), Pass.Journal);
    else
        Pass.Journal.DropAtCommit(FormLibraryCopy);
    Pass.Journal.StageText(LogFolder + "/manifest", ScriptBytes, 0644 & ~CurrentUmask());
    TInstallLog Log;
    Log.Product = Variable("name").value_or("");
    Log.Time = LogTimeNow();
    Log.Folder = Folder;
    Log.DstDir = InstallState.InstallDir;
    Log.Group = ChosenGroup;
    for (const std::string& Made : Pass.Journal.FoldersMade()) {
        if (!IsLogFolderPath(Folder, Made))
            Log.FoldersMade.push_back(Made);
    }
    const std::vector<TWrittenFile> Written = Pass.Journal.WrittenFiles();
    for (const TWrittenFile& File : Written) {
        if (!IsLogFolderPath(Folder, File.Path))
            Log.Files.push_back(File);
    }
    std::vector<std::string> MenuPaths;
    for (const std::filesystem::path& Path : MenuReport.FilesUsed)
        MenuPaths.push_back(Path.string());
    // What the last install wrote and this one did not goes, unless the user changed it.
    if (Pass.OldLog && !Pass.OldLog->MenuFiles.empty() && !Pass.MenuLock)
        Pass.MenuLock = LockMenuFolder(Pass.Journal);
    const TInstallLog Left = Pass.Rule.RemoveLeftovers(Written, MenuPaths);
    // Every menu file the group and its items use, as it is now: made, changed or found as it was.
    for (const std::string& Path : MenuPaths) {
        struct stat Info {};
        if (::lstat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
            continue;
        errno = 0;
        const auto Digest = Sha256OfFile(Path);
        if (!Digest || Digest->empty()) // left out of the log, no uninstall would take it away
            throw std::runtime_error("Cannot read the menu file \"" + Path +
                                     "\": " + std::strerror(errno != 0 ? errno : EIO));
        Log.MenuFiles.push_back(
            TWrittenFile{Path, static_cast<std::uint64_t>(Info.st_size), Info.st_mode & 07777, *Digest});
    }
    Log.Replaced = Pass.Journal.ReplacedFiles();
    if (Pass.OldLog)
        Log = MergeInstallLogs(Left, std::move(Log));
    Pass.Journal.StageText(LogPathOf(Folder), InstallLogText(Log), 0644);
}

// The group and its items, then the group's uninstall item, or the error of the first that cannot be made;
// the menu folder is locked while the commands run and stays locked until the install has ended, its changes
// recorded in the journal.
void TInstaller::MakeMenu(TPass& Pass) {
    Pass.MenuLock = LockMenuFolder(Pass.Journal);
    const std::string Product = Variable("name").value_or("the program");
    LauncherDetails = {Variable("comment").value_or(""), ListValue(Variable("keywords").value_or("")), false};
    SendGroup();
    if (const auto Item = UninstallItem()) {
        LauncherDetails = {"Remove " + Product + " from this computer", {}, true};
        std::vector<progman::TProgramItem> Items = std::exchange(ProgMan_.programItems, {*Item});
        SendGroup();
        Items.push_back(*Item);
        ProgMan_.programItems = std::move(Items); // every item the group got
    }
}

void TInstaller::SendGroup() {
    std::string Failure;
    const auto Reason = [this] {
        const int Errno = MenuReport.FailureReason;
        return std::string(": ") + (Errno != 0 ? std::strerror(Errno) : "the desktop menu cannot be found");
    };
    MenuReport.ItemsSent = 0;
    MenuReport.FailureReason = 0;
    ProgMan_.OnGroupError = [&](progman::TProgMan&) {
        if (Failure.empty())
            Failure = "Error creating group \"" + ChosenGroup + "\"" + Reason();
    };
    ProgMan_.OnItemError = [&](progman::TProgMan& Sender) {
        const std::size_t Sent = MenuReport.ItemsSent;
        if (!Failure.empty() || Sent == 0 || Sent > Sender.programItems.size())
            return;
        const progman::TProgramItem& Item = Sender.programItems[Sent - 1];
        Failure = "Error creating menu item \"" + (Item.ItemName.empty() ? Item.CmdLine : Item.ItemName) +
                  "\"" + Reason();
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
    TCopyOptions Options{Cleanup_, [this](const TCopyProgress& Step) { CopyProgress(Step); }, Copies};
    install::CopyFiles(SourceDir, Pattern, WholeScriptPath(Folder, CurrentFolderText()), Options);
}

// One bar over the whole install: the bytes of the files copied so far and of the current one, against the
// estimate (or what was written, where the estimate fell short).
void TInstaller::CopyProgress(const TCopyProgress& Step) {
    CheckStop();
    if (Step.BytesDone == 0) {
        FileStart = BytesCopied;
        ++FilesStarted;
    }
    BytesCopied = FileStart + Step.BytesDone;
    if (Progress)
        Progress(TInstallProgress{Step.DstPath, BytesCopied, std::max(Estimate.Bytes, BytesCopied),
                                  FilesStarted - 1, std::max(Estimate.Files, FilesStarted)});
}

void TInstaller::MakeFolder(const std::string& Path) {
    CheckStop();
    const std::string Whole = WholeScriptPath(Path, CurrentFolderText());
    MakeDirPath(Whole, [this](const std::string& Each) { Changes->MakeFolder(FileSystemPath(Each)); });
}

void TInstaller::AddProgramItem(const std::string& CommandLine, const std::string& Name) {
    ProgMan_.programItems.push_back({CommandLine, Name, {}});
}

void TInstaller::DeleteFile(const std::string& Path) {
    CheckStop();
    Changes->DeleteFile(FileSystemPath(WholeScriptPath(Path, CurrentFolderText())));
}

void TInstaller::RunProgram(const std::string& Folder, const std::string& CommandLine) {
    CheckStop();
    // The program may use what the script copied so far: it is put in place first.
    Changes->PutInPlace();
    // Neither a folder that cannot be entered nor a program that cannot be started is reported.
    [[maybe_unused]] const int Entered = ::chdir(FileSystemPath(Folder).c_str());
    if (AwaitingProgram)
        AwaitingProgram(true);
    ProgramsRan = true;
    RunAndWait(CommandLine, ShowNormal, Events);
    if (AwaitingProgram)
        AwaitingProgram(false);
    CheckStop();
}

} // namespace install
