// The installer's form: its components, start-up from the script's defaults, the install on OK.
#include "installer/form/ins_frm.h"

#include "installer/form/install_app.h"
#include "text/home_folder.h"
#include "text/path_text.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace install {

namespace {

// The outer size of the form; its client area is that less a 4-pixel frame and a 20-pixel caption.
constexpr int FormWidth = 335;
constexpr int FormHeight = 372;
constexpr int ClientWidth = FormWidth - 8;
constexpr int ClientHeight = FormHeight - 28;

constexpr int FontPixels = 13;
// The left edge of the Browse button; it ends where the folder field does.
constexpr int BrowseLeft = 226;
constexpr int ProgressSteps = 1000;

QFont FontOfSize(const QFont& Base, int Pixels, bool Bold) {
    QFont Font = Base;
    Font.setPixelSize(Pixels);
    Font.setBold(Bold);
    return Font;
}

std::string Utf8(const QString& Text) {
    return Text.toUtf8().toStdString();
}

std::string_view FileName(std::string_view Path) {
    const std::size_t Slash = Path.find_last_of("/\\");
    return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

} // namespace

// What RunAndWait asks of the form while a started program runs: the form's events go on. The wait itself is
// an event loop woken by the program's process descriptor, so awaiting a program costs no wake-ups.
class TInsFrm::TFormEvents final : public TEventPump {
public:
    explicit TFormEvents(TInsFrm& Owner) : Form(Owner) {}
    void ProcessPendingEvents() override { QCoreApplication::processEvents(); }
    bool Terminated() const override {
        return Form.Ended || QCoreApplication::closingDown() || TStopSignals::Signal() != 0;
    }
    // Ends when the descriptor becomes readable, when a stop signal comes, or when the application quits,
    // which ends every event loop. Once it has quit, event loops end at once: then false, and RunAndWait
    // looks every few milliseconds.
    bool AwaitReadable(int Fd) override {
        QEventLoop Loop;
        QSocketNotifier ProgramEnded(static_cast<qintptr>(Fd), QSocketNotifier::Read);
        QObject::connect(&ProgramEnded, &QSocketNotifier::activated, &Loop, &QEventLoop::quit);
        Form.Waiting = &Loop;
        const int Result = Loop.exec();
        Form.Waiting = nullptr;
        return Result == 0;
    }

private:
    TInsFrm& Form;
};

// One run of the install, from OK to its end or its error: the form shows the hourglass and the progress,
// and OK cannot start anything.
class TInsFrm::TInstallRun {
public:
    explicit TInstallRun(TInsFrm& Owner) : Form(Owner) {
        Form.Installing = true;
        Form.ShowInstalling(true);
    }
    ~TInstallRun() {
        Form.ShowInstalling(false);
        Form.Installing = false;
    }
    TInstallRun(const TInstallRun&) = delete;
    TInstallRun& operator=(const TInstallRun&) = delete;

private:
    TInsFrm& Form;
};

TInsFrm::TInsFrm(std::optional<std::string> SourceFolder, const progman::TDdeConnector& Connector)
    : DdeClient(Connector), Installer_(Connector), Events(std::make_unique<TFormEvents>(*this)) {
    MakeComponents();
    Installer_.SetEventPump(Events.get());
    Installer_.SetProgress([this](const TInstallProgress& Step) { ShowProgress(Step); });
    Installer_.SetStopRequest([this] { return StopAsked || TStopSignals::Signal() != 0; });
    SignalNotifier = new QSocketNotifier(static_cast<qintptr>(Signals.Fd()), QSocketNotifier::Read, this);
    connect(SignalNotifier, &QSocketNotifier::activated, this, [this] { StopSignalCame(); });
    Installer_.SetAwaitingProgram([this](bool Awaiting) {
        AwaitingProgram = Awaiting;
        CancelBtn->setEnabled(!Awaiting);
    });
    RunHandler([&] {
        try {
            FormCreate(SourceFolder);
        } catch (const EScriptUnusable&) {
            ScriptUnusable_ = Ended = true;
            throw;
        }
    });
}

TInsFrm::~TInsFrm() {
    FormDestroy();
}

void TInsFrm::MakeComponents() {
    setWindowTitle(QStringLiteral("Brixel"));
    setFixedSize(ClientWidth, ClientHeight);
    setFont(FontOfSize(font(), FontPixels, false));

    auto MakeLabel = [this](const char* Name, const QString& Text, int Left, int Top) {
        auto* Label = new QLabel(Text, this);
        Label->setObjectName(QString::fromLatin1(Name));
        Label->setGeometry(Left, Top, 301, 20);
        return Label;
    };
    Label3 = MakeLabel("Label3", QStringLiteral("Brixel"), 15, 16);
    Label3->setFont(FontOfSize(font(), 20, true));
    Label3->setFixedHeight(24);
    Label6 = MakeLabel("Label6", QStringLiteral("Software installation"), 15, 42);
    Label6->setFont(FontOfSize(font(), 15, true));
    NameLbl = MakeLabel("NameLbl", QStringLiteral("Installing: <NAME>"), 15, 80);
    Label1 = MakeLabel("Label1", QStringLiteral("Path to install to:"), 15, 115);
    Label1->setFixedWidth(BrowseLeft - 15 - 6);

    DstDirEdit = new QLineEdit(this);
    DstDirEdit->setObjectName(QStringLiteral("DstDirEdit"));
    DstDirEdit->setGeometry(15, 139, 301, 24);

    // The folder dialog's button, right-aligned with the folder field above it, where the label leaves room.
    BrowseBtn = new QPushButton(QStringLiteral("Browse\u2026"), this);
    BrowseBtn->setObjectName(QStringLiteral("BrowseBtn"));
    BrowseBtn->setGeometry(BrowseLeft, 111, 316 - BrowseLeft, 26);
    BrowseBtn->setAutoDefault(true);
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { BrowseBtnClick(); }); });

    // Whether the folder holds an install of this product already, which the install then updates.
    // Two small lines between the folder and the icon settings.
    UpdateLbl = MakeLabel("UpdateLbl", QString(), 15, 165);
    UpdateLbl->setFont(FontOfSize(font(), 11, false));
    UpdateLbl->setWordWrap(true);
    UpdateLbl->setGeometry(15, 165, 301, 28);
    connect(DstDirEdit, &QLineEdit::textChanged, this, [this] { ShowUpdateNotice(); });

    MkIconBox = new QCheckBox(QStringLiteral("Make icons for the program."), this);
    MkIconBox->setObjectName(QStringLiteral("MkIconBox"));
    MkIconBox->setGeometry(15, 195, 201, 17);
    MkIconBox->setChecked(true);
    connect(MkIconBox, &QCheckBox::toggled, this, [this] { RunHandler([this] { MkIconBoxClick(); }); });

    MkIconLbl = MakeLabel("MkIconLbl", QStringLiteral("Windows Group to install icons into:"), 15, 222);

    GrpCombo = new QComboBox(this);
    GrpCombo->setObjectName(QStringLiteral("GrpCombo"));
    GrpCombo->setGeometry(15, 246, 241, 24);
    GrpCombo->setEditable(true);
    GrpCombo->setInsertPolicy(QComboBox::NoInsert);

    // While an install runs, its progress stands where the icon settings were: they have been read by then.
    ProgressLbl = MakeLabel("ProgressLbl", QString(), 15, 205);
    ProgressLbl->hide();
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(15, 230, 301, 20);
    ProgressBar->setRange(0, ProgressSteps);
    ProgressBar->hide();
    CountsLbl = MakeLabel("CountsLbl", QString(), 15, 255);
    CountsLbl->hide();

    OkBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(53, 299, 89, 33);
    connect(OkBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { OkBtnClick(); }); });

    CancelBtn =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(172, 299, 89, 33);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { RunHandler([this] { CancelBtnClick(); }); });

    // OK is the form's default button and shows as such; a focused button takes Enter itself (keyPressEvent).
    OkBtn->setDefault(true);
    CancelBtn->setAutoDefault(true);
}

