// The client area, the board control and the lesson text's scroll bar.
#include "shell/main_widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <utility>

namespace kelvarn {

namespace {
// The height of a line of text in the design.
constexpr int TextLineHeight = 16;
} // namespace

TClientArea::TClientArea(const QImage& Image, QSize Design, std::function<void()> Repaint, QWidget* Parent)
    : QWidget(Parent), Canvas(Image), DesignSize(Design), RepaintBoard(std::move(Repaint)) {
    setMinimumSize(DesignSize); // the window never cuts off the board or its labels
}

QRect TClientArea::Shown(const QRect& Design) const {
    return {Corner + Design.topLeft() * Factor, Design.size() * Factor};
}

void TClientArea::Apply(const TPlacement& Placement) const {
    if (Placement.TextMinWidth < 0) {
        Placement.Control->setGeometry(Shown(Placement.Design));
        return;
    }
    Placement.Control->move(Shown(Placement.Design).topLeft());
    Placement.Control->resize(
        std::max(Placement.Control->sizeHint().width(), Placement.TextMinWidth * Factor),
        TextLineHeight * Factor);
}

void TClientArea::SetPlacement(const TPlacement& Placement) {
    const auto Old =
        std::find_if(Placements.begin(), Placements.end(),
                     [&Placement](const TPlacement& Other) { return Other.Control == Placement.Control; });
    Apply(Old != Placements.end() ? (*Old = Placement) : Placements.emplace_back(Placement));
}

void TClientArea::Place(QWidget* Control, const QRect& Design) {
    SetPlacement({Control, Design, -1});
}

void TClientArea::FitToText(QLabel* Label, QPoint Design, int MinWidth) {
    SetPlacement({Label, QRect(Design, QSize()), MinWidth});
}

void TClientArea::FitToText(QLabel* Label) {
    for (const TPlacement& Placement : Placements)
        if (Placement.Control == Label)
            Apply(Placement);
}

void TClientArea::UpdateDesign(const QRegion& Design) {
    QRegion Area;
    for (const QRect& Part : Design)
        Area += Shown(Part);
    update(Area);
}

void TClientArea::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    const QRect Area = Event->rect();
    Painter.fillRect(Area, palette().color(QPalette::Window));
    // The part of the canvas under Area, drawn at the whole factor: each picture pixel stays a sharp square,
    // as it does on a high-density screen.
    const QRect From =
        QRect(QPoint((Area.left() - Corner.x()) / Factor, (Area.top() - Corner.y()) / Factor),
              QPoint((Area.right() - Corner.x()) / Factor, (Area.bottom() - Corner.y()) / Factor))
            .intersected(Canvas.rect());
    if (From.isEmpty())
        return;
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    Painter.translate(Corner);
    Painter.scale(Factor, Factor);
    Painter.drawImage(From.topLeft(), Canvas, From);
}

void TClientArea::resizeEvent(QResizeEvent*) {
    const int NewFactor = std::max(1, std::min(width() / DesignSize.width(), height() / DesignSize.height()));
    Corner = QPoint((width() - DesignSize.width() * NewFactor) / 2,
                    (height() - DesignSize.height() * NewFactor) / 2);
    if (NewFactor != Factor) {
        Factor = NewFactor;
        QFont Font = parentWidget()->font(); // the window's font, as designed
        Font.setPixelSize(Font.pixelSize() * Factor);
        setFont(Font); // before the placing: the labels' widths follow their texts
    }
    for (const TPlacement& Placement : Placements)
        Apply(Placement);
    RepaintBoard();
}

void TClientArea::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::PaletteChange)
        RepaintBoard();
    QWidget::changeEvent(Event);
}

void TClientArea::SetWheelArea(const QRect& Area, TWheelHandler Wheel) {
    WheelArea = Area;
    OnWheel = std::move(Wheel);
}

void TClientArea::wheelEvent(QWheelEvent* Event) {
    const QPoint Design = (Event->position().toPoint() - Corner) / Factor;
    if (OnWheel && WheelArea.contains(Design)) {
        OnWheel(Event->angleDelta().y());
        Event->accept();
    } else {
        Event->ignore();
    }
}

TBoardControl::TBoardControl(std::function<void(QKeyEvent*)> Key, QWidget* Parent)
    : QWidget(Parent), OnKey(std::move(Key)) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Board"));
}

THelpBar::THelpBar(std::function<void(QKeyEvent*)> Key, TWheelHandler Wheel, QWidget* Parent)
    : QScrollBar(Qt::Vertical, Parent), OnKey(std::move(Key)), OnWheel(std::move(Wheel)) {}

void THelpBar::DefaultKey(QKeyEvent* Event) {
    // On its own an upright scroll bar takes Right for a step up and Left for a step down.
    if (Event->key() == Qt::Key_Left)
        triggerAction(SliderSingleStepSub);
    else if (Event->key() == Qt::Key_Right)
        triggerAction(SliderSingleStepAdd);
    else
        QScrollBar::keyPressEvent(Event);
}

void THelpBar::wheelEvent(QWheelEvent* Event) {
    OnWheel(Event->angleDelta().y());
    Event->accept();
}

} // namespace kelvarn
