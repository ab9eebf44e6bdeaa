// The installer's work: the start-up and install passes and the commands of the script.
#include "installer/installer.h"

#include "installer/folder_lock.h"
#include "installer/lz_file.h"
#include "installer/path_text.h"
#include "progman/desktop_menu.h"
#include "progman/group_manager.h"
#include "script/script_text.h"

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

// Makes the install folder with its parents. A folder that is not there afterwards is the install's error,
// with the first reason the system gave.
void MakeInstallFolder(const std::string& Folder) {
    int Reason = 0;
    MakeDirPath(Folder, [&Reason](const std::string& Path) {
        if (!Path.empty() && ::mkdir(FileSystemPath(Path).c_str(), 0777) != 0 && errno != EEXIST &&
            Reason == 0)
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

    MakeInstallFolder(InstallState.InstallDir);
    // One install at a time writes here; what a killed one left behind goes.
    const install::TFolderLock Lock(FileSystemPath(InstallState.InstallDir));
    install::RemoveStaleCopies(Lock.Folder());
    {
        TLzSeries Series;
        Script.ReadConfig(ssInstall);
    }
    if (InstallState.MakeIcons && InstallState.IconCount > 0)
        MakeMenu();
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
    install::CopyFiles(SourceDir, Pattern, Folder, TCopyOptions{Cleanup_, Progress});
}

void TInstaller::MakeFolder(const std::string& Path) {
    MakeDirPath(Path);
}

void TInstaller::AddProgramItem(const std::string& Item) {
    ProgMan_.programItems.push_back(Item);
}

void TInstaller::DeleteFile(const std::string& Path) {
    ::unlink(FileSystemPath(Path).c_str()); // a failed delete is not reported
}

void TInstaller::RunProgram(const std::string& Folder, const std::string& CommandLine) {
    // Neither a folder that cannot be entered nor a program that cannot be started is reported.
    [[maybe_unused]] const int Entered = ::chdir(FileSystemPath(Folder).c_str());
    RunAndWait(CommandLine, ShowNormal, Events);
}

} // namespace install
