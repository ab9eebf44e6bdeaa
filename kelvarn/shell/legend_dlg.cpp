// The legend window: two columns of eleven rows, each a cell picture and its name.
#include "shell/legend_dlg.h"

#include "shell/art/artwork.h"
#include "shell/theme_colours.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <utility>

namespace kelvarn {

namespace {
// Builds a fixed-size window that pairs cell pictures with captions in two columns. Each column is
// a constant table; AddColumn turns one into labels at computed positions, and the constructor
// calls it once per table. The colours come from the application's palette, taken at construction
// and again when event sees that palette change, while the pictures are made once.
struct TLegendRow {
    const char* ImageName;
    const char* LabelName;
    const char* Caption;
    TCellKind Kind;
};

// Both tables and the loop in AddColumn share this length. Raising it for a row in one column
// needs a row in the other too, since an entry left out would be zero-filled, with null strings.
constexpr int LegendRows = 11;

constexpr std::array<TLegendRow, LegendRows> LeftColumn = {{
    {"Image1", "PlyrLbl", "The player (you)", ckPlayer},
    {"Image2", "MoneyLbl", "Money", ckMoney},
    {"Image3", "Label1", "Stone", ckStone},
    {"Image4", "Label2", "Dirt", ckDirt},
    {"Image5", "Label3", "Exit", ckExit},
    {"Image6", "Label4", "Brick Wall", ckBrickWall},
    {"Image7", "Label5", "Stone Wall", ckStoneWall},
    {"Image8", "Label6", "Right Arrow", ckRightArrow},
    {"Image9", "Label7", "Left Arrow", ckLeftArrow},
    {"Image10", "Label8", "Right Slider", ckRightSlider},
    {"Image11", "Label9", "Left Slider", ckLeftSlider},
}};

// The position in the table sets the place on screen, not the number in the name: Image22 stands
// above Image21.
constexpr std::array<TLegendRow, LegendRows> RightColumn = {{
    {"Image12", "Label10", "Ballon", ckBalloon},
    {"Image13", "Label11", "Poison", ckPoison},
    {"Image14", "Label12", "Time Capsule", ckTimeCapsule},
    {"Image15", "Label13", "Teleporter", ckTeleporter},
    {"Image16", "Label14", "Teleport Arrival Spot", ckArrivalSpot},
    {"Image17", "Label15", "Bomb", ckBomb},
    {"Image18", "Label16", "Monster", ckMonster},
    {"Image19", "Label17", "Baby Monster", ckBabyMonster},
    {"Image20", "Label18", "Cage", ckCage},
    {"Image22", "Label19", "Rug (thingy)", ckRug},
    {"Image21", "Label20", "Funky Dirt", ckFunkyDirt},
}};

// The labels become children of Dialog, which deletes them with itself. No layout is involved, so
// the positions are fixed pixels within the window.
void AddColumn(QWidget* Dialog, const std::array<TLegendRow, LegendRows>& Column, int PictureLeft) {
    for (int Row = 0; Row < LegendRows; ++Row) {
        const TLegendRow& Entry = Column[static_cast<std::size_t>(Row)];
        auto* Picture = new QLabel(Dialog);
        Picture->setObjectName(QString::fromLatin1(Entry.ImageName));
        Picture->setPixmap(QPixmap::fromImage(LegendPicture(Entry.Kind)));
        // Rows are 30 pixels apart: row 0 has its picture at y 30, row 10 at y 330. The caption
        // sits 25 pixels right of the picture's left edge and 5 lower, so in the left column it
        // starts at x 65.
        Picture->setGeometry(PictureLeft, 30 + 30 * Row, TileWidth, TileHeight);
        auto* Caption = new QLabel(QString::fromLatin1(Entry.Caption), Dialog);
        Caption->setObjectName(QString::fromLatin1(Entry.LabelName));
        Caption->move(PictureLeft + 25, 35 + 30 * Row);
        Caption->adjustSize();
    }
}
} // namespace

TLegendDlg::TLegendDlg(TKeyHandler Keys, QWidget* Parent) : TBesideDialog(std::move(Keys), Parent) {
    setObjectName(QStringLiteral("LegendDlg"));
    setWindowTitle(QStringLiteral("Quellor Legend"));
    setFixedSize(411, 428);
    setAutoFillBackground(true);
    TakeThemeColours();
    QFont Font(QStringLiteral("Sans Serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(11);
    Font.setBold(true);
    // Set before AddColumn runs, because adjustSize measures the captions in the font they inherit
    // from this window.
    setFont(Font);

    auto* Close = new QPushButton(QStringLiteral("Close"), this);
    Close->setObjectName(QStringLiteral("CloseBtn"));
    Close->setGeometry(160, 392, 89, 25);
    // Clicked, never focused: the space bar and the other keys pressed in the legend play.
    Close->setFocusPolicy(Qt::NoFocus);
    connect(Close, &QPushButton::clicked, this, &TLegendDlg::CloseBtnClick);

    // Made before the columns, since later siblings stack above earlier ones and the frame's
    // rectangle lies behind both columns.
    auto* Bevel = new QFrame(this);
    Bevel->setObjectName(QStringLiteral("Bevel1"));
    Bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel->setGeometry(8, 8, 393, 369);
    AddColumn(this, LeftColumn, 40);
    AddColumn(this, RightColumn, 240);
}

void TLegendDlg::TakeThemeColours() {
    // The button-shadow colour, and the text that reads on it: black in a light theme.
    setPalette(PaletteOnBackground(QApplication::palette(this), QPalette::Dark));
}

bool TLegendDlg::event(QEvent* Event) {
    const bool Handled = TBesideDialog::event(Event);
    // The palette set on this window would keep the old colours after a theme change, so it is
    // derived anew. setPalette raises PaletteChange, a different event type, so this does not call
    // itself again.
    if (Event->type() == QEvent::ApplicationPaletteChange)
        TakeThemeColours();
    return Handled;
}

} // namespace kelvarn
