// The installer's form in Qt's offscreen mode: its components, start-up from a script, OK, Cancel, errors.
#include "install_fixture.h"
#include "installer/form/ins_frm.h"
#include "installer/form/install_app.h"
#include "installer/form/uninstall_form.h"
#include "progman/progman.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace install {

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// One application object for the whole test program, made before the first test.
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int Argc = 1;
        static char Name[] = "ins_frm_tests";
        static char* Argv[] = {Name, nullptr};
        App = std::make_unique<TInstallApp>(Argc, Argv);
    }
    void TearDown() override { App.reset(); }

private:
    std::unique_ptr<TInstallApp> App;
};

[[maybe_unused]] const ::testing::Environment* const QtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

struct TShownBox {
    TBoxKind Kind;
    std::string Text;
    bool operator==(const TShownBox&) const = default;
    friend void PrintTo(const TShownBox& Box, std::ostream* Out) {
        *Out << (Box.Kind == TBoxKind::Information ? "information " : "error ") << Box.Text;
    }
};

TShownBox Information(const std::string& Text) {
    return {TBoxKind::Information, Text};
}
TShownBox Error(const std::string& Text) {
    return {TBoxKind::Error, Text};
}

// A question that no test expects: a failure, answered No, instead of a box that waits for a click.
bool NoQuestion(const QString& Text) {
    ADD_FAILURE() << "an unexpected question: " << Text.toStdString();
    return false;
}

// The form over the fixture's source folder, whose script is empty unless a test writes one; message boxes
// are recorded instead of shown, and questions are answered by the test.
class InsFrmTest : public TInstallFixture {
protected:
    void SetUp() override {
        TInstallFixture::SetUp();
        WriteManifest("");
        SetMessageBoxHandler([this](TBoxKind Kind, const QString& Text) {
            Boxes.push_back({Kind, Text.toStdString()});
        });
        SetQuestionHandler(NoQuestion);
    }
    void TearDown() override {
        Form.reset();
        SetMessageBoxHandler({});
        SetQuestionHandler({});
        TInstallFixture::TearDown();
    }

    void MakeForm() {
        Form = std::make_unique<TInsFrm>(SrcDir());
        Form->show();
    }

    template <class TWidget> TWidget* Find(const char* Name) const {
        auto* Widget = Form->findChild<TWidget*>(QString::fromLatin1(Name));
        EXPECT_NE(Widget, nullptr) << Name;
        return Widget;
    }
    QPushButton* OkBtn() const { return Find<QPushButton>("OkBtn"); }
    QPushButton* CancelBtn() const { return Find<QPushButton>("CancelBtn"); }
    QLineEdit* DstDirEdit() const { return Find<QLineEdit>("DstDirEdit"); }
    QComboBox* GrpCombo() const { return Find<QComboBox>("GrpCombo"); }
    QCheckBox* MkIconBox() const { return Find<QCheckBox>("MkIconBox"); }
    QString NameText() const { return Find<QLabel>("NameLbl")->text(); }

    static void Click(QWidget* Widget) { QTest::mouseClick(Widget, Qt::LeftButton); }

    // A group of the menu before the form is made: "Older Group" with one item.
    static void MakeOlderGroup() {
        progman::TProgMan Existing;
        Existing.programGroup = "Older Group";
        Existing.SetProgramItems({"/bin/true,True"});
        Existing.MakeGroup();
    }

    // Presses OK with the folder typed into the edit.
    void InstallInto(const std::string& Folder) {
        DstDirEdit()->setText(QString::fromStdString(Folder));
        Click(OkBtn());
    }

    std::unique_ptr<TInsFrm> Form;
    std::vector<TShownBox> Boxes;
};

TEST_F(InsFrmTest, ComponentsStandWhereTheyBelong) {
    MakeForm();
    EXPECT_EQ(Form->windowTitle(), "Brixel");
    EXPECT_EQ(Form->size(), QSize(327, 344));
    struct TPlace {
        const char* Name;
        QRect Where; // an empty size: only the position counts
        const char* Text;
    };
    for (const TPlace& Place : std::vector<TPlace>{
             {"Label3", {15, 16, 0, 0}, "Brixel"},
             {"Label6", {15, 42, 0, 0}, "Software installation"},
             {"NameLbl", {15, 80, 0, 0}, "Installing: (unknown)"},
             {"Label1", {15, 115, 0, 0}, "Path to install to:"},
             {"DstDirEdit", {15, 139, 301, 24}, ""},
             {"MkIconBox", {15, 195, 201, 17}, "Make icons for the program."},
             {"MkIconLbl", {15, 222, 0, 0}, "Windows Group to install icons into:"},
             {"GrpCombo", {15, 246, 241, 24}, ""},
             {"OkBtn", {53, 299, 89, 33}, "OK"},
             {"CancelBtn", {172, 299, 89, 33}, "Cancel"},
         }) {
        const QWidget* Widget = Find<QWidget>(Place.Name);
        ASSERT_NE(Widget, nullptr);
        EXPECT_EQ(Widget->pos(), Place.Where.topLeft()) << Place.Name;
        if (!Place.Where.size().isEmpty()) {
            EXPECT_EQ(Widget->size(), Place.Where.size()) << Place.Name;
        }
        QString Text;
        if (const auto* Label = qobject_cast<const QLabel*>(Widget))
            Text = Label->text();
        else if (const auto* Button = qobject_cast<const QAbstractButton*>(Widget))
            Text = Button->text();
        else if (const auto* Edit = qobject_cast<const QLineEdit*>(Widget))
            Text = Edit->text();
        else if (const auto* Combo = qobject_cast<const QComboBox*>(Widget))
            Text = Combo->currentText();
        EXPECT_EQ(Text.toStdString(), Place.Text) << Place.Name;
    }
    EXPECT_TRUE(MkIconBox()->isChecked());
    EXPECT_TRUE(GrpCombo()->isEditable());
}

