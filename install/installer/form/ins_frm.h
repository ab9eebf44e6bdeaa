// The installer's form: product, destination folder and program group; OK installs, Cancel leaves.
#pragma once

#include "installer/passes/installer.h"
#include "progman/dde_client.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace install {

// The form fills itself from the script's defaults when it is made, installs when OK is pressed and then
// ends the program. Its components carry their names as object names. While an install runs, OK and closing
// the window do nothing; Cancel asks whether to stop, and Yes stops the install and undoes it, except while a
// program the script started is awaited, when Cancel is disabled. After a failed or stopped install the form
// is usable again: OK starts a fresh install pass.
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
    // True once the form has ended the program (OK's install done, Cancel, or the window closed).
    bool ProgramEnded() const { return Ended; }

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
    void OkBtnClick();
    void CancelBtnClick();

    void CentreOnScreen();
    void ReadGroups();
    void ShowProgress(const TCopyProgress& Step);
    void ShowInstalling(bool Installing);
    void ShowUpdateNotice();
    void EndProgram();

    QLabel* Label3 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* NameLbl = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* DstDirEdit = nullptr;
    QCheckBox* MkIconBox = nullptr;
    QLabel* MkIconLbl = nullptr;
    QComboBox* GrpCombo = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QLabel* ProgressLbl = nullptr;
    QLabel* UpdateLbl = nullptr;
    QProgressBar* ProgressBar = nullptr;
    progman::TDdeClientConv DdeClient; // used only to read the group list

    TInstaller Installer_;
    std::unique_ptr<TFormEvents> Events;
    bool Installing = false;
    bool StopAsked = false;
    bool AwaitingProgram = false;
    bool Ended = false;
};

} // namespace install
