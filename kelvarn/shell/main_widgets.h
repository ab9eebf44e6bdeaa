// Two small widgets of the main window: the client area that shows the board image, and the lesson text's
// scroll bar whose keys go to the window first.
#pragma once

#include <QImage>
#include <QScrollBar>
#include <QWidget>
#include <functional>

namespace kelvarn {

// The client area below the menu bar. It shows Canvas; the labels, buttons and scroll bar lie on top of it.
class TClientArea : public QWidget {
public:
    TClientArea(const QImage& Canvas, std::function<void()> OnResize, QWidget* Parent);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    const QImage& Canvas;
    std::function<void()> OnResize;
};

// HlpBar: it normally holds the keyboard focus. Its key presses go to OnKey, which calls DefaultKey for the
// keys the window leaves to the scroll bar.
class THelpBar : public QScrollBar {
public:
    THelpBar(std::function<void(QKeyEvent*)> OnKey, QWidget* Parent);
    void DefaultKey(QKeyEvent* Event) { QScrollBar::keyPressEvent(Event); }

protected:
    void keyPressEvent(QKeyEvent* Event) override { OnKey(Event); }

private:
    std::function<void(QKeyEvent*)> OnKey;
};

} // namespace kelvarn
