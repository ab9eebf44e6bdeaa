// art-preview: writes one PNG of every picture, the legend and a sample board, for checking the artwork.
#include "shell/art/artwork.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <array>
#include <cstdio>

using namespace kelvarn;

namespace {

// A board of 30 x 10 cells in lesson-file characters, using every kind of cell.
constexpr std::array<const char*, 10> SampleBoard = {
    "==============================", "=@ ::::O:::*::#  M   ^  C   X=",  "= :O:::OO:::::# :::  :  ~ ::.=",
    "=::::*:::O::::# :B:  : ==== :=", "=:::::%%%:::::>  ::  T  \\ *  =", "=##### :::: ######:: / \\  #  =",
    "=  *  O  ::  S   +  <  O  A  =", "= O:O :::: :::: ::: ::::: !  =",  "=:::::%%::*:::  ::: ::*::   :=",
    "==============================",
};

// The cell kind of a lesson-file character, through the board model's own character table.
TCellKind KindOfChar(char Char) {
    // Tested before the table search, so '@' gives ckPlayer whichever kind the table pairs with
    // that character.
    if (Char == '@')
        return ckPlayer;
    // The search runs from code 0 upwards, so the lowest code wins if two kinds share a character.
    for (int K = 0; K < CellKindCount; ++K)
        if (CellToChar(static_cast<TCellKind>(K)) == Char)
            return static_cast<TCellKind>(K);
    // A character that the search doesn't find is drawn as funky dirt instead of stopping the
    // preview.
    return ckFunkyDirt;
}

// Tile 22, for example, lies in column 4 and row 3 of the sheet, so the copy starts at left 64,
// top 60.
QImage SheetTile(int Tile) {
    return PictureSheet().copy(SheetTileRect(Tile));
}

// The new image starts with undefined pixels and is not filled: the 300 tiles cover its 480 x 200
// pixels completely. That holds only while SampleBoard has ten rows of 30 characters, matching the
// numbers written out here.
QImage DrawSampleBoard(bool WithExplosion) {
    QImage Board(30 * TileWidth, 10 * TileHeight, QImage::Format_RGB32);
    QPainter Painter(&Board);
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 30; ++X)
            Painter.drawImage(X * TileWidth, Y * TileHeight,
                              SheetTile(TileOfKind(KindOfChar(SampleBoard[Y][X]))));
    // The frame covers 3 x 3 cells, so its top left corner goes one cell left of and above the
    // bomb, at pixel 256, 40.
    if (WithExplosion) // the bomb at column 17, row 3 goes off
        Painter.drawImage(QPoint(16 * TileWidth, 2 * TileHeight), ExplosionPicture(),
                          ExplosionFrameRect(BoomFrame));
    return Board;
}

// The legend dialog's layout: 411 x 428, two columns of eleven rows on the button-shadow grey.
QImage DrawLegend() {
    struct TRow {
        const char* Caption;
        TCellKind Kind;
    };
    // Left and Right are walked with one index below, so both need the same number of rows as the
    // loop counts.
    constexpr std::array<TRow, 11> Left = {{{"The player (you)", ckPlayer},
                                            {"Money", ckMoney},
                                            {"Stone", ckStone},
                                            {"Dirt", ckDirt},
                                            {"Exit", ckExit},
                                            {"Brick Wall", ckBrickWall},
                                            {"Stone Wall", ckStoneWall},
                                            {"Right Arrow", ckRightArrow},
                                            {"Left Arrow", ckLeftArrow},
                                            {"Right Slider", ckRightSlider},
                                            {"Left Slider", ckLeftSlider}}};
    constexpr std::array<TRow, 11> Right = {{{"Ballon", ckBalloon},
                                             {"Poison", ckPoison},
                                             {"Time Capsule", ckTimeCapsule},
                                             {"Teleporter", ckTeleporter},
                                             {"Teleport Arrival Spot", ckArrivalSpot},
                                             {"Bomb", ckBomb},
                                             {"Monster", ckMonster},
                                             {"Baby Monster", ckBabyMonster},
                                             {"Cage", ckCage},
                                             {"Rug (thingy)", ckRug},
                                             {"Funky Dirt", ckFunkyDirt}}};
    QImage Legend(411, 428, QImage::Format_RGB32);
    Legend.fill(QColor(0x80, 0x80, 0x80));
    QPainter Painter(&Legend);
    Painter.setPen(Qt::white);
    Painter.drawRect(8, 8, 392, 368);
    QFont Font = Painter.font();
    Font.setPixelSize(11);
    Font.setBold(true);
    Painter.setFont(Font);
    Painter.setPen(Qt::black);
    // Rows are 30 pixels apart. The last one, K = 10, has its pictures from 330 to 349, still
    // inside the white frame, which ends at 376.
    for (int K = 0; K < 11; ++K) {
        const auto& L = Left[static_cast<std::size_t>(K)];
        const auto& R = Right[static_cast<std::size_t>(K)];
        Painter.drawImage(40, 30 + 30 * K, LegendPicture(L.Kind));
        Painter.drawImage(240, 30 + 30 * K, LegendPicture(R.Kind));
        // drawText takes the baseline, not the top: it lies 15 pixels below the top of the row's
        // picture.
        Painter.drawText(65, 35 + 30 * K + 10, QString::fromLatin1(L.Caption));
        Painter.drawText(265, 35 + 30 * K + 10, QString::fromLatin1(R.Caption));
    }
    return Legend;
}

