// The client area and the lesson text's scroll bar.
#include "shell/main_widgets.h"

#include <QPaintEvent>
#include <QPainter>
#include <utility>

namespace kelvarn {

TClientArea::TClientArea(const QImage& Image, std::function<void()> Resized, QWidget* Parent)
    : QWidget(Parent), Canvas(Image), OnResize(std::move(Resized)) {}

void TClientArea::paintEvent(QPaintEvent* Event) {
    QPainter Painter(this);
    // Scaled by the screen's whole pixel ratio, each picture pixel stays a sharp square.
    Painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect Area = Event->rect();
    Painter.fillRect(Area, palette().color(QPalette::Window));
    Painter.drawImage(Area.topLeft(), Canvas, Area);
}

void TClientArea::resizeEvent(QResizeEvent*) {
    OnResize();
}

THelpBar::THelpBar(std::function<void(QKeyEvent*)> Key, QWidget* Parent)
    : QScrollBar(Qt::Vertical, Parent), OnKey(std::move(Key)) {}

} // namespace kelvarn