TEST_F(InsFrmTest, StartUpFillsTheFormFromTheScriptAndTheGroupList) {
    MakeOlderGroup();
    WriteManifest("defaults\n$name = Widgets\n$dstdir = $home/Widgets\n$group = \"Widget Tools\"\nend\n");
    MakeForm();
    EXPECT_EQ(NameText(), "Installing: Widgets");
    EXPECT_EQ(DstDirEdit()->text().toStdString(), Path("home/Widgets").string());
    EXPECT_EQ(GrpCombo()->currentText(), "Widget Tools");
    ASSERT_EQ(GrpCombo()->count(), 1);
    EXPECT_EQ(GrpCombo()->itemText(0), "Older Group");
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(InsFrmTest, WithoutGroupTheComboShowsAnEmptyTextAboveTheList) {
    MakeOlderGroup();
    WriteManifest("defaults\n$dstdir = C:\\APP\nend\n");
    MakeForm();
    EXPECT_EQ(DstDirEdit()->text(), "C:\\APP");
    EXPECT_EQ(GrpCombo()->currentText(), "");
    EXPECT_EQ(GrpCombo()->count(), 1);
}

TEST_F(InsFrmTest, WithAnEmptyScriptOkStillMakesTheFolder) {
    MakeForm();
    EXPECT_EQ(NameText(), "Installing: (unknown)");
    EXPECT_EQ(DstDirEdit()->text(), "");
    InstallInto(Path("Made/Here").string());
    EXPECT_TRUE(fs::is_directory(Path("Made/Here")));
    EXPECT_THAT(Boxes, ElementsAre(Information("Done with install")));
    EXPECT_TRUE(Form->ProgramEnded());
}

// Without a script that can be opened the form says why and the program ends with 1.
TEST_F(InsFrmTest, AScriptThatCannotBeOpenedIsShownAndEndsTheProgram) {
    fs::remove(Path("src/manifest"));
    fs::create_directory(Path("src/manifest"));
    MakeForm();
    EXPECT_THAT(Boxes, ElementsAre(Error("Cannot open the install script \"" + SrcDir() +
                                         "manifest\": Is a directory")));
    EXPECT_TRUE(Form->ScriptUnusable());
    EXPECT_TRUE(Form->ProgramEnded());
}

// A script whose install section the install would skip cannot be installed from the form either: it shows
// why and the program ends with 1, so that OK can never report "Done with install" for it.
TEST_F(InsFrmTest, AnInstallSectionTheInstallWouldSkipIsShownAndEndsTheProgram) {
    WriteManifest("install\ncopy prog.sh\nend\n");
    MakeForm();
    EXPECT_THAT(Boxes, ElementsAre(Error("The install script \"" + SrcDir() +
                                         "manifest\" cannot be carried out: the install section must follow "
                                         "a defaults section and its \"end\"")));
    EXPECT_TRUE(Form->ScriptUnusable());
    EXPECT_TRUE(Form->ProgramEnded());
}

TEST_F(InsFrmTest, MkIconBoxEnablesTheGroupSettings) {
    MakeForm();
    auto* MkIconLbl = Find<QLabel>("MkIconLbl");
    for (const bool Checked : {false, true, false}) {
        Click(MkIconBox());
        EXPECT_EQ(MkIconBox()->isChecked(), Checked);
        EXPECT_EQ(MkIconLbl->isEnabled(), Checked);
        EXPECT_EQ(GrpCombo()->isEnabled(), Checked);
    }
}

// OK installs into the folder as typed; the install section reaches it and the group through the variables.
TEST_F(InsFrmTest, OkInstallsIntoTheChosenFolderAndGroup) {
    WriteFile(Root / "src" / "prog.sh", "#!/bin/sh\n");
    fs::permissions(Root / "src" / "prog.sh", fs::perms::owner_all);
    WriteManifest("defaults\n$name = Prog\n$dstdir = $home/default\n$group = Default\nend\n"
                  "install\n"
                  "copy prog.sh\n"
                  "mkdir $dstdir/$group\n"
                  "copy prog.sh $dstdir/$group\n"
                  "icon Prog $dstdir/prog.sh\n"
                  "end\n");
    MakeForm();
    const std::string Folder = Path("Chosen/Folder").string();
    GrpCombo()->setEditText("Chosen Group");
    InstallInto(Folder);
    EXPECT_THAT(Boxes, ElementsAre(Information("Done with install")));
    EXPECT_TRUE(Form->ProgramEnded());
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->Installer().State().InstallDir, Folder);
    EXPECT_TRUE(fs::exists(Path("Chosen/Folder/prog.sh")));
    EXPECT_TRUE(fs::exists(Path("Chosen/Folder/Chosen Group/prog.sh")));
    EXPECT_FALSE(fs::exists(Path("home/default")));
    if (!HaveMenuReader())
        GTEST_SKIP() << "/usr/bin/python3 with the xdg module is needed to read the menu";
    const auto Groups = MenuGroups();
    ASSERT_EQ(Groups.size(), 1u);
    EXPECT_EQ(Groups[0].Name, "Chosen Group");
    ASSERT_EQ(Groups[0].Items.size(), 2u);
    EXPECT_EQ(Groups[0].Items[0].Name, "Prog");
    EXPECT_THAT(Groups[0].Items[0].Argv, ElementsAre(Folder + "/prog.sh"));
    EXPECT_EQ(Groups[0].Items[1].Name, "Uninstall Prog");
}

