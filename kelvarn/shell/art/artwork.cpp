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

std::array<QImage, IconSourceSizes.size()> BuildIconSources() {
    std::array<QImage, IconSourceSizes.size()> Pictures;
    for (std::size_t I = 0; I < IconSourceSizes.size(); ++I) {
        const int Size = IconSourceSizes[I];
        Pictures[I] = ArtPicture(QStringLiteral("icon/icon-") + QString::number(Size), Size, Size,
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

// The window icon's sizes are made on the first request for a picture: a window system that shows no icon
// (Qt's offscreen mode, say) never pays for them at start-up.
class TWindowIconEngine final : public QIconEngine {
public:
    QPixmap pixmap(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        return Pictures().pixmap(Size, Mode, State);
    }
    void paint(QPainter* Painter, const QRect& Rect, QIcon::Mode Mode, QIcon::State State) override {
        Pictures().paint(Painter, Rect, Qt::AlignCenter, Mode, State);
    }
    QSize actualSize(const QSize& Size, QIcon::Mode Mode, QIcon::State State) override {
        return Pictures().actualSize(Size, Mode, State);
    }
    QList<QSize> availableSizes(QIcon::Mode /*Mode*/, QIcon::State /*State*/) override {
        QList<QSize> Sizes;
        for (int Size : IconSizes)
            Sizes.append(QSize(Size, Size));
        return Sizes;
    }
    QIconEngine* clone() const override { return new TWindowIconEngine; }
    QString key() const override { return QStringLiteral("KelvarnWindowIcon"); }
    bool isNull() override { return false; }

private:
    // Every size, built on the first call and shared by all copies of the icon.
    static const QIcon& Pictures() {
        static const QIcon Icon = [] {
            QIcon All;
            for (const QImage& Picture : IconPictures())
                All.addPixmap(QPixmap::fromImage(Picture));
            return All;
        }();
        return Icon;
    }
};

} // namespace

QIcon WindowIcon() {
    return QIcon(new TWindowIconEngine);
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
        ArtPicture(QStringLiteral("buttons/ok"), 16, 16, QImage::Format_ARGB32_Premultiplied);
    return Picture;
}

} // namespace kelvarn
