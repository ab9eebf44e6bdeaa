// The installer's work, shared by the form and the silent run: its state, the script's two passes, the
// commands.
#pragma once

#include "installer/copy/copy.h"
#include "installer/journal/file_changes.h"
#include "installer/journal/install_log.h"
#include "installer/journal/uninstall.h"
#include "installer/passes/program_start.h"
#include "installer/passes/read_ahead.h"
#include "installer/passes/update_rule.h"
#include "progman/group_manager.h"
#include "progman/progman.h"
#include "script/install_commands.h"
#include "script/install_script.h"
#include "script/lexer.h"
#include "script/var_tab.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// The icon of the uninstall item: the theme's.
inline constexpr const char* UninstallIcon = "edit-delete";

// The folder of the running program file, ending in '/'.
std::string ProgramFolder();

// Uninstalls the install in Folder (CarryOutUninstall), its script's uninstall section carried out by an
// installer of its own.
TUninstallResult Uninstall(const std::string& Folder);

// The script beside the installer cannot serve an install: it cannot be opened (missing, not a regular file,
// not readable), or its install section stands where the install pass never reads it.
class EScriptUnusable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the menu tells of the commands sent to it: how many items were sent (so that an item's error can name
// it), why the last command that failed did (an errno, 0 when it gave none), which menu files the group
// and its items use and the programs of the launchers made, in order.
struct TMenuReport {
    std::size_t ItemsSent = 0;
    int FailureReason = 0;
    std::vector<std::filesystem::path> FilesUsed;
    std::vector<std::vector<std::string>> Programs;
};

// A program the user may start once it is installed: the name to offer it by and its words, as its launcher
// starts it.
struct TProgramToStart {
    std::string Name;
    std::vector<std::string> Args;
};

// One install from start to end. The start-up pass reads the script's defaults; the install pass, which the
// form's OK or the silent run starts, carries out its install section and makes the program group. The
// installer owns the script's text and lexer, the variable table and the program-group link; it carries out
// the script's commands on the file system, through the install's journal during the install pass.
class TInstaller final : private TInstallCommands {
public:
    // Connector opens the conversation with the program-group service.
    explicit TInstaller(progman::TDdeConnector Connector = progman::ConnectDdeService);
    ~TInstaller() override;
    TInstaller(const TInstaller&) = delete;
    TInstaller& operator=(const TInstaller&) = delete;

    // The start-up pass. SourceFolder is the folder of the distribution, ending in '/'; the script "manifest"
    // lies in it. Reads the script whole (as UTF-8 when its bytes are UTF-8 throughout, else as
    // Windows-1252), sets srcdir and home, carries the script out up to the end of its defaults section and
    // reads cleanup. A script that cannot be opened raises EScriptUnusable "Cannot open the install script
    // "%s"" with the reason; one with a command of an install section before the end of a defaults section
    // (which the install pass would never carry out) raises EScriptUnusable as soon as the command is read.
    // Other errors of the script leave at once. Every install pass starts where this pass stopped, with the
    // variables as it left them.
    void ReadDefaults(const std::string& SourceFolder);
    // Carries out the script from where the previous call stopped, for the sections asked for.
    void ReadConfig(TSectionSet Sections);

    // The value of a script variable, if it exists.
    std::optional<std::string> Variable(std::string_view Name) const;
    // "Installing: " and the value of name, or "Installing: (unknown)" without one.
    std::string NameCaption() const;

    // The install pass: takes the folder and group (also as the variables dstdir and group; "~" and "~/" in
    // the folder name the home folder, and a relative folder is made absolute). Before anything is written it
    // refuses an empty folder, a folder or group longer than 255 characters, a distribution that differs from
    // its list of files (EDistributionDamaged), a folder whose log names another product, a folder on a file
    // system that does not allow running programs when the script runs a program or makes a menu item, and
    // whatever the read-ahead finds that a statement would fail with (ReadAhead; with icons wanted and an
    // item to make, also a group the menu cannot make), and checks the free space. Then it makes the folder,
    // locks it, finishes a run that was interrupted there, and carries out the install section through the
    // install's journal: files the user changed since the last install are kept (their new versions beside
    // them as NAME.new), files of the user's that a copy replaces are kept in the log folder, files of the
    // last install that this one does not write are removed when unchanged. Then it makes the program group
    // under the lock of the user's menu folder, writes the install log and commits. Any failure and a stop
    // (EInstallStopped) undo every change; Restart prepares another try.
    void Install(const std::string& Folder, const std::string& Group, bool WantIcons);
    // The program of the first menu item the last successful install made, offered by the product's name
    // (else its file name); nothing when it made no menu item.
    std::optional<TProgramToStart> ProgramToStart() const;
    // What the last successful install kept, one line per file, for its summary; empty when nothing was kept.
    const std::string& KeptText() const { return KeptText_; }
    // Gets ready for another install pass: the script's place and the variables as the start-up pass left
    // them.
    void Restart();
    // The uninstall section: carries out the uninstall commands of Bytes (the script's bytes; nothing when
    // there is none) for the install described by Log, with InstallDir the installed folder. Copies and
    // deletions act at once.
    void RunUninstallSection(const std::string& ScriptFolder, const std::optional<std::string>& Bytes,
                             const install::TInstallLog& Log);

    // Asked before each statement and during copies; true stops the install, which is then undone.
    void SetStopRequest(std::function<bool()> Request) { StopRequested = std::move(Request); }
    // Told when the wait for a started program begins (true) and ends (false).
    void SetAwaitingProgram(std::function<void(bool)> Hook) { AwaitingProgram = std::move(Hook); }
    // Told, before the install changes anything, when the folder holds an install of the same product.
    void SetUpdateNotice(std::function<void(const std::string&)> Hook) { UpdateNotice = std::move(Hook); }
    // The install folder as Install takes Folder, typed in the form or given with --dir.
    std::string TargetFolder(const std::string& Folder) const;
    // "<name> is already installed here; it will be updated" when Folder (as typed) holds an install log of
    // this product, else empty.
    std::string UpdateText(const std::string& Folder) const;
    // "The folder "%s" is not empty. Install into it anyway?" when Folder (as typed) is a folder with files
    // in it and no install log of this product, else empty.
    std::string NotEmptyQuestion(const std::string& Folder) const;

    // Closes the script.
    void CloseScript() { Lexer.CloseScript(); }

    // Called while files are copied; optional.
    void SetProgress(std::function<void(const TInstallProgress&)> Hook) { Progress = std::move(Hook); }
    // Runs the application's events while a started program is awaited; without it the wait blocks.
    void SetEventPump(TEventPump* Pump) { Events = Pump; }

    const std::string& SrcDir() const { return SourceDir; }
    const TInstallState& State() const { return InstallState; }
    const std::string& GroupName() const { return ChosenGroup; }
    bool Cleanup() const { return Cleanup_; }
    progman::TProgMan& ProgMan() { return ProgMan_; }

private:
    class TPass;

    void CopyFiles(const std::string& Pattern, const std::string& Folder) override;
    void MakeFolder(const std::string& Path) override;
    void AddProgramItem(const std::string& CommandLine, const std::string& Name) override;
    void DeleteFile(const std::string& Path) override;
    void RunProgram(const std::string& Folder, const std::string& CommandLine) override;

    void CheckStop() const;
    void CopyProgress(const TCopyProgress& Step);
    std::optional<progman::TProgramItem> UninstallItem() const;
    void MakeMenu(TPass& Pass);
    // Sends programGroup and programItems, raising the error of the first that cannot be made.
    void SendGroup();
    void WriteInstallLog(TPass& Pass);
    std::optional<TInstallLog> LogOfThisProduct(const std::string& Folder) const;

    std::string SourceDir;
    std::string ScriptBytes; // as read, for the log's copy
    std::string ScriptText;  // as the lexer reads it: UTF-8
    TLexerMark DefaultsEnd;  // where the start-up pass stopped
    TVarTab DefaultsVariables;
    TDirectChanges Direct;
    TFileChanges* Changes = &Direct;
    TCopyStaging* Copies = &Direct.Copies();
    TCopyEstimate Estimate;
    bool ProgramsRan = false; // by run statements of this install pass: a stop cannot undo what they did
    std::uint64_t BytesCopied = 0;
    std::uint64_t FileStart = 0;
    std::size_t FilesStarted = 0;
    std::function<bool()> StopRequested;
    std::function<void(bool)> AwaitingProgram;
    std::function<void(const std::string&)> UpdateNotice;
    std::string ChosenGroup;
    std::string KeptText_;
    bool Cleanup_ = false;
    TInstallState InstallState;
    TVarTab VarTab;
    TLexer Lexer;
    progman::TProgMan ProgMan_;
    TInstallScript Script;
    std::function<void(const TInstallProgress&)> Progress;
    TEventPump* Events = nullptr;
    progman::TMenuWatcher* MenuWatcher = nullptr; // the journal's, while the install pass runs
    progman::TLauncherDetails LauncherDetails;    // of the launchers of the current MakeGroup
    TMenuReport MenuReport;
};

} // namespace install