// Browse... stands beside the folder field, clear of every other component, and opens the folder dialog on
// the typed folder or the nearest folder above it that exists; the folder chosen replaces the typed one, and
// a dialog left without a choice changes nothing.
TEST_F(InsFrmTest, BrowseChoosesTheFolderFromTheNearestExistingOne) {
    fs::create_directories(Path("home/Games"));
    MakeForm();
    const QWidget* Browse = Find<QPushButton>("BrowseBtn");
    ASSERT_NE(Browse, nullptr);
    EXPECT_EQ(Browse->geometry().right(), DstDirEdit()->geometry().right());
    EXPECT_TRUE(Form->rect().contains(Browse->geometry()));
    for (const QWidget* Other : Form->findChildren<QWidget*>()) {
        if (Other != Browse && Other->parentWidget() == Form.get() && Other->isVisible()) {
            EXPECT_FALSE(Other->geometry().intersects(Browse->geometry()))
                << Other->objectName().toStdString();
        }
    }
    struct TCase {
        const char* What;
        std::string Typed;
        std::string StartExpected;
        QString Chosen;
        std::string Result;
    };
    const std::string Home = Path("home").string();
    for (const TCase& Case : std::vector<TCase>{
             {"an existing folder", Home + "/Games", Home + "/Games", "/opt/games", "/opt/games"},
             {"a folder yet to be made", "~/Games/Kelvarn/new", Home + "/Games", "/srv/k", "/srv/k"},
             {"nothing typed", "", Home, "/x", "/x"},
             {"the dialog cancelled", Home + "/Games/k", Home + "/Games", "", Home + "/Games/k"},
         }) {
        SCOPED_TRACE(Case.What);
        std::vector<std::string> Starts;
        SetFolderHandler([&](const QString& Start) {
            Starts.push_back(Start.toStdString());
            return Case.Chosen;
        });
        DstDirEdit()->setText(QString::fromStdString(Case.Typed));
        Click(Find<QPushButton>("BrowseBtn"));
        EXPECT_THAT(Starts, ElementsAre(Case.StartExpected));
        EXPECT_EQ(DstDirEdit()->text().toStdString(), Case.Result);
    }
    SetFolderHandler({});
    EXPECT_TRUE(Boxes.empty());
}

