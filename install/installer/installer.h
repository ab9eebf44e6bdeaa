// The installer's work, shared by the form and the silent run: its state, the script's two passes, the
// commands.
#pragma once

#include "installer/file_ops.h"
#include "installer/install_estimate.h"
#include "installer/install_log.h"
#include "installer/install_transaction.h"
#include "progman/progman.h"
#include "script/install_commands.h"
#include "script/install_script.h"
#include "script/lexer.h"
#include "script/var_tab.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace install {

// The folder of the running program file, ending in '/'.
std::string ProgramFolder();
// The user's home folder without a final '/' (empty for the root folder).
std::string HomeFolder();

// One install from start to end. The start-up pass reads the script's defaults; the install pass, which the
// form's OK or the silent run starts once, carries out its install section and makes the program group. The
// installer owns the script's lexer, the variable table and the program-group link; it carries out the
// script's commands on the file system and through ProgMan.
class TInstaller final : private TInstallCommands {
public:
    // Connector opens the conversation with the program-group service.
    explicit TInstaller(progman::TDdeConnector Connector = progman::ConnectDdeService);
    ~TInstaller() override;
    TInstaller(const TInstaller&) = delete;
    TInstaller& operator=(const TInstaller&) = delete;

    // The start-up pass. SourceFolder is the folder of the distribution, ending in '/'; the script "manifest"
    // lies in it. Sets srcdir and home, opens the script and carries it out up to the end of its defaults
    // section, then reads cleanup. Errors of the script leave at once.
    void ReadDefaults(const std::string& SourceFolder);
    // Carries out the script from where the previous call stopped, for the sections asked for.
    void ReadConfig(TSectionSet Sections);

    // The value of a script variable, if it exists.
    std::optional<std::string> Variable(std::string_view Name) const;
    // "Installing: " and the value of name, or "Installing: (unknown)" without one.
    std::string NameCaption() const;

    // The install pass: takes the folder and group (also as the variables dstdir and group; "~" and "~/" in
    // the folder name the home folder, and a relative folder is made absolute), makes the folder, locks it,
    // carries out the install section and, when icons are wanted and an icon statement added an item, makes
    // the program group under the lock of the user's menu folder; then writes the install log. Before it
    // writes anything it reads ahead what it will copy and checks the free space. An empty folder, a folder
    // or group longer than 255 characters, with icons wanted a group name the group command cannot carry, and
    // a distribution that differs from its list of files (EDistributionDamaged) are refused before anything
    // is done. A folder that cannot be made, a busy folder, copy errors
    // (ECopyError), texts the 255-character limit would cut, a group or item that cannot be made, and a stop
    // (EInstallStopped) undo every change made so far and leave; Restart prepares another try.
    void Install(const std::string& Folder, const std::string& Group, bool WantIcons);
    // Reads the script afresh from its start, up to the end of its defaults, for another install pass.
    void Restart();
    // The uninstall section: carries out the script's uninstall commands for the install described by Log,
    // with InstallDir the installed folder. Copies and deletions act at once.
    void RunUninstallSection(const std::string& ScriptFolder, const install::TInstallLog& Log);

    // Asked before each statement and during copies; true stops the install, which is then undone.
    void SetStopRequest(std::function<bool()> Request) { StopRequested = std::move(Request); }
    // Told when the wait for a started program begins (true) and ends (false).
    void SetAwaitingProgram(std::function<void(bool)> Hook) { AwaitingProgram = std::move(Hook); }
    // Told, before the install changes anything, when the folder holds an install of the same product.
    void SetUpdateNotice(std::function<void(const std::string&)> Hook) { UpdateNotice = std::move(Hook); }
    // "<name> is already installed here; it will be updated" when Folder holds an install log of this
    // product, else empty.
    std::string UpdateText(const std::string& Folder) const;
    // True once Install has begun its work on the script, whether or not it finished.
    bool InstallStarted() const { return Started; }

    // Closes the script.
    void CloseScript() { Lexer.CloseScript(); }

    // Called while files are copied; optional.
    void SetProgress(TCopyProgressHook Hook) { Progress = std::move(Hook); }
    // Runs the application's events while a started program is awaited; without it the wait blocks.
    void SetEventPump(TEventPump* Pump) { Events = Pump; }

    const std::string& SrcDir() const { return SourceDir; }
    const TInstallState& State() const { return InstallState; }
    const std::string& GroupName() const { return ChosenGroup; }
    bool Cleanup() const { return Cleanup_; }
    progman::TProgMan& ProgMan() { return ProgMan_; }

private:
    // Refuses menu items whose parts the item line or a command text cannot carry whole and unambiguously.
    void CheckMenuItems() const;
    void MakeMenu();

    void CopyFiles(const std::string& Pattern, const std::string& Folder) override;
    void MakeFolder(const std::string& Path) override;
    void AddProgramItem(const std::string& Item) override;
    void DeleteFile(const std::string& Path) override;
    void RunProgram(const std::string& Folder, const std::string& CommandLine) override;

    void CheckStop() const;
    void CopyProgress(const TCopyProgress& Step);
    void AddUninstallItem();
    void WriteInstallLog(install::TInstallTransaction& Work, const std::optional<install::TInstallLog>& Old);
    void MakeFolderPath(const std::string& Path);

    std::string SourceDir;
    install::TInstallTransaction* Transaction = nullptr; // the install pass's, while it runs
    install::TCopyEstimate Estimate;
    std::uint64_t BytesCopied = 0;
    std::uint64_t FileStart = 0;
    std::function<bool()> StopRequested;
    std::function<void(bool)> AwaitingProgram;
    std::function<void(const std::string&)> UpdateNotice;
    std::string ChosenGroup;
    bool Cleanup_ = false;
    bool Started = false;
    TInstallState InstallState;
    TVarTab VarTab;
    TLexer Lexer;
    progman::TProgMan ProgMan_;
    TInstallScript Script;
    TCopyProgressHook Progress;
    TEventPump* Events = nullptr;
    std::size_t ItemsSent = 0; // AddItem commands of the current MakeGroup
};

} // namespace install
