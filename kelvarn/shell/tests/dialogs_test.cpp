// The legend and about windows: built at their first use, shown once and brought to the front, their rows,
// and the modal about box.
#include "form_fixture.h"
#include "shell/about_box.h"
#include "shell/art/artwork.h"
#include "shell/beside_dialog.h"
#include "shell/keys_box.h"
#include "shell/legend_dlg.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kelvarn {

namespace {
template <class TDialog> int Windows(bool OnlyVisible) {
    int Count = 0;
    for (QWidget* Window : QApplication::topLevelWidgets())
        if (qobject_cast<TDialog*>(Window) != nullptr && (Window->isVisible() || !OnlyVisible))
            ++Count;
    return Count;
}

int VisibleLegends() {
    return Windows<TLegendDlg>(true);
}
} // namespace

class TDialogTest : public TFormTest {
protected:
    void OpenWithDialogs() {
        Folder.WriteBoard(0, BoardWith({{{4, 4}, '@'}}));
        Folder.WriteNumberedText(0, 12);
        Open();
    }
};

// Start-up does not build the secondary windows; the first use of each builds it, and it is kept from then on
// and goes with the main window.
TEST_F(TDialogTest, DialogsAreBuiltAtTheirFirstUseAndKept) {
    OpenWithDialogs();
    EXPECT_EQ(Form->Legend(), nullptr);
    EXPECT_EQ(Form->About(), nullptr);
    EXPECT_EQ(Windows<TLegendDlg>(false), 0);
    EXPECT_EQ(Windows<TAboutBox>(false), 0);

    MenuItem("LegendMItm")->trigger();
    const TLegendDlg* Legend = Form->Legend();
    ASSERT_NE(Legend, nullptr);
    Legend->findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
    MenuItem("LegendMItm")->trigger();
    EXPECT_EQ(Form->Legend(), Legend) << "showing the legend again built a new one";
    EXPECT_EQ(Windows<TLegendDlg>(false), 1);

    QTimer::singleShot(0, Form.get(), [] {
        if (QWidget* Box = QApplication::activeModalWidget())
            Box->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    MenuItem("AboutMItm")->trigger();
    EXPECT_NE(Form->About(), nullptr);
    EXPECT_EQ(Windows<TAboutBox>(false), 1);

    Form.reset();
    EXPECT_EQ(Windows<TLegendDlg>(false), 0) << "the legend outlived the main window";
    EXPECT_EQ(Windows<TAboutBox>(false), 0) << "the about box outlived the main window";
}

TEST_F(TDialogTest, LegendIsShownOnceAndBroughtToTheFront) {
    OpenWithDialogs();
    MenuItem("LegendMItm")->trigger();
    ASSERT_NE(Form->Legend(), nullptr);
    TLegendDlg& Legend = *Form->Legend();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Legend));
    EXPECT_EQ(VisibleLegends(), 1);
    const QPoint Placed = Legend.pos();

    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    MenuItem("LegendMItm")->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Legend));
    EXPECT_EQ(VisibleLegends(), 1);
    EXPECT_EQ(Legend.pos(), Placed);

    // The main window keeps playing while the legend is open.
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QTest::keyClick(static_cast<QWidget*>(HlpBar()), 'l');
    EXPECT_EQ(Game().PlayerX, 5);

    Legend.findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
    EXPECT_FALSE(Legend.isVisible());
    EXPECT_EQ(HelpLabelTexts().front(), "line 1");
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

// The keys pressed in the legend play as on the board: moves, waits, the scroll keys and the window's
// shortcuts (undo); Escape hides the legend.
TEST_F(TDialogTest, KeysPressedInTheLegendPlay) {
    Folder.WriteBoard(0, BoardWith({{{4, 4}, '@'}}), "30");
    Folder.WriteNumberedText(0, 20);
    Open();
    MenuItem("LegendMItm")->trigger();
    TLegendDlg& Legend = *Form->Legend();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Legend));
    QWidget* Target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &Legend;
    EXPECT_EQ(Target->window(), &Legend);

    QTest::keyClick(Target, 'l');
    QTest::keyClick(Target, Qt::Key_Down);
    QTest::keyClick(Target, ' ');
    EXPECT_EQ(Game().PlayerX, 5);
    EXPECT_EQ(Game().PlayerY, 5);
    EXPECT_EQ(Game().TimeLeft, 27);
    QTest::keyClick(Target, Qt::Key_PageDown);
    EXPECT_EQ(HlpBar()->value(), 6);
    QTest::keyClick(Target, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Game().TimeLeft, 28) << "Ctrl+Z in the legend undid the wait";
    EXPECT_TRUE(Legend.isVisible());
    QTest::keyClick(Target, Qt::Key_Escape);
    EXPECT_FALSE(Legend.isVisible());
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