// The folder field as a Linux user types it: "~/" is the home folder, also for the notice of an install to
// update, and a '\\' is a character of a folder's name, carried into the launcher; the script's own folder,
// left as it stands in the field, keeps its '\\' as separators.
TEST_F(InsFrmTest, TheFolderFieldTakesTildeAndBackslashAsTypedOnLinux) {
    const fs::path Started = Path("started.txt");
    WriteFile(Path("src/prog.sh"), "#!/bin/sh\nprintf '%s\\n' \"$0\" > '" + Started.string() + "'\n");
    fs::permissions(Path("src/prog.sh"), fs::perms::owner_all);
    WriteManifest("defaults\n$name = Prog\n$group = Tools\n$dstdir = $home\\script\\dir\nend\n"
                  "install\ncopy prog.sh\nicon Prog $dstdir/prog.sh\nend\n");
    MakeForm();
    Click(OkBtn()); // the script's folder, as it stands in the field
    EXPECT_TRUE(fs::exists(Path("home/script/dir/prog.sh")));

    const std::string Typed = Path("home/back\\slash").string();
    MakeForm();
    DstDirEdit()->setText("~/script/dir");
    EXPECT_EQ(Find<QLabel>("UpdateLbl")->text().toStdString(),
              "Prog is already installed here; it will be updated");
    DstDirEdit()->setText(QString::fromStdString(Typed));
    EXPECT_EQ(Find<QLabel>("UpdateLbl")->text().toStdString(), "");
    Click(OkBtn());
    EXPECT_THAT(Boxes, ElementsAre(Information("Done with install"), Information("Done with install")));
    EXPECT_TRUE(fs::exists(Typed + "/prog.sh"));
    EXPECT_FALSE(fs::exists(Path("home/back")));
    // Each launcher's command as GLib reads it (GNOME's menu starts it so), and the launcher valid.
    std::vector<std::string> Commands;
    for (const char* Folder : {"data/applications", "data/install-applications"}) {
        for (const auto& Launcher : fs::directory_iterator(Path(Folder))) {
            const TProgramResult Read = RunProgram(
                {"/usr/bin/python3", "-c",
                 "import sys, gi; gi.require_version('Gio', '2.0'); from gi.repository import Gio, GLib\n"
                 "app = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])\n"
                 "print('|'.join(GLib.shell_parse_argv(app.get_commandline())[1]))",
                 Launcher.path().string()});
            if (Read.ExitCode != 0)
                GTEST_SKIP() << "GLib's Python binding (python3-gi) is needed: " << Read.Err;
            Commands.push_back(Read.Out);
            const TProgramResult Check =
                RunProgram({"desktop-file-validate", "--no-hints", Launcher.path().string()});
            EXPECT_EQ(Check.ExitCode, 0) << Check.Out << Check.Err;
        }
    }
    EXPECT_THAT(Commands, ::testing::Contains(Typed + "/prog.sh\n"));
    EXPECT_THAT(Commands, ::testing::Contains(Typed + "/.install/install|--uninstall|" + Typed + "\n"));
    // Started the way the desktop starts it.
    fs::remove(Started);
    for (const auto& Launcher : fs::directory_iterator(Path("data/applications"))) {
        if (ReadFile(Launcher.path()).find("back") != std::string::npos) {
            const TProgramResult Launch = RunProgram({"gio", "launch", Launcher.path().string()});
            EXPECT_EQ(Launch.ExitCode, 0) << Launch.Err;
        }
    }
    for (int Waited = 0; Waited < 100 && !fs::exists(Started); ++Waited)
        QTest::qWait(50);
    EXPECT_EQ(ReadFile(Started), Typed + "/prog.sh\n");
}

// After an install that made a menu item the Done box offers "Start <product> now": ticked, the program
// starts as its launcher would (in the home folder, in a session of its own, not awaited); unticked, or
// without a menu item, nothing starts.
TEST_F(InsFrmTest, TheDoneBoxOffersToStartTheInstalledProgram) {
    const fs::path Started = Path("started.txt");
    WriteFile(Path("src/prog.sh"), "#!/bin/sh\necho \"$0 $(pwd) $(awk '{print $6}' /proc/$$/stat) $$\" >> '" +
                                       Started.string() + "'\n");
    fs::permissions(Path("src/prog.sh"), fs::perms::owner_all);
    WriteManifest("defaults\n$name = Widgets\n$group = Tools\nend\ninstall\ncopy prog.sh\n"
                  "icon Widgets $dstdir/prog.sh\nend\n");
    struct TCase {
        const char* Folder;
        bool Icons;
        bool Ticked;
        std::vector<std::string> Offers; // the check box texts shown
    };
    for (const TCase& Case : std::vector<TCase>{
             {"unticked", true, false, {"Start Widgets now"}},
             {"no-icons", false, true, {}},
             {"ticked", true, true, {"Start Widgets now"}},
         }) {
        SCOPED_TRACE(Case.Folder);
        std::vector<std::string> Offers;
        SetCheckBoxHandler([&](const QString& Text) {
            Offers.push_back(Text.toStdString());
            return Case.Ticked;
        });
        MakeForm();
        if (!Case.Icons)
            Click(MkIconBox());
        InstallInto(Path(Case.Folder).string());
        EXPECT_EQ(Offers, Case.Offers);
        EXPECT_THAT(Boxes, ElementsAre(Information("Done with install")));
        Boxes.clear();
    }
    SetCheckBoxHandler({});
    for (int Waited = 0; Waited < 100 && !fs::exists(Started); ++Waited)
        QTest::qWait(50);
    // The unticked install came first: a program it started would have written before this one.
    const std::string Runs = ReadFile(Started);
    EXPECT_EQ(std::count(Runs.begin(), Runs.end(), '\n'), 1) << Runs;
    std::istringstream Line(Runs);
    std::string Program, Folder, Session, Pid;
    Line >> Program >> Folder >> Session >> Pid;
    EXPECT_EQ(Program, Path("ticked/prog.sh").string());
    EXPECT_EQ(Folder, Path("home").string());
    EXPECT_EQ(Session, Pid) << "not the leader of a session of its own";
}

TEST_F(InsFrmTest, UntickedMkIconBoxMakesNoGroup) {
    WriteManifest("defaults\n$group = Tools\nend\ninstall\nicon Prog /bin/true\nend\n");
    MakeForm();
    Click(MkIconBox());
    InstallInto(Path("dst").string());
    EXPECT_THAT(Boxes, ElementsAre(Information("Done with install")));
    EXPECT_EQ(Form->Installer().State().IconCount, 0);
    EXPECT_FALSE(MenuFilesWritten());
}

