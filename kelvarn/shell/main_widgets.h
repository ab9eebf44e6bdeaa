// Three small widgets of the main window: the client area that shows the board image, the board's place on it
// that holds the keyboard focus, and the lesson text's scroll bar; the keys of both go to the window first.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace kelvarn {

// A turn of the mouse wheel: the vertical angle in eighths of a degree, 120 a notch, positive away from the
// user.
using TWheelHandler = std::function<void(int Delta)>;

// The client area below the menu bar, designed at DesignSize (its least size). It shows Canvas, an image of
// that size, and its controls (labels, buttons, the scroll bar) lie on top of it where the design puts them.
// In a larger window the whole design grows by the largest whole factor that fits, centred: the pictures'
// pixels stay sharp squares, the texts are drawn at the larger size. A resize, and a change of the theme's
// colours (the background around the cells), ask for the whole board to be painted again.
class TClientArea : public QWidget {
public:
    TClientArea(const QImage& Canvas, QSize DesignSize, std::function<void()> RepaintBoard, QWidget* Parent);

    // Puts Control at Design, a rectangle of the design, now and whenever the factor changes (in place of
    // where it was put before).
    void Place(QWidget* Control, const QRect& Design);
    // Puts Label at Design's corner, one text line high and as wide as its text, at least MinWidth of the
    // design; again after each change of its text.
    void FitToText(QLabel* Label, QPoint Design, int MinWidth = 0);
    void FitToText(QLabel* Label);
    // The part Design of the canvas is to be shown again.
    void UpdateDesign(const QRect& Design) { update(Shown(Design)); }
    void UpdateDesign(const QRegion& Design);
    QSize Design() const { return DesignSize; }
    // The whole factor the design is shown at, and where its corner lies.
    int Scale() const { return Factor; }
    QPoint Origin() const { return Corner; }
    // The mouse wheel over Area (the lesson text, whose labels leave the wheel to the client area) goes to
    // OnWheel.
    void SetWheelArea(const QRect& Area, TWheelHandler OnWheel);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    struct TPlacement {
        QWidget* Control;
        QRect Design;
        int TextMinWidth; // below 0: the design's size; else sized to the text
    };
    // The design's rectangle Design as shown.
    QRect Shown(const QRect& Design) const;
    void SetPlacement(const TPlacement& Placement);
    void Apply(const TPlacement& Placement) const;

    const QImage& Canvas;
    QSize DesignSize;
    std::function<void()> RepaintBoard;
    int Factor = 1;
    QPoint Corner;
    std::vector<TPlacement> Placements;
    QRect WheelArea;
    TWheelHandler OnWheel;
};

// The board as a control: the playfield's place on the client area, which paints it. It holds the keyboard
// focus from the start, and its key presses go to OnKey; screen readers know it as "Board".
class TBoardControl : public QWidget {
public:
    TBoardControl(std::function<void(QKeyEvent*)> OnKey, QWidget* Parent);

protected:
    void keyPressEvent(QKeyEvent* Event) override { OnKey(Event); }

private:
    std::function<void(QKeyEvent*)> OnKey;
};

// HlpBar. Its key presses (when the user gave it the focus) go to OnKey, as the board's do, which calls
// DefaultKey for the keys the window leaves to the scroll bar; its mouse wheel goes to OnWheel.
class THelpBar : public QScrollBar {
public:
    THelpBar(std::function<void(QKeyEvent*)> OnKey, TWheelHandler OnWheel, QWidget* Parent);
    // The scroll bar's own handling of a key; Left steps one line up and Right one line down, like Up and
    // Down.
    void DefaultKey(QKeyEvent* Event);

protected:
    void keyPressEvent(QKeyEvent* Event) override { OnKey(Event); }
    void wheelEvent(QWheelEvent* Event) override;

private:
    std::function<void(QKeyEvent*)> OnKey;
    TWheelHandler OnWheel;
};

} // namespace kelvarn
