// The client area, the board control and the lesson text's scroll bar.
#include "shell/main_widgets.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <utility>

namespace kelvarn {

TClientArea::TClientArea(const QImage& Image, std::function<void()> Repaint, QWidget* Parent)
    : QWidget(Parent), Canvas(Image), RepaintBoard(std::move(Repaint)) {}

void TClientArea::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    // Scaled by the screen's whole pixel ratio, each picture pixel stays a sharp square.
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect Area = Event->rect();
    Painter.fillRect(Area, palette().color(QPalette::Window));
    Painter.drawImage(Area.topLeft(), Canvas, Area);
}

void TClientArea::resizeEvent(QResizeEvent*) {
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
    if (OnWheel && WheelArea.contains(Event->position().toPoint())) {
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
