// Builds Kelvarn's pictures, each once: the picture sheet from the pixels the build made of its sources, the
// others from the pixel-art sources compiled into the program.
#include "artwork.h"

#include "picture_sheet_pixels.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <algorithm>
#include <array>

namespace kelvarn {

namespace {

// The sides of the icon's pixel-art sources, smallest first.
constexpr std::array<int, 2> IconSourceSizes = {16, 32};

QImage LoadTile(const QString& Name) {
    return ArtPicture(Name, TileWidth, TileHeight, QImage::Format_RGB32);
}

QImage BuildExplosionPicture() {
    QImage Picture(ExplosionFrameCount * ExplosionFrameWidth, ExplosionFrameHeight, QImage::Format_RGB32);
    for (int I = 0; I < ExplosionFrameCount; ++I) {
        const QImage Frame = ArtPicture(QStringLiteral("explosion/frame") + QString::number(I),
                                        ExplosionFrameWidth, ExplosionFrameHeight, QImage::Format_RGB32);
        CopyPixels(Picture, Frame, I * ExplosionFrameWidth, 0);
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

// The pixel-art source of Size (one of IconSourceSizes), read on its first use.
QImage IconSource(int Size) {
    static std::array<QImage, IconSourceSizes.size()> Sources;
    const auto I = static_cast<std::size_t>(std::find(IconSourceSizes.begin(), IconSourceSizes.end(), Size) -
                                            IconSourceSizes.begin());
    if (Sources[I].isNull())
        Sources[I] = ArtPicture(QStringLiteral("icon/icon-") + QString::number(Size), Size, Size,
                                QImage::Format_ARGB32_Premultiplied);
    return Sources[I];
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

QImage BuildIconPicture(int Size) {
    for (std::size_t S = IconSourceSizes.size(); S-- > 0;)
        if (Size % IconSourceSizes[S] == 0)
            return Enlarged(IconSource(IconSourceSizes[S]), Size / IconSourceSizes[S]);
    return {};
}

} // namespace

QImage PictureSheet() {
    // The pixels are constant data of the program: the image reads them in place and copies them only if
    // someone paints on it.
    static const QImage Sheet(reinterpret_cast<const uchar*>(PictureSheetPixels.data()), SheetWidth,
                              SheetHeight, SheetWidth * static_cast<int>(sizeof(QRgb)), QImage::Format_RGB32);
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

namespace {

// The window icon. Each size is made on the first request for a picture of it: a window system that shows no
// icon (Qt's offscreen mode, say) never pays for one at start-up. The window system is offered the sizes of
// WindowIconOfferedSizes, which it takes at the window's start; a larger one is made when it is asked for.
class TWindowIconEngine final : public QIconEngine {
public:
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        return Pictures(Size).pixmap(Size, Mode, State);
    }
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
        const QSize Size = Rect.size() * Painter->device()->devicePixelRatio();
        Pictures(Size).paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        return Pictures(Size).actualSize(Size, Mode, State);
    }
    QList<QSize> availableSizes(QIcon::Mode /*Mode*/, QIcon::State /*State*/) override {
        QList<QSize> Sizes;
        for (int Size : WindowIconOfferedSizes)
            Sizes.append(QSize(Size, Size));
        return Sizes;
    }
    QIconEngine* clone() const override { return new TWindowIconEngine; }
    QString key() const override { return QStringLiteral("KelvarnWindowIcon"); }
    bool isNull() override { return false; }

private:
    // The sizes made so far, shared by all copies of the icon, with the one that a request for Wanted uses
    // among them: as a plain icon chooses, the smallest size at least as large, else the largest.
    static const QIcon& Pictures(const QSize& Wanted) {
        static QIcon Made;
        static std::array<bool, IconSizes.size()> IsMade{};
        const int Side = std::max(Wanted.width(), Wanted.height());
        const auto Larger =
            std::find_if(IconSizes.begin(), IconSizes.end(), [Side](int S) { return S >= Side; });
        const auto I = static_cast<std::size_t>((Larger != IconSizes.end() ? Larger : IconSizes.end() - 1) -
                                                IconSizes.begin());
        if (!IsMade[I]) {
            Made.addPixmap(QPixmap::fromImage(IconPicture(IconSizes[I])));
            IsMade[I] = true;
        }
        return Made;
    }
};

} // namespace

QIcon WindowIcon() {
    return QIcon(new TWindowIconEngine);
}

QImage IconPicture(int Size) {
    static std::array<QImage, IconSizes.size()> Pictures; // each made at its first request
    const auto* Found = std::find(IconSizes.begin(), IconSizes.end(), Size);
    if (Found == IconSizes.end())
        return {};
    QImage& Picture = Pictures[static_cast<std::size_t>(Found - IconSizes.begin())];
    if (Picture.isNull())
        Picture = BuildIconPicture(Size);
    return Picture;
}

QImage CheckMarkPicture() {
    static const QImage Picture =
        ArtPicture(QStringLiteral("buttons/ok"), 16, 16, QImage::Format_ARGB32_Premultiplied);
    return Picture;
}

} // namespace kelvarn
