// Reads Kelvarn's pixel-art sources, the XPM pictures compiled in as Qt resources, and makes the picture
// sheet.
#include "art_sources.h"

#include "artwork.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kelvarn {

namespace {

// ORDER CELL KINDS: the source of tile k, in sheet order.
constexpr std::array<const char*, CellTileCount> TileSources = {
    "00-grey",         "01-player",      "02-exit",         "03-dirt",         "04-stone",
    "05-left-arrow",   "06-right-arrow", "07-monster",      "08-baby-monster", "09-cage",
    "10-brick-wall",   "11-stone-wall",  "12-balloon",      "13-teleporter",   "14-arrival-spot",
    "15-right-slider", "16-left-slider", "17-time-capsule", "18-money",        "19-poison",
    "20-rug",          "21-bomb",        "22-empty",        "23-funky-dirt",
};

// The quoted strings of an XPM text, in order, skipping the C declaration and comments around them.
std::vector<QByteArray> XpmStrings(const QByteArray& Text) {
    std::vector<QByteArray> Strings;
    for (qsizetype Open = Text.indexOf('"'); Open >= 0; Open = Text.indexOf('"', Open + 1)) {
        const qsizetype Close = Text.indexOf('"', Open + 1);
        if (Close < 0)
            break;
        Strings.push_back(Text.mid(Open + 1, Close - Open - 1));
        Open = Close;
    }
    return Strings;
}

// The largest picture side and palette accepted; the pictures are much smaller.
constexpr int MaxXpmSide = 1024;
constexpr int MaxXpmColours = 4096;

QImage ReadXpm(const QString& Path) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    return ImageFromXpm(File.readAll());
}

} // namespace

QImage ArtPicture(const QString& Name, int Width, int Height, QImage::Format Format) {
    const QString Path = QStringLiteral(":/art/") + Name + QStringLiteral(".xpm");
    const QImage Picture = ReadXpm(Path);
    if (Picture.isNull() || Picture.width() != Width || Picture.height() != Height)
        throw std::runtime_error("Cannot load picture " + Path.toStdString());
    return Picture.convertToFormat(Format);
}

namespace {
QImage LoadTile(const QString& Name) {
    return ArtPicture(Name, TileWidth, TileHeight, QImage::Format_RGB32);
}

} // namespace

void CopyPixels(QImage& Target, const QImage& Source, int Left, int Top) {
    const auto RowBytes = static_cast<std::size_t>(Source.width()) * sizeof(QRgb);
    for (int Y = 0; Y < Source.height(); ++Y) {
        auto* Row = reinterpret_cast<QRgb*>(Target.scanLine(Top + Y)) + Left;
        std::memcpy(Row, Source.constScanLine(Y), RowBytes);
    }
}

namespace {
// Draws the dark line along the top and left edge of the tile at (Left, Top).
void DrawTileEdge(QImage& Sheet, int Left, int Top) {
    auto* TopRow = reinterpret_cast<QRgb*>(Sheet.scanLine(Top)) + Left;
    std::fill(TopRow, TopRow + TileWidth, TileEdgeColour);
    for (int Y = 1; Y < TileHeight; ++Y)
        reinterpret_cast<QRgb*>(Sheet.scanLine(Top + Y))[Left] = TileEdgeColour;
}

} // namespace

QImage PictureSheetFromSources() {
    QImage Sheet(SheetWidth, SheetHeight, QImage::Format_RGB32);
    for (int K = 0; K < CellTileCount; ++K) {
        const QImage Tile =
            LoadTile(QStringLiteral("tiles/") + QLatin1String(TileSources[static_cast<std::size_t>(K)]));
        for (int Copy : {K, K + CellTileCount}) {
            const QRect Place = SheetTileRect(Copy);
            CopyPixels(Sheet, Tile, Place.left(), Place.top());
            if (Copy >= CellTileCount)
                DrawTileEdge(Sheet, Place.left(), Place.top());
        }
    }
    return Sheet;
}

// Qt's own XPM parser is used through QImage's constructor that takes the strings as an array. This skips the
// image reader's plugin look-up, which would cost more at start-up than all pictures together. That parser
// trusts the array to hold the header, the colours and the pixel rows that the header announces, so that is
// checked here; with at most two characters per pixel it never reads past the end of a short row either.
QImage ImageFromXpm(const QByteArray& Text) {
    if (!Text.startsWith("/* XPM */"))
        return {};
    const std::vector<QByteArray> Strings = XpmStrings(Text);
    if (Strings.empty())
        return {};
    const QList<QByteArray> Header = Strings.front().simplified().split(' ');
    if (Header.size() < 4)
        return {};
    std::array<int, 4> Values{};
    for (std::size_t I = 0; I < Values.size(); ++I) {
        bool Ok = false;
        Values[I] = Header[static_cast<qsizetype>(I)].toInt(&Ok);
        if (!Ok || Values[I] <= 0)
            return {};
    }
    const auto [Width, Height, Colours, CharsPerPixel] = Values;
    if (Width > MaxXpmSide || Height > MaxXpmSide || Colours > MaxXpmColours || CharsPerPixel > 2 ||
        Strings.size() != 1 + static_cast<std::size_t>(Colours) + static_cast<std::size_t>(Height))
        return {};
    std::vector<const char*> Lines;
    Lines.reserve(Strings.size());
    for (const QByteArray& String : Strings)
        Lines.push_back(String.constData());
    return QImage(Lines.data());
}

} // namespace kelvarn
