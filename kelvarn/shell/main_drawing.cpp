// The main window's drawing: cells and the explosion picture copied into the client-area image, the labels.
#include "shell/art/artwork.h"
#include "shell/help_text.h"
#include "shell/main_form.h"
#include "shell/main_widgets.h"

#include <QLabel>
#include <QPainter>
#include <cstring>

namespace kelvarn {

namespace {
constexpr QRect Playfield(30, 180, TileWidth* BoardWidth, TileHeight* BoardHeight);
} // namespace

QRect TQuelForm::CellRect(int X, int Y) {
    return {Playfield.left() + TileWidth * (X - 1), Playfield.top() + TileHeight * (Y - 1), TileWidth,
            TileHeight};
}

QRect TQuelForm::ExplosionRect(int X, int Y) {
    // The frame's corner is the corner of cell (X - 1, Y - 1): it covers the 3 x 3 block around the bomb.
    return {CellRect(X - 1, Y - 1).topLeft(), QSize(ExplosionFrameWidth, ExplosionFrameHeight)};
}

void TQuelForm::CopyPicture(const QImage& Source, const QRect& From, const QPoint& To) {
    // A plain copy, pixel for pixel; parts outside either picture are left out.
    const QRect Target = QRect(To, From.size()).intersected(Canvas.rect());
    const QRect Taken =
        QRect(From.topLeft() + (Target.topLeft() - To), Target.size()).intersected(Source.rect());
    if (Taken.isEmpty())
        return;
    const auto RowBytes = static_cast<std::size_t>(Taken.width()) * 4;
    // The row addresses are worked out here: QImage::scanLine checks for a shared copy on every call.
    const qsizetype FromStride = Source.bytesPerLine();
    const qsizetype ToStride = Canvas.bytesPerLine();
    const uchar* From32 = Source.constBits() + Taken.top() * FromStride + Taken.left() * 4;
    uchar* To32 = Canvas.bits() + Target.top() * ToStride + Target.left() * 4;
    for (int Row = 0; Row < Taken.height(); ++Row, From32 += FromStride, To32 += ToStride)
        std::memcpy(To32, From32, RowBytes);
    Client->UpdateDesign(QRect(Target.topLeft(), Taken.size()));
}

void TQuelForm::EraseCanvas(const QRegion& Area) {
    QPainter Painter(&Canvas);
    for (const QRect& Part : Area)
        Painter.fillRect(Part, palette().color(QPalette::Window));
    Client->UpdateDesign(Area);
}

void TQuelForm::DrawCell(int X, int Y, TCellKind Kind) {
    const int Tile = TileOfKind(Kind);
    if (Tile < 0)
        return; // codes above ckPlayer show nothing
    if (!DueLeftovers.isEmpty()) {
        // The cells an explosion held back are being painted: the rest of its picture goes with them.
        EraseCanvas(DueLeftovers);
        DueLeftovers = QRegion();
    }
    CopyPicture(CellImages, TileRects[static_cast<std::size_t>(Tile)], CellRect(X, Y).topLeft());
}

void TQuelForm::ShowExplosion(int X, int Y) {
    if (ExplodeImage.isNull())
        ExplodeImage = ExplosionPicture(); // made on the first explosion, not at start-up
    CopyPicture(ExplodeImage, ExplodeRects[BoomFrame], ExplosionRect(X, Y).topLeft());
    HeldLeftovers += QRegion(ExplosionRect(X, Y)).subtracted(Playfield);
}

void TQuelForm::ReleaseLeftovers() {
    DueLeftovers += HeldLeftovers;
    HeldLeftovers = QRegion();
}

void TQuelForm::FormPaint() {
    // As a window paint does: the background first, then every cell.
    EraseCanvas(Canvas.rect());
    HeldLeftovers = DueLeftovers = QRegion();
    DrawBoard(true);
}

void TQuelForm::EraseLeftovers() {
    EraseCanvas(HeldLeftovers + DueLeftovers);
    HeldLeftovers = DueLeftovers = QRegion();
}

void TQuelForm::UpdateLabels() {
    if (Session.Game().Dead)
        SetDeadText(Session.Game().KilledBy);
}

void TQuelForm::SetDeadText(const std::string& Text) {
    DeadLbl->setText(DecodeText(Text));
    Client->FitToText(DeadLbl);
}

void TQuelForm::ShowDeathLabels() {
    KilledByLbl->show();
    DeadLbl->show();
}

void TQuelForm::HideDeathLabels() {
    KilledByLbl->hide();
    DeadLbl->hide();
}

} // namespace kelvarn
