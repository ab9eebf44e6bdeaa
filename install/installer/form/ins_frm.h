// The installer's form: product, destination folder and program group; OK installs, Cancel leaves.
#pragma once

#include "installer/passes/installer.h"
#include "installer/passes/stop_signals.h"
#include "progman/dde_client.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QCheckBox;
class QComboBox;
class QEventLoop;
class QSocketNotifier;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace install {

// The form fills itself from the script's defaults when it is made, installs when OK is pressed and then
// ends the program. Its components carry their names as object names. Before it installs into a folder that
// is not empty and holds no install of this product it asks, once, whether to go on. While an install runs,
// OK does nothing; Cancel, and closing the window, ask whether to stop, and Yes stops the install and undoes
// it, except while a program the script started is awaited, when Cancel is disabled. SIGHUP, SIGINT, SIGQUIT
// and SIGTERM stop an install the same way without asking (a started program is no longer awaited), and then
// end the program with 128 and the signal's number. After a failed or stopped install the form is usable
// again: OK starts another install pass from where the start-up pass stopped. Browse... beside the folder
// field opens the desktop's folder dialog. After an install that made a menu item, the "Done with install"
// box offers to start the program ("Start <name> now", ticked), as its launcher would.
class TInsFrm : public QWidget {
    Q_OBJECT

public:
    // SourceFolder is the folder that holds the script, ending in '/': the program's own folder unless a
    // test names another. Connector opens the conversations with the program-group service.
    explicit TInsFrm(std::optional<std::string> SourceFolder = std::nullopt,
                     const progman::TDdeConnector& Connector = progman::ConnectDdeService);
    ~TInsFrm() override;
    TInsFrm(const TInsFrm&) = delete;
    TInsFrm& operator=(const TInsFrm&) = delete;

    // Carries out the script from where the previous call stopped, for the sections asked for.
    void ReadConfig(TSectionSet Sections);

    TInstaller& Installer() { return Installer_; }
    // True once the form has ended the program (OK's install done, Cancel, the window closed, a signal).
    bool ProgramEnded() const { return Ended; }
    // True when the script cannot serve an install (EScriptUnusable): the form has shown why and the program
    // must end with 1.
    bool ScriptUnusable() const { return ScriptUnusable_; }

protected:
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    class TInstallRun;
    class TFormEvents;

    void MakeComponents();
    void FormCreate(const std::optional<std::string>& SourceFolder);
    void FormDestroy();
    void MkIconBoxClick();
    void BrowseBtnClick();
    void OkBtnClick();
    void CancelBtnClick();

    void CentreOnScreen();
    void ReadGroups();
    void ShowProgress(const TInstallProgress& Step);
    void ShowInstalling(bool Installing);
    std::string TypedFolder() const;
    void ShowUpdateNotice();
    void ShowDone(const QString& Text);
    // Asks once per folder whether to install into one that holds files of someone else's; false for No.
    bool ConfirmFolder(const std::string& Folder);
    void StopSignalCame();
    void EndProgram(int Status = 0);

    QLabel* Label3 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* NameLbl = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* DstDirEdit = nullptr;
    QPushButton* BrowseBtn = nullptr;
    QCheckBox* MkIconBox = nullptr;
    QLabel* MkIconLbl = nullptr;
    QComboBox* GrpCombo = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* ProgressLbl = nullptr;
    QLabel* CountsLbl = nullptr;
    QLabel* UpdateLbl = nullptr;
    QProgressBar* ProgressBar = nullptr;
    progman::TDdeClientConv DdeClient; // used only to read the group list

    TInstaller Installer_;
    std::unique_ptr<TFormEvents> Events;
    TStopSignals Signals;
    QSocketNotifier* SignalNotifier = nullptr;
    QEventLoop* Waiting = nullptr; // the event loop of the wait for a started program, while it runs
    std::set<std::string> ConfirmedFolders;
    bool Installing = false;
    bool StopAsked = false;
    bool AwaitingProgram = false;
    bool Ended = false;
    bool ScriptUnusable_ = false;
};

} // namespace install
