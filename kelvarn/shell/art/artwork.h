// Kelvarn's pictures: the picture sheet of cell tiles, the explosion, the legend pictures, the window icon.
#pragma once

#include "board/cell_kind.h"
#include "shell/art/art_sources.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <array>

namespace kelvarn {

// The picture sheet holds 6 x 8 tiles of 16 x 20 pixels; tile k lies at left 16 * (k mod 6), top
// 20 * (k div 6). Tiles 0 to 23 are the cell pictures; tiles 24 to 47 repeat them with a dark line along the
// top and left edge.
inline constexpr int TileWidth = 16;
inline constexpr int TileHeight = 20;
inline constexpr int SheetColumns = 6;
inline constexpr int SheetRows = 8;
inline constexpr int SheetTileCount = SheetColumns * SheetRows;
inline constexpr int CellTileCount = 24;
inline constexpr int SheetWidth = SheetColumns * TileWidth;
inline constexpr int SheetHeight = SheetRows * TileHeight;

// Where tile Tile lies in the picture sheet.
constexpr QRect SheetTileRect(int Tile) {
    return {TileWidth * (Tile % SheetColumns), TileHeight * (Tile / SheetColumns), TileWidth, TileHeight};
}

// The explosion picture holds three frames side by side, each covering 3 x 3 cells: a small burst, a large
// burst, and the large burst with the word BOOM!, which the game shows.
inline constexpr int ExplosionFrameCount = 3;
inline constexpr int ExplosionFrameWidth = 3 * TileWidth;
inline constexpr int ExplosionFrameHeight = 3 * TileHeight;
inline constexpr int BoomFrame = 2;

// Where frame Frame lies in the explosion picture.
constexpr QRect ExplosionFrameRect(int Frame) {
    return {ExplosionFrameWidth * Frame, 0, ExplosionFrameWidth, ExplosionFrameHeight};
}

// Colour of the line along the top and left edge of tiles 24 to 47.
inline constexpr QRgb TileEdgeColour = 0xFF808080;

// The tile that shows Kind on the board: 22 (the empty cell) for ckOutside, ckPlayerStart and ckEmpty, 1 for
// ckPlayer, the kind's own number for the others; -1 for codes above ckPlayer, which show nothing.
constexpr int TileOfKind(TCellKind Kind) {
    switch (Kind) {
    case ckOutside:
    case ckPlayerStart:
    case ckEmpty:
        return 22;
    case ckPlayer:
        return 1;
    default:
        return Kind < ckPlayer ? int{Kind} : -1;
    }
}

// The 96 x 160 picture sheet (RGB32), made from the tile sources when the program is built. Shared by all
// callers.
QImage PictureSheet();

// The 144 x 60 explosion picture (RGB32), frame i at left 48 * i. Built on the first call, shared afterwards.
QImage ExplosionPicture();

// The 16 x 20 legend picture of Kind (RGB32): the board's tile of Kind, except that the teleporter is drawn
// one pixel further left and the balloon carries a few highlight pixels. A null image for codes above
// ckPlayer.
QImage LegendPicture(TCellKind Kind);

// The window icon in every size of kelvarn::IconSizes, each made when it is first asked for. It offers the
// window system the sizes of WindowIconOfferedSizes, all that it sends at the window's start: the title bar's
// and the task switcher's; the desktop's larger pictures of the program come from its installed icons, and a
// larger size is made when asked for. Needs a QGuiApplication, as every QIcon does.
QIcon WindowIcon();

// The sizes of the window and launcher icons, in pixels.
inline constexpr std::array<int, 6> IconSizes = {16, 32, 48, 64, 128, 256};
inline constexpr std::array<int, 3> WindowIconOfferedSizes = {16, 32, 64};

// The icon of Size x Size pixels (ARGB32 premultiplied) for a size of IconSizes: the largest pixel-art source
// (16 or 32 pixels wide) whose side divides Size, each of its pixels repeated as a square of Size / side
// pixels, so that it stays crisp. Built on the first call, shared afterwards. A null image for other sizes.
QImage IconPicture(int Size);

// The 16 x 16 check mark of the OK button (ARGB32 premultiplied, transparent around the mark). Built on the
// first call, shared afterwards.
QImage CheckMarkPicture();

} // namespace kelvarn
