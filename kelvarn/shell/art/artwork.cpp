// Builds Kelvarn's pictures from the pixel-art sources compiled into the program, each once.
#include "artwork.h"

#include <QByteArray>
#include <QFile>
#include <QPixmap>
#include <QString>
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

// The sides of the icon's pixel-art sources, smallest first.
constexpr std::array<int, 2> IconSourceSizes = {16, 32};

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

// Loads one picture of the resource folder "art" and checks its size; the pictures are part of the program,
// so a failure here is a build fault, reported with the picture's name.
QImage LoadPicture(const QString& Name, int Width, int Height, QImage::Format Format) {
    const QString Path = QStringLiteral(":/art/") + Name + QStringLiteral(".xpm");
    const QImage Picture = ReadXpm(Path);
    if (Picture.isNull() || Picture.width() != Width || Picture.height() != Height)
        throw std::runtime_error("Cannot load picture " + Path.toStdString());
    return Picture.convertToFormat(Format);
}

QImage LoadTile(const QString& Name) {
    return LoadPicture(Name, TileWidth, TileHeight, QImage::Format_RGB32);
}

// Copies Source (RGB32) into Target (RGB32) with its top-left corner at (Left, Top), row by row.
void CopyInto(QImage& Target, const QImage& Source, int Left, int Top) {
    const auto RowBytes = static_cast<std::size_t>(Source.width()) * sizeof(QRgb);
    for (int Y = 0; Y < Source.height(); ++Y) {
        auto* Row = reinterpret_cast<QRgb*>(Target.scanLine(Top + Y)) + Left;
        std::memcpy(Row, Source.constScanLine(Y), RowBytes);
    }
}

// Draws the dark line along the top and left edge of the tile at (Left, Top).
void DrawTileEdge(QImage& Sheet, int Left, int Top) {
    auto* TopRow = reinterpret_cast<QRgb*>(Sheet.scanLine(Top)) + Left;
    std::fill(TopRow, TopRow + TileWidth, TileEdgeColour);
    for (int Y = 1; Y < TileHeight; ++Y)
        reinterpret_cast<QRgb*>(Sheet.scanLine(Top + Y))[Left] = TileEdgeColour;
}

QImage BuildPictureSheet() {
    QImage Sheet(SheetWidth, SheetHeight, QImage::Format_RGB32);
    for (int K = 0; K < CellTileCount; ++K) {
        const QImage Tile =
            LoadTile(QStringLiteral("tiles/") + QLatin1String(TileSources[static_cast<std::size_t>(K)]));
        for (int Copy : {K, K + CellTileCount}) {
            const QRect Place = SheetTileRect(Copy);
            CopyInto(Sheet, Tile, Place.left(), Place.top());
            if (Copy >= CellTileCount)
                DrawTileEdge(Sheet, Place.left(), Place.top());
        }
    }
    return Sheet;
}

QImage BuildExplosionPicture() {
    QImage Picture(ExplosionFrameCount * ExplosionFrameWidth, ExplosionFrameHeight, QImage::Format_RGB32);
    for (int I = 0; I < ExplosionFrameCount; ++I) {
        const QImage Frame = LoadPicture(QStringLiteral("explosion/frame") + QString::number(I),
                                         ExplosionFrameWidth, ExplosionFrameHeight, QImage::Format_RGB32);
        CopyInto(Picture, Frame, I * ExplosionFrameWidth, 0);
    }
    return Picture;
}

QImage SheetTile(const QImage& Sheet, int Tile) {
    return Sheet.copy(SheetTileRect(Tile));
}

using TLegendPictures = std::array<QImage, CellKindCount>;

TLegendPictures BuildLegendPictures() {
    const QImage Sheet = PictureSheet();
    TLegendPictures Pictures;
    for (int K = 0; K < CellKindCount; ++K)
        Pictures[static_cast<std::size_t>(K)] = SheetTile(Sheet, TileOfKind(static_cast<TCellKind>(K)));
    Pictures[ckTeleporter] = LoadTile(QStringLiteral("legend/teleporter"));
    Pictures[ckBalloon] = LoadTile(QStringLiteral("legend/balloon"));
    return Pictures;
}

std::array<QImage, IconSourceSizes.size()> BuildIconSources() {
    std::array<QImage, IconSourceSizes.size()> Pictures;
    for (std::size_t I = 0; I < IconSourceSizes.size(); ++I) {
        const int Size = IconSourceSizes[I];
        Pictures[I] = LoadPicture(QStringLiteral("icon/icon-") + QString::number(Size), Size, Size,
                                  QImage::Format_ARGB32_Premultiplied);
    }
    return Pictures;
}

// Source enlarged by the whole Factor: every pixel becomes a Factor x Factor square of the same colour.
QImage Enlarged(const QImage& Source, int Factor) {
    QImage Picture(Source.size() * Factor, Source.format());
    for (int Y = 0; Y < Picture.height(); ++Y) {
        const auto* From = reinterpret_cast<const QRgb*>(Source.constScanLine(Y / Factor));
        auto* To = reinterpret_cast<QRgb*>(Picture.scanLine(Y));
        for (int X = 0; X < Picture.width(); ++X)
            To[X] = From[X / Factor];
    }
    return Picture;
}

std::array<QImage, kelvarn::IconSizes.size()> BuildIconPictures() {
    const auto Sources = BuildIconSources();
    std::array<QImage, kelvarn::IconSizes.size()> Pictures;
    for (std::size_t I = 0; I < kelvarn::IconSizes.size(); ++I) {
        const int Size = kelvarn::IconSizes[I];
        for (std::size_t S = Sources.size(); S-- > 0;) {
            if (Size % IconSourceSizes[S] == 0) {
                Pictures[I] = Enlarged(Sources[S], Size / IconSourceSizes[S]);
                break;
            }
        }
    }
    return Pictures;
}

const std::array<QImage, kelvarn::IconSizes.size()>& IconPictures() {
    static const auto Pictures = BuildIconPictures();
    return Pictures;
}

} // namespace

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

QImage PictureSheet() {
    static const QImage Sheet = BuildPictureSheet();
    return Sheet;
}

QImage ExplosionPicture() {
    static const QImage Picture = BuildExplosionPicture();
    return Picture;
}

QImage LegendPicture(TCellKind Kind) {
    static const TLegendPictures Pictures = BuildLegendPictures();
    return Kind < Pictures.size() ? Pictures[Kind] : QImage();
}

QIcon WindowIcon() {
    QIcon Icon;
    for (const QImage& Picture : IconPictures())
        Icon.addPixmap(QPixmap::fromImage(Picture));
    return Icon;
}

QImage IconPicture(int Size) {
    const auto& Sizes = IconSizes;
    const auto* Found = std::find(Sizes.begin(), Sizes.end(), Size);
    if (Found == Sizes.end())
        return {};
    return IconPictures()[static_cast<std::size_t>(Found - Sizes.begin())];
}

QImage CheckMarkPicture() {
    static const QImage Picture =
        LoadPicture(QStringLiteral("buttons/ok"), 16, 16, QImage::Format_ARGB32_Premultiplied);
    return Picture;
}

} // namespace kelvarn