// Enter presses the focused button, else the default button OK; Esc presses Cancel. Keys typed into an open
// drop-down list never arrive here: the list is a window of its own and keeps them.
void TInsFrm::keyPressEvent(QKeyEvent* Event) {
    if (!PressButtonForKey(*Event, focusWidget(), OkBtn, CancelBtn))
        QWidget::keyPressEvent(Event);
}

void TInsFrm::FormCreate(const std::optional<std::string>& SourceFolder) {
    CentreOnScreen();
    const std::string SrcDir = SourceFolder ? *SourceFolder : ProgramFolder();
    ReadGroups();
    Installer_.ReadDefaults(SrcDir);
    NameLbl->setText(DisplayText(Installer_.NameCaption()));
    if (const auto DstDir = Installer_.Variable("dstdir"))
        DstDirEdit->setText(DisplayText(*DstDir));
    if (const auto Group = Installer_.Variable("group"))
        GrpCombo->setEditText(DisplayText(*Group));
    ShowUpdateNotice();
}

// The script's folder while the field shows it unchanged (its '\\' separate folders, as the script's do);
// else the folder as typed, whose '\\' is a character of a name.
std::string TInsFrm::TypedFolder() const {
    const std::string Typed = Utf8(DstDirEdit->text());
    if (const auto Proposed = Installer_.Variable("dstdir");
        Proposed && Utf8(DisplayText(*Proposed)) == Typed)
        return *Proposed;
    return TypedPathText(Typed);
}

