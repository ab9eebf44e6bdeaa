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

private:
    void OkBtnClick();
    void EndProgram();

    TUninstallPlan Plan;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    bool Ended = false;
};

} // namespace install
