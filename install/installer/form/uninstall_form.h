// The uninstall form: the product, its folder and the files that will be removed; OK uninstalls.
#pragma once

#include "installer/passes/installer.h"

#include <QWidget>
#include <optional>
#include <string>

class QPushButton;

namespace install {

// Reads the folder's install log when it is made. OK carries out the uninstall, shows "Done with uninstall"
// (and the files kept because they changed) and ends the program; Cancel ends it without changing anything.
// An error is shown in the standard error box; the form then stays open.
class TUninstallForm : public QWidget {
    Q_OBJECT

public:
    // The plan is read by the caller (PlanUninstall), so that a folder without a log never shows the form.
    explicit TUninstallForm(TUninstallPlan Planned);

    bool ProgramEnded() const { return Ended; }

protected:
    // Enter presses the focused button, else OK; Escape presses Cancel.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void OkBtnClick();
    void EndProgram();

    TUninstallPlan Plan;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    bool Ended = false;
};

// The plan of the uninstall form for Folder; without one, the error is shown in the uninstall's error box
// ("<product> is not installed in ..." for a folder without an install log) and the result is empty.
std::optional<TUninstallPlan> PlanUninstallOrShowError(const std::string& Folder);

} // namespace install