TEST_F(InsFrmTest, CancelAndClosingEndWithoutInstalling) {
    for (const char* Way : {"Cancel", "Escape", "close"}) {
        WriteManifest("defaults\n$dstdir = " + Path("dst").string() +
                      "\nend\ninstall\nmkdir $dstdir/x\nend\n");
        MakeForm();
        if (std::string(Way) == "Cancel")
            Click(CancelBtn());
        else if (std::string(Way) == "Escape") {
            Form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
            QTest::keyClick(DstDirEdit(), Qt::Key_Escape);
        } else
            Form->close();
        EXPECT_TRUE(Form->ProgramEnded()) << Way;
        EXPECT_FALSE(Form->isVisible()) << Way;
        EXPECT_FALSE(fs::exists(Path("dst"))) << Way;
        EXPECT_TRUE(Boxes.empty()) << Way;
    }
}

// While the install runs (copying, then awaiting a program) the form shows its progress and neither OK, nor
// closing the window starts anything; Cancel can stop the copies, but not the wait for a started program.
TEST_F(InsFrmTest, WhileInstallingTheFormShowsProgressAndRefusesInput) {
    WriteFile(Root / "src" / "big.bin", std::string(3 << 20, 'b'));
    // The awaited program says it has started, then runs until the test lets it end (20 seconds at most).
    WriteFile(Root / "src" / "await.sh",
              "touch started; i=0\n"
              "while [ ! -e go ] && [ $i -lt 2000 ]; do sleep 0.01; i=$((i + 1)); done\n");
    WriteManifest(
        "defaults\nend\ninstall\ncopy big.bin\ncopy await.sh\nrun sh await.sh\nmkdir $dstdir/after\n"
        "end\n");
    MakeForm();
    struct TSeen {
        bool Progress = false, OkEnabled = true, CancelEnabled = true, SettingsShown = true,
             FolderReadOnly = false;
        QString Text, Counts;
        Qt::CursorShape Cursor = Qt::ArrowCursor;
    } WhileCopying, WhileWaiting;
    auto Look = [this](TSeen& Seen) {
        Seen.Progress = Find<QProgressBar>("ProgressBar")->isVisible();
        Seen.Text = Find<QLabel>("ProgressLbl")->text();
        Seen.Counts = Find<QLabel>("CountsLbl")->text();
        Seen.OkEnabled = OkBtn()->isEnabled();
        Seen.CancelEnabled = CancelBtn()->isEnabled();
        Seen.SettingsShown = MkIconBox()->isVisible();
        Seen.FolderReadOnly = DstDirEdit()->isReadOnly();
        Seen.Cursor = Form->cursor().shape();
    };
    QTimer::singleShot(0, Form.get(), [&] { Look(WhileCopying); }); // runs at the copy's first progress
    QTimer AwaitStart;                                              // looks while the program is awaited
    QObject::connect(&AwaitStart, &QTimer::timeout, Form.get(), [&] {
        if (!fs::exists(Path("dst/started")))
            return;
        AwaitStart.stop();
        Look(WhileWaiting);
        Click(OkBtn());
        Click(CancelBtn());
        QTest::keyClick(Form.get(), Qt::Key_Return);
        Form->close();
        WriteFile(Path("dst/go"), "");
    });
    AwaitStart.start(5);
    InstallInto(Path("dst").string());

    EXPECT_TRUE(WhileCopying.Progress);
    EXPECT_EQ(WhileCopying.Text, "Copying big.bin");
    EXPECT_EQ(WhileCopying.Counts, "0 of 2 files, 0 bytes of 3.1 MB");
    EXPECT_FALSE(WhileCopying.SettingsShown);
    EXPECT_EQ(WhileCopying.Cursor, Qt::WaitCursor);
    EXPECT_FALSE(WhileCopying.OkEnabled);
    EXPECT_TRUE(WhileCopying.CancelEnabled);
    EXPECT_FALSE(WhileWaiting.OkEnabled);
    EXPECT_FALSE(WhileWaiting.CancelEnabled);
    EXPECT_EQ(WhileWaiting.Cursor, Qt::WaitCursor);
    EXPECT_TRUE(WhileCopying.FolderReadOnly);
    EXPECT_TRUE(WhileWaiting.FolderReadOnly);
    // One install ran to its end, and it ran past the awaited program.
    EXPECT_THAT(Boxes, ElementsAre(Information("Done with install")));
    EXPECT_TRUE(fs::is_directory(Path("dst/after")));
}

// A failed install shows its error and is undone; the form stays open, and OK starts a whole install again
// from a freshly read script.
TEST_F(InsFrmTest, ErrorIsShownAndTheFormStaysOpen) {
    WriteFile(Root / "src" / "a.txt", "a");
    WriteFile(Root / "blocker", "a file where a folder should be");
    WriteManifest("defaults\nend\ninstall\ncopy a.txt\nend\n");
    MakeForm();
    const std::string Folder = Path("blocker/dst").string();
    InstallInto(Folder);
    EXPECT_THAT(Boxes, ElementsAre(Error("Error creating folder \"" + Folder + "\": Not a directory")));
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->ProgramEnded());
    EXPECT_TRUE(OkBtn()->isEnabled());
    EXPECT_TRUE(CancelBtn()->isEnabled());
    EXPECT_EQ(Form->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(MkIconBox()->isVisible());
    EXPECT_FALSE(Find<QProgressBar>("ProgressBar")->isVisible());

    fs::remove(Path("blocker"));
    Click(OkBtn());
    EXPECT_EQ(Boxes.back(), Information("Done with install"));
    EXPECT_EQ(ReadFile(Path("blocker/dst/a.txt")), "a");
    EXPECT_TRUE(Form->ProgramEnded());
}