// The legend opens beside the main window: on its right where the screen has room, else on another side,
// and where no side has room, where it covers the least of the board.
TEST(PlaceBeside, OpensBesideTheMainWindowAndOffTheBoard) {
    const QSize Legend(420, 460);
    const QRect Main(0, 0, 650, 480);
    const QRect Board(30, 200, 480, 200);
    struct TCase {
        const char* Name;
        QRect Screen;
        QRect Main;
        QPoint Expected;
    };
    const TCase Cases[] = {
        {"RightOfIt", {0, 0, 1280, 1024}, Main, {650, 0}},
        {"LeftOfIt", {0, 0, 1280, 1024}, Main.translated(700, 100), {280, 100}},
        {"BelowIt", {0, 0, 800, 1024}, Main, {0, 480}},
        {"AboveIt", {0, 0, 800, 1024}, Main.translated(0, 500), {0, 40}},
        // No side has room: against the right side, pushed into the screen, it covers the least of the board.
        {"CoversTheLeastOfTheBoard", {0, 0, 800, 600}, Main, {380, 0}},
    };
    for (const TCase& Case : Cases) {
        const QRect ItsBoard = Board.translated(Case.Main.topLeft());
        const QPoint Placed = PlaceBeside(Legend, Case.Main, ItsBoard, Case.Screen);
        EXPECT_EQ(Placed, Case.Expected) << Case.Name;
        EXPECT_TRUE(Case.Screen.contains(QRect(Placed, Legend))) << Case.Name;
    }
}

namespace {
// The rows of the README's key table, as its reader sees them: without the backticks of its code spans.
std::vector<std::pair<std::string, std::string>> ReadmeKeyTable() {
    std::ifstream Readme(KELVARN_README);
    std::vector<std::pair<std::string, std::string>> Rows;
    bool InTable = false;
    for (std::string Line; std::getline(Readme, Line);) {
        if (Line == "| Key | What it does |") {
            InTable = true;
        } else if (InTable && Line.rfind("| ", 0) == 0) {
            std::erase(Line, '`');
            const std::size_t Middle = Line.find(" | ");
            Rows.emplace_back(Line.substr(2, Middle - 2), Line.substr(Middle + 3, Line.size() - Middle - 5));
        } else if (InTable && Line != "|---|---|") {
            break;
        }
    }
    return Rows;
}
} // namespace

// Help / Keys lists every key as the README's key table does, row by row, in a window beside the main one
// whose keys play.
TEST_F(TDialogTest, KeysListIsTheReadmesKeyTable) {
    std::vector<std::pair<std::string, std::string>> Listed;
    for (const TKeyRow& Row : KeyRows())
        Listed.emplace_back(Row.Keys, Row.Action);
    EXPECT_EQ(Listed, ReadmeKeyTable());

    OpenWithDialogs();
    MenuItem("KeysMItm")->trigger();
    ASSERT_NE(Form->Keys(), nullptr);
    TKeysBox& Keys = *Form->Keys();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Keys));
    QStringList Shown;
    for (const QLabel* Label : Keys.findChildren<QLabel*>())
        Shown.append(Label->text());
    for (const TKeyRow& Row : KeyRows()) {
        EXPECT_TRUE(Shown.contains(QString::fromLatin1(Row.Keys))) << Row.Keys;
        EXPECT_TRUE(Shown.contains(QString::fromLatin1(Row.Action))) << Row.Action;
    }
    QTest::keyClick(&Keys, 'l');
    EXPECT_EQ(Game().PlayerX, 5);
    QTest::keyClick(&Keys, Qt::Key_Escape);
    EXPECT_FALSE(Keys.isVisible());
}