void TInsFrm::ShowUpdateNotice() {
    UpdateLbl->setText(DisplayText(Installer_.UpdateText(TypedFolder())));
}

void TInsFrm::CentreOnScreen() {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (Screen == nullptr)
        return;
    const QRect Area = Screen->geometry();
    move(Area.left() + (Area.width() - FormWidth) / 2, Area.top() + (Area.height() - FormHeight) / 2);
}

// The groups the program-group service knows, one per line. Whether it answered is not checked: without an
// answer the list stays empty. The edit text starts empty above the list.
void TInsFrm::ReadGroups() {
    DdeClient.SetLink("Progman", "Progman");
    DdeClient.OpenLink();
    const QString Groups = DisplayText(DdeClient.RequestData("Groups"));
    DdeClient.CloseLink();
    GrpCombo->addItems(Groups.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts));
    GrpCombo->setCurrentIndex(-1);
    GrpCombo->setEditText(QString());
}

void TInsFrm::FormDestroy() {
    Installer_.CloseScript();
}

void TInsFrm::ReadConfig(TSectionSet Sections) {
    Installer_.ReadConfig(Sections);
}

void TInsFrm::MkIconBoxClick() {
    const bool Wanted = MkIconBox->isChecked();
    MkIconLbl->setEnabled(Wanted);
    GrpCombo->setEnabled(Wanted);
}

// The start folder is the typed one, or the nearest folder above it that exists.
void TInsFrm::BrowseBtnClick() {
    QString Start = QString::fromStdString(FileSystemPath(Installer_.TargetFolder(TypedFolder())));
    while (!Start.isEmpty() && !QFileInfo(Start).isDir())
        Start = QFileInfo(Start).path() == Start ? QString() : QFileInfo(Start).path();
    const QString Chosen = ChooseFolder(this, Start.isEmpty() ? QDir::homePath() : Start);
    if (!Chosen.isEmpty())
        DstDirEdit->setText(Chosen);
}

void TInsFrm::OkBtnClick() {
    if (Installing)
        return;
    const std::string Folder = TypedFolder();
    if (!ConfirmFolder(Folder))
        return;
    StopAsked = false;
    try {
        TInstallRun Run(*this);
        Installer_.Install(Folder, Utf8(GrpCombo->currentText()), MkIconBox->isChecked());
    } catch (const install::EInstallStopped& Stopped) {
        // The next OK goes on from the script's defaults.
        Installer_.Restart();
        ShowUpdateNotice();
        if (TStopSignals::Signal() != 0)
            EndProgram(StoppedStatus(TStopSignals::Signal()));
        else
            ShowMessageBox(TBoxKind::Information, QString::fromUtf8(Stopped.what()));
        return;
    } catch (...) {
        // The install was undone; the next OK goes on from the script's defaults.
        Installer_.Restart();
        ShowUpdateNotice();
        throw;
    }
    CancelBtn->setEnabled(false); // the program ends once the message is read
    std::string Done = "Done with install";
    if (!Installer_.KeptText().empty())
        Done += "\n\n" + Installer_.KeptText();
    ShowDone(DisplayText(Done));
    EndProgram();
}