// Cancel during a large copy asks first; No goes on, Yes stops after the current block and undoes the
// install, and the form can install again.
TEST_F(InsFrmTest, CancelDuringTheCopyStopsAndUndoesTheInstall) {
    WriteFile(Root / "src" / "big.bin", std::string(64 << 20, 'b'));
    WriteFile(Root / "src" / "first.txt", "new first");
    WriteManifest("defaults\nend\ninstall\ncopy first.txt\nmkdir $dstdir/sub\ncopy big.bin\nend\n");
    WriteFile(Path("dst/first.txt"), "old first");
    MakeForm();
    std::vector<std::string> Questions;
    // The folder holds a file of the user's: the form asks first, once.
    std::vector<bool> Answers{true, false, true};
    SetQuestionHandler([&](const QString& Text) {
        Questions.push_back(Text.toStdString());
        const bool Answer = Answers.front();
        Answers.erase(Answers.begin());
        return Answer;
    });
    int Presses = 0;
    std::function<void()> PressCancel = [&] {
        if (++Presses <= 2)
            Click(CancelBtn());
        if (Presses < 2)
            QTimer::singleShot(0, Form.get(), PressCancel);
    };
    QTimer::singleShot(0, Form.get(), PressCancel); // runs at the copy's first progress
    InstallInto(Path("dst").string());
    SetQuestionHandler(NoQuestion);

    EXPECT_THAT(
        Questions,
        ElementsAre("The folder \"" + Path("dst").string() + "\" is not empty. Install into it anyway?",
                    "Stop the installation? Everything installed so far will be removed.",
                    "Stop the installation? Everything installed so far will be removed."));
    EXPECT_THAT(Boxes, ElementsAre(Information("The installation was stopped; nothing was changed.")));
    Boxes.clear();
    EXPECT_FALSE(Form->ProgramEnded());
    EXPECT_EQ(ReadFile(Path("dst/first.txt")), "old first");
    std::vector<std::string> Left;
    for (const auto& Entry : fs::directory_iterator(Path("dst")))
        Left.push_back(Entry.path().filename().string());
    EXPECT_THAT(Left, ElementsAre("first.txt"));
    EXPECT_TRUE(OkBtn()->isEnabled());

    Click(OkBtn());
    EXPECT_THAT(Boxes, ElementsAre(Information("Done with install")));
    EXPECT_EQ(ReadFile(Path("dst/first.txt")), "new first");
    EXPECT_EQ(ReadFile(Path("dst/.install/replaced/first.txt")), "old first"); // the user's, kept
    EXPECT_EQ(fs::file_size(Path("dst/big.bin")), 64u << 20);
}

TEST_F(InsFrmTest, RefusedFolderLeavesOkUsable) {
    MakeForm();
    InstallInto(Path("x").string() + std::string(300, 'y'));
    EXPECT_THAT(Boxes, ElementsAre(Error("The path to install to is longer than 255 characters")));
    EXPECT_TRUE(OkBtn()->isEnabled());
    EXPECT_FALSE(DstDirEdit()->isReadOnly()) << "the refused folder cannot be corrected";
    InstallInto(Path("dst").string());
    EXPECT_EQ(Boxes.back(), Information("Done with install"));
}

TEST_F(InsFrmTest, StartUpErrorIsShownAndTheFormStillWorks) {
    WriteManifest("defaults\n$name = Early\n$count = 99999999999\n$dstdir = never\nend\n");
    MakeForm();
    EXPECT_THAT(Boxes, ElementsAre(Error("'99999999999' is not a valid integer value")));
    EXPECT_EQ(NameText(), "Installing: <NAME>"); // the rest of the start-up did not run
    EXPECT_EQ(DstDirEdit()->text(), "");
    Click(CancelBtn());
    EXPECT_TRUE(Form->ProgramEnded());
}

} // namespace

