// The uninstall form.
#include "installer/form/uninstall_form.h"

#include "installer/form/install_app.h"
#include "installer/passes/options.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace install {

namespace {

// The caption of the uninstall form and of its message boxes.
const QString UninstallTitle = QStringLiteral("Uninstall");

} // namespace

// Shows what an uninstall would remove and, on OK, carries it out. PlanUninstallOrShowError comes
// first, and its plan is moved into the form, which only displays the lists. OK hands Uninstall
// just the plan's folder, and the closing message is built from what that call returns. Cancel and
// a finished uninstall both leave through EndProgram.
TUninstallForm::TUninstallForm(TUninstallPlan Planned) : Plan(std::move(Planned)) {
    SetBoxTitle(UninstallTitle);
    setWindowTitle(UninstallTitle);
    auto* Layout = new QVBoxLayout(this);
    const std::string Product = Plan.Log.Product.empty() ? "(unknown)" : Plan.Log.Product;
    auto* ProductLbl = new QLabel(QStringLiteral("Uninstalling: ") + DisplayText(Product), this);
    ProductLbl->setObjectName(QStringLiteral("ProductLbl"));
    auto* FolderLbl = new QLabel(QStringLiteral("From: ") + DisplayText(Plan.Folder), this);
    FolderLbl->setObjectName(QStringLiteral("FolderLbl"));
    auto* FilesLbl = new QLabel(QStringLiteral("Files to remove:"), this);
    auto* Files = new QListWidget(this);
    Files->setObjectName(QStringLiteral("FileList"));
    for (const std::string& Path : Plan.Remove)
        Files->addItem(DisplayText(Path));
    Layout->addWidget(ProductLbl);
    Layout->addWidget(FolderLbl);
    Layout->addWidget(FilesLbl);
    Layout->addWidget(Files);
    // The plan's kept and ignored files are wrapped in a result so that KeptText words them as in
    // the closing message; with neither, the label is left out.
    if (!Plan.Kept.empty() || !Plan.Ignored.empty()) {
        auto* KeptLbl =
            new QLabel(DisplayText(KeptText(TUninstallResult{Plan.Kept, {}, Plan.Ignored})), this);
        KeptLbl->setObjectName(QStringLiteral("KeptLbl"));
        KeptLbl->setWordWrap(true);
        Layout->addWidget(KeptLbl);
    }
    auto* Buttons = new QHBoxLayout;
    OkBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    CancelBtn =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    Buttons->addStretch();
    Buttons->addWidget(OkBtn);
    Buttons->addWidget(CancelBtn);
    Layout->addLayout(Buttons);
    OkBtn->setDefault(true);
    // An exception must not leave a Qt slot, so RunHandler takes whatever OkBtnClick rethrows.
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { OkBtnClick(); }); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { EndProgram(); });
    resize(480, 360);
    if (const QScreen* Screen = QGuiApplication::primaryScreen()) {
        const QRect Area = Screen->geometry();
        // Centres the form: on a 1920 by 1080 screen starting at 0,0, the 480 by 360 window goes
        // to 720,360. Adding left and top keeps it right on a screen with another origin.
        move(Area.left() + (Area.width() - width()) / 2, Area.top() + (Area.height() - height()) / 2);
    }
}

void TUninstallForm::OkBtnClick() {
    setCursor(Qt::WaitCursor);
    // Uninstall runs inside this click, so both buttons stay off until it fails or the program
    // ends.
    OkBtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    std::string Kept;
    try {
        Kept = KeptText(Uninstall(Plan.Folder));
    } catch (...) {
        unsetCursor();
        OkBtn->setEnabled(true);
        CancelBtn->setEnabled(true);
        // The buttons are usable again before the error travels on, so the user can retry or
        // cancel.
        throw;
    }
    unsetCursor();
    std::string Text = "Done with uninstall";
    if (!Kept.empty())
        Text += "\n\n" + Kept;
    ShowMessageBox(TBoxKind::Information, DisplayText(Text));
    EndProgram();
}

void TUninstallForm::keyPressEvent(QKeyEvent* Event) {
    if (!PressButtonForKey(*Event, focusWidget(), OkBtn, CancelBtn))
        QWidget::keyPressEvent(Event);
}

void TUninstallForm::EndProgram() {
    // Set before close(), so ProgramEnded() is already true while the window closes; quit() has no
    // effect when no event loop runs.
    Ended = true;
    close();
    QCoreApplication::quit();
}

std::optional<TUninstallPlan> PlanUninstallOrShowError(const std::string& Folder) {
    SetBoxTitle(UninstallTitle);
    std::optional<TUninstallPlan> Plan;
    // If PlanUninstall throws, the assignment never happens and Plan stays empty.
    RunHandler([&] {
        try {
            Plan = PlanUninstall(Folder);
        } catch (const ENotInstalled& Error) {
            // Only the missing installation is reworded; other errors reach RunHandler unchanged.
            throw std::runtime_error(NotInstalledText(Error));
        }
    });
    return Plan;
}

} // namespace install