// The end of an install: "Done with install", with the offer to start the program when the install made a
// menu item for it. A program that cannot be started is said in the error box; the install stays done.
void TInsFrm::ShowDone(const QString& Text) {
    const std::optional<TProgramToStart> Program = Installer_.ProgramToStart();
    if (!Program) {
        ShowMessageBox(TBoxKind::Information, Text);
        return;
    }
    const QString Name = DisplayText(Program->Name);
    if (!ShowInformationWithCheckBox(Text, QStringLiteral("Start %1 now").arg(Name)))
        return;
    const std::string Home = HomeFolder().value_or("");
    if (const int Error = StartDetached(Program->Args, Home.empty() ? "/" : Home); Error != 0)
        ShowMessageBox(TBoxKind::Error, QStringLiteral("%1 cannot be started: %2")
                                            .arg(Name, QString::fromLocal8Bit(std::strerror(Error))));
}

bool TInsFrm::ConfirmFolder(const std::string& Folder) {
    const std::string Question = Installer_.NotEmptyQuestion(Folder);
    if (Question.empty() || ConfirmedFolders.contains(Question))
        return true;
    if (!AskYesNo(DisplayText(Question)))
        return false;
    ConfirmedFolders.insert(Question);
    return true;
}

// A stop signal ends a waiting form at once; an install stops (undone) and ends the program after that.
void TInsFrm::StopSignalCame() {
    char Drained[16];
    while (::read(Signals.Fd(), Drained, sizeof Drained) > 0) {
    }
    if (!Installing) {
        EndProgram(StoppedStatus(TStopSignals::Signal()));
        return;
    }
    if (Waiting != nullptr)
        Waiting->quit();
}

void TInsFrm::CancelBtnClick() {
    if (!Installing) {
        EndProgram();
        return;
    }
    if (AwaitingProgram || StopAsked)
        return;
    if (AskYesNo(QStringLiteral("Stop the installation? Everything installed so far will be removed.")))
        StopAsked = true;
}

// The file being copied (its name shortened in the middle where the line is too short), and below the bar
// the files and bytes done.
void TInsFrm::ShowProgress(const TInstallProgress& Step) {
    const QString Text = QStringLiteral("Copying ") + DisplayText(std::string(FileName(Step.File)));
    ProgressLbl->setText(ProgressLbl->fontMetrics().elidedText(Text, Qt::ElideMiddle, ProgressLbl->width()));
    CountsLbl->setText(QString::fromStdString(ProgressCounts(Step)));
    ProgressBar->setValue(static_cast<int>(Step.Share(ProgressSteps)));
    QCoreApplication::processEvents(); // OK is disabled; Cancel only asks to stop
}

// While installing: the hourglass over the form, OK disabled, the folder read-only, the progress in place of
// the icon settings. Cancel stays enabled to stop the install.
void TInsFrm::ShowInstalling(bool Active) {
    if (Active)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    OkBtn->setEnabled(!Active);
    BrowseBtn->setEnabled(!Active);
    CancelBtn->setEnabled(true);
    DstDirEdit->setReadOnly(Active); // the folder is chosen; nor does a blinking cursor wake the wait
    for (QWidget* Setting : {static_cast<QWidget*>(MkIconBox), static_cast<QWidget*>(MkIconLbl),
                             static_cast<QWidget*>(GrpCombo)})
        Setting->setVisible(!Active);
    ProgressLbl->setText(QString());
    CountsLbl->setText(QString());
    ProgressBar->setValue(0);
    ProgressLbl->setVisible(Active);
    CountsLbl->setVisible(Active);
    ProgressBar->setVisible(Active);
}

void TInsFrm::EndProgram(int Status) {
    Ended = true;
    close();
    QCoreApplication::exit(Status);
}

void TInsFrm::closeEvent(QCloseEvent* Event) {
    if (Installing) {
        Event->ignore(); // closing the window during an install asks as Cancel does
        if (!Ended)
            CancelBtnClick();
        return;
    }
    Ended = true;
    Event->accept();
}

} // namespace install