namespace {

// The form's keys: OK is the default button, Enter presses the focused button, and an open drop-down list
// keeps the keys typed into it.
TEST_F(InsFrmTest, EnterAndEscapeActOnTheRightControl) {
    MakeOlderGroup();
    struct TCase {
        const char* What;
        std::function<void()> Keys;
        bool Installed, Ended;
        const char* Group; // the combo's text afterwards
    };
    const std::vector<TCase> Cases = {
        {"Enter in the folder", [this] { QTest::keyClick(DstDirEdit(), Qt::Key_Return); }, true, true,
         "Typed"},
        {"Enter on the focused Cancel",
         [this] {
             CancelBtn()->setFocus();
             QTest::keyClick(CancelBtn(), Qt::Key_Return);
         },
         false, true, "Typed"},
        {"Enter in the open list",
         [this] {
             GrpCombo()->showPopup();
             QTest::keyClick(GrpCombo()->view(), Qt::Key_Down);
             QTest::keyClick(GrpCombo()->view(), Qt::Key_Return);
         },
         false, false, "Older Group"},
        {"Escape in the open list",
         [this] {
             GrpCombo()->showPopup();
             QTest::keyClick(GrpCombo()->view(), Qt::Key_Escape);
         },
         false, false, "Typed"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        WriteManifest("defaults\n$dstdir = " + Path("dst").string() +
                      "\nend\ninstall\nmkdir $dstdir/x\nend\n");
        MakeForm();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        EXPECT_TRUE(OkBtn()->isDefault());
        GrpCombo()->setEditText("Typed");
        DstDirEdit()->setFocus();
        Case.Keys();
        EXPECT_EQ(fs::exists(Path("dst/x")), Case.Installed);
        EXPECT_EQ(Form->ProgramEnded(), Case.Ended);
        EXPECT_FALSE(GrpCombo()->view()->isVisible());
        if (!Case.Ended) {
            EXPECT_EQ(GrpCombo()->currentText().toStdString(), Case.Group);
            EXPECT_TRUE(Boxes.empty());
        }
        Form.reset();
        Boxes.clear();
        fs::remove_all(Path("dst"));
    }
}

// An empty folder is refused before anything is done; the form stays usable.
TEST_F(InsFrmTest, EmptyFolderIsRefusedAndOkStaysUsable) {
    WriteManifest("defaults\nend\ninstall\nmkdir made\nend\n");
    MakeForm();
    InstallInto("");
    EXPECT_THAT(Boxes, ElementsAre(Error("The path to install to is empty")));
    EXPECT_TRUE(OkBtn()->isEnabled());
    EXPECT_FALSE(Form->ProgramEnded());
    EXPECT_FALSE(fs::exists(Path("work/made")));
    InstallInto("~/Typed");
    EXPECT_EQ(Boxes.back(), Information("Done with install"));
    EXPECT_TRUE(fs::is_directory(Path("home/Typed")));
}

// A folder holding another product's install is refused with the error box; OK stays usable.
TEST_F(InsFrmTest, AFolderOfAnotherProductIsRefusedAndOkStaysUsable) {
    WriteFile(Path("shared/.install/log"),
              "format 1\nproduct Other\nfolder " + Path("shared").string() + "\n");
    WriteManifest("defaults\n$name = Mine\nend\ninstall\nmkdir $dstdir/made\nend\n");
    MakeForm();
    SetQuestionHandler([](const QString&) { return true; });
    InstallInto(Path("shared").string());
    SetQuestionHandler(NoQuestion);
    EXPECT_THAT(Boxes, ElementsAre(Error("The folder \"" + Path("shared").string() +
                                         "\" holds another product, \"Other\"; choose another folder")));
    EXPECT_FALSE(fs::exists(Path("shared/made")));
    EXPECT_TRUE(OkBtn()->isEnabled());
    InstallInto(Path("dst").string());
    EXPECT_EQ(Boxes.back(), Information("Done with install"));
}

// A folder that holds files and no install of this product: the form asks once; No installs nothing, and
// after Yes a second try asks no more.
TEST_F(InsFrmTest, ANotEmptyFolderIsAskedAboutOnce) {
    WriteFile(Path("src/a.txt"), "alpha");
    WriteFile(Path("dst/mine.txt"), "the user's");
    WriteFile(Path("blocker"), "a file where the sub folder should be");
    WriteManifest("defaults\nend\ninstall\ncopy a.txt\ncopy a.txt $dstdir/sub\nend\n");
    MakeForm();
    std::vector<std::string> Questions;
    std::vector<bool> Answers{false, true};
    SetQuestionHandler([&](const QString& Text) {
        Questions.push_back(Text.toStdString());
        const bool Answer = Answers.front();
        Answers.erase(Answers.begin());
        return Answer;
    });
    const std::string Question =
        "The folder \"" + Path("dst").string() + "\" is not empty. Install into it anyway?";
    InstallInto(Path("dst").string());
    EXPECT_THAT(Questions, ElementsAre(Question));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_FALSE(fs::exists(Path("dst/a.txt")));
    InstallInto(Path("dst").string()); // Yes; the copy into sub fails, as sub is missing
    EXPECT_EQ(Boxes.size(), 1u);
    fs::create_directory(Path("dst/sub"));
    InstallInto(Path("dst").string());
    SetQuestionHandler(NoQuestion);
    EXPECT_THAT(Questions, ElementsAre(Question, Question));
    EXPECT_EQ(Boxes.back(), Information("Done with install"));
    EXPECT_EQ(ReadFile(Path("dst/a.txt")), "alpha");
}

// A second try goes on from where the start-up pass stopped: the defaults' run is not carried out again, and
// the variables are as the start-up pass left them, not as the failed try changed them.
TEST_F(InsFrmTest, ASecondTryGoesOnFromTheDefaultsEnd) {
    WriteFile(Path("src/count.sh"), "echo run >> \"$(dirname \"$0\")/../runs.txt\"\n");
    WriteManifest("defaults\n$where = first\nrun /bin/sh $srcdir\"count.sh\"\nend\n"
                  "install\nmkdir $dstdir/$where\n$where = changed\ncopy count.sh $dstdir/sub\nend\n");
    MakeForm();
    InstallInto(Path("dst").string());
    ASSERT_EQ(Boxes.size(), 1u); // the copy finds no folder sub
    fs::create_directories(Path("dst/sub"));
    SetQuestionHandler([](const QString&) { return true; }); // dst is not empty now
    InstallInto(Path("dst").string());
    SetQuestionHandler(NoQuestion);
    EXPECT_EQ(Boxes.back(), Information("Done with install"));
    EXPECT_EQ(ReadFile(Path("runs.txt")), "run\n");
    EXPECT_TRUE(fs::is_directory(Path("dst/first")));
    EXPECT_FALSE(fs::exists(Path("dst/changed")));
}

// Closing the window during an install asks as Cancel does; Yes stops and undoes the install.
TEST_F(InsFrmTest, ClosingTheWindowDuringAnInstallAsksToStop) {
    WriteFile(Root / "src" / "big.bin", std::string(32 << 20, 'b'));
    WriteManifest("defaults\nend\ninstall\ncopy big.bin\nend\n");
    MakeForm();
    std::vector<std::string> Questions;
    SetQuestionHandler([&](const QString& Text) {
        Questions.push_back(Text.toStdString());
        return true;
    });
    QTimer::singleShot(0, Form.get(), [this] { Form->close(); }); // runs at the copy's first progress
    InstallInto(Path("dst").string());
    SetQuestionHandler(NoQuestion);
    EXPECT_THAT(Questions,
                ElementsAre("Stop the installation? Everything installed so far will be removed."));
    EXPECT_THAT(Boxes, ElementsAre(Information("The installation was stopped; nothing was changed.")));
    EXPECT_FALSE(fs::exists(Path("dst")));
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->ProgramEnded());
}

// The form reads a Windows-1252 script as the silent install does: the folder it shows and installs into is
// the UTF-8 one.
TEST_F(InsFrmTest, AWindows1252ScriptShowsAndInstallsItsUtf8Folder) {
    WriteManifest("defaults\n$dstdir = " + Path("K\xfcnstler").string() +
                  "\nend\ninstall\nmkdir $dstdir/x\nend\n");
    MakeForm();
    EXPECT_EQ(DstDirEdit()->text().toStdString(), Path("K\xc3\xbcnstler").string());
    Click(OkBtn());
    EXPECT_EQ(Boxes.back(), Information("Done with install"));
    EXPECT_TRUE(fs::is_directory(Path("K\xc3\xbcnstler/x")));
}

// The uninstall form: Enter and Escape act as in the install form, its boxes are captioned "Uninstall", and a
// folder without an install says so instead of naming the log it lacks.
TEST_F(InsFrmTest, TheUninstallFormTakesTheKeysAndSaysWhatIsNotInstalled) {
    WriteFile(Root / "src" / "a.txt", "a");
    WriteManifest("defaults\n$name = Prog\nend\ninstall\ncopy a.txt\nend\n");
    const std::string Folder = Path("dst").string();
    struct TCase {
        const char* What;
        Qt::Key Key;
        bool FocusCancel;
        bool Removed;
    };
    for (const TCase& Case : {TCase{"Escape", Qt::Key_Escape, false, false},
                              TCase{"Enter on the focused Cancel", Qt::Key_Return, true, false},
                              TCase{"Enter", Qt::Key_Return, false, true}}) {
        SCOPED_TRACE(Case.What);
        TInstaller Installer;
        Installer.ReadDefaults(SrcDir());
        Installer.Install(Folder, "", false);
        TUninstallForm Uninstall(PlanUninstall(Folder));
        Uninstall.show();
        Uninstall.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Uninstall));
        EXPECT_EQ(Uninstall.windowTitle(), "Uninstall");
        EXPECT_EQ(ApplicationTitle(), "Uninstall");
        QWidget* Target = &Uninstall;
        if (Case.FocusCancel)
            Target = Uninstall.findChild<QPushButton*>(QStringLiteral("CancelBtn"));
        Target->setFocus();
        QTest::keyClick(Target, Case.Key);
        EXPECT_TRUE(Uninstall.ProgramEnded());
        EXPECT_EQ(fs::exists(Path("dst/a.txt")), !Case.Removed);
        EXPECT_EQ(Boxes, Case.Removed ? std::vector<TShownBox>{Information("Done with uninstall")}
                                      : std::vector<TShownBox>{});
        Boxes.clear();
    }
    // A second uninstall. This test program has no script beside it to name its product.
    EXPECT_EQ(PlanUninstallOrShowError(Folder), std::nullopt);
    EXPECT_THAT(Boxes, ElementsAre(Error("The program is not installed in \"" + Folder + "\"")));
    SetBoxTitle(QStringLiteral("Install"));
}

} // namespace
} // namespace install
