// The installer's work: the start-up and install passes and the commands of the script.
#include "installer/installer.h"

#include "installer/lz_file.h"
#include "installer/path_text.h"
#include "script/script_text.h"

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

    MakeDirPath(InstallState.InstallDir);
    {
        TLzSeries Series;
        Script.ReadConfig(ssInstall);
    }
    if (InstallState.MakeIcons && InstallState.IconCount > 0)
        ProgMan_.MakeGroup();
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