// Each row's picture is the legend picture of its cell kind, beside its caption.
TEST_F(TDialogTest, LegendRowsShowTheirKinds) {
    struct TRow {
        const char* Image;
        const char* Label;
        const char* Caption;
        TCellKind Kind;
    };
    const TRow Rows[] = {
        {"Image1", "PlyrLbl", "The player (you)", ckPlayer},
        {"Image11", "Label9", "Left Slider", ckLeftSlider},
        {"Image12", "Label10", "Ballon", ckBalloon},
        {"Image15", "Label13", "Teleporter", ckTeleporter},
        {"Image16", "Label14", "Teleport Arrival Spot", ckArrivalSpot},
        {"Image20", "Label18", "Cage", ckCage},
        {"Image22", "Label19", "Rug (thingy)", ckRug},
        {"Image21", "Label20", "Funky Dirt", ckFunkyDirt},
    };
    const TLegendDlg Legend;
    for (const TRow& Row : Rows) {
        SCOPED_TRACE(Row.Caption);
        const auto* Picture = Legend.findChild<QLabel*>(QString::fromLatin1(Row.Image));
        const auto* Caption = Legend.findChild<QLabel*>(QString::fromLatin1(Row.Label));
        ASSERT_NE(Picture, nullptr);
        ASSERT_NE(Caption, nullptr);
        EXPECT_EQ(Caption->text(), Row.Caption);
        EXPECT_EQ(Picture->pixmap().toImage().convertToFormat(QImage::Format_RGB32),
                  LegendPicture(Row.Kind).convertToFormat(QImage::Format_RGB32));
        EXPECT_EQ(Caption->y(), Picture->y() + 5);
        EXPECT_LE(Caption->geometry().right(), 400) << "the caption fits inside the frame";
    }
    EXPECT_EQ(Legend.size(), QSize(411, 428));
}

// The about box is modal, opens with the focus on OK, and OK closes it with the result 1.
TEST_F(TDialogTest, AboutBoxIsModal) {
    OpenWithDialogs();
    bool SawModal = false;
    QTimer::singleShot(0, Form.get(), [&] {
        TAboutBox* About = Form->About();
        ASSERT_NE(About, nullptr);
        SawModal = QApplication::activeModalWidget() == About;
        auto* OK = About->findChild<QPushButton*>(QStringLiteral("OKButton"));
        EXPECT_EQ(About->focusWidget(), OK);
        OK->click();
    });
    MenuItem("AboutMItm")->trigger();
    ASSERT_NE(Form->About(), nullptr);
    const TAboutBox& About = *Form->About();
    EXPECT_TRUE(SawModal);
    EXPECT_FALSE(About.isVisible());
    EXPECT_EQ(About.result(), 1);
    EXPECT_EQ(About.findChild<QLabel*>(QStringLiteral("ProductName"))->text(),
              "Quellor Tutorial - Version 1.0");
}

namespace {
// True when Shot shows every opaque pixel of Mark somewhere, with its top-left corner at one place.
bool ShowsOpaquePixels(const QImage& Shot, const QImage& Mark) {
    const QImage Argb = Mark.convertToFormat(QImage::Format_ARGB32);
    for (int Top = 0; Top + Argb.height() <= Shot.height(); ++Top)
        for (int Left = 0; Left + Argb.width() <= Shot.width(); ++Left) {
            bool Same = true;
            for (int Y = 0; Y < Argb.height() && Same; ++Y)
                for (int X = 0; X < Argb.width() && Same; ++X)
                    Same =
                        qAlpha(Argb.pixel(X, Y)) < 255 || Shot.pixel(Left + X, Top + Y) == Argb.pixel(X, Y);
            if (Same)
                return true;
        }
    return false;
}
} // namespace

// The OK button shows the check mark drawn with the other pictures, whatever the style's own OK icon is.
TEST_F(TDialogTest, AboutBoxOkButtonShowsTheCheckMark) {
    const TAboutBox About;
    auto* OK = About.findChild<QPushButton*>(QStringLiteral("OKButton"));
    ASSERT_NE(OK, nullptr);
    const QImage Mark = kelvarn::CheckMarkPicture();
    ASSERT_EQ(Mark.size(), QSize(16, 16));
    EXPECT_EQ(OK->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
              Mark.convertToFormat(QImage::Format_ARGB32));
    EXPECT_TRUE(ShowsOpaquePixels(OK->grab().toImage().convertToFormat(QImage::Format_ARGB32), Mark));
    EXPECT_EQ(OK->text(), "OK");
}
} // namespace kelvarn