// The fast transformation repeats each pixel as a square of Factor x Factor; a smooth one would
// blur the pixel art that is to be checked.
QImage Scaled(const QImage& Image, int Factor) {
    return Image.scaled(Image.size() * Factor, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// X and Y are the position of the picture below; the text's baseline goes 6 pixels above it.
void Caption(QPainter& Painter, int X, int Y, const char* Text) {
    Painter.setPen(Qt::white);
    Painter.drawText(X, Y - 6, QString::fromLatin1(Text));
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before the icon, the pixmaps and the text drawing, which depend on it.
    QGuiApplication App(argc, argv);
    const QString Output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("art-preview.png");

    // The results of the first calls are dropped on purpose: the calls themselves are timed,
    // including what is built on first use. The icon's sizes are made only when asked for, so
    // their cost falls outside this time.
    QElapsedTimer Clock;
    Clock.start();
    PictureSheet();
    ExplosionPicture();
    LegendPicture(ckPlayer);
    const QIcon Icon = WindowIcon();
    std::printf("pictures built in %.3f ms\n", static_cast<double>(Clock.nsecsElapsed()) / 1e6);

    // The positions below are fixed to this size. The enlarged sample board is 960 x 400 and
    // starts at 16, 960, so it ends exactly at the lower border, 1360; a taller board needs a
    // taller preview.
    QImage Preview(1000, 1360, QImage::Format_RGB32);
    Preview.fill(QColor(0x30, 0x40, 0x50));
    QPainter Painter(&Preview);

    Caption(Painter, 16, 30, "picture sheet x4");
    Painter.drawImage(16, 30, Scaled(PictureSheet(), 4));

    Caption(Painter, 420, 30, "explosion x2");
    Painter.drawImage(420, 30, Scaled(ExplosionPicture(), 2));
    Caption(Painter, 730, 30, "explosion x1");
    Painter.drawImage(730, 30, ExplosionPicture());

    Caption(Painter, 730, 120, "icon x1 and x4");
    Painter.drawPixmap(730, 120, Icon.pixmap(16, 16));
    Painter.drawPixmap(750, 120, Icon.pixmap(32, 32));
    Painter.drawImage(790, 120, Scaled(Icon.pixmap(16, 16).toImage(), 4));
    Painter.drawImage(860, 120, Scaled(Icon.pixmap(32, 32).toImage(), 4));

    Caption(Painter, 420, 290, "legend");
    Painter.drawImage(420, 290, DrawLegend());

    Caption(Painter, 16, 740, "sample board x1");
    Painter.drawImage(16, 740, DrawSampleBoard(false));
    Caption(Painter, 510, 740, "with the explosion");
    Painter.drawImage(510, 740, DrawSampleBoard(true));

    Caption(Painter, 16, 960, "sample board x2");
    Painter.drawImage(16, 960, Scaled(DrawSampleBoard(false), 2));
    // Ends the painting before the image is saved, so that the file holds everything drawn.
    Painter.end();

    // The format is given explicitly, so the file is a PNG whatever ending the name on the command
    // line has.
    if (!Preview.save(Output, "PNG")) {
        std::fprintf(stderr, "Cannot write %s\n", qPrintable(Output));
        return 1;
    }
    std::printf("wrote %s\n", qPrintable(Output));
    return 0;
}
