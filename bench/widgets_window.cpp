// A Qt 6 window with the same kinds of widgets as kelvarn's, its fair start-up peer: a menu bar with two
// menus, a custom-painted client area holding a vertical scroll bar, ten labels and three push buttons.
//
// With KELVARN_EXIT_AFTER_FIRST_PAINT=1 it ends right after the first paint of its client area, as kelvarn
// does, so that a whole run of either program is the time from its start to its first painted window.
#include "shell/exit_after_first_paint.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Paints an image of its own, as kelvarn's client area shows its board.
class TPaintedArea : public QWidget {
public:
    explicit TPaintedArea(QWidget* Parent) : QWidget(Parent), Canvas(640, 404, QImage::Format_RGB32) {
        Canvas.fill(QColor(192, 192, 192));
        QPainter Painter(&Canvas);
        for (int X = 0; X < 30; ++X)
            for (int Y = 0; Y < 10; ++Y)
                Painter.fillRect(30 + 16 * X, 180 + 20 * Y, 16, 20, QColor(8 * X, 20 * Y, 128));
    }

protected:
    void paintEvent(QPaintEvent* Event) override {
        QPainter Painter(this);
        Painter.drawImage(Event->rect(), Canvas, Event->rect());
    }

private:
    QImage Canvas;
};

void AddMenu(QMenuBar* Bar, const QString& Title, int Items) {
    QMenu* Menu = Bar->addMenu(Title);
    for (int Item = 1; Item <= Items; ++Item)
        Menu->addAction(QStringLiteral("%1 item %2").arg(Title).arg(Item));
}

} // namespace

int main(int Argc, char** Argv) {
    QApplication App(Argc, Argv);
    QMainWindow Window;
    Window.setWindowTitle(QStringLiteral("Widgets peer"));
    QFont Font = Window.font();
    Font.setPixelSize(13);
    Window.setFont(Font);
    auto* Area = new TPaintedArea(&Window);
    Window.setCentralWidget(Area);
    for (int Row = 0; Row < 10; ++Row) {
        auto* Label = new QLabel(QStringLiteral("A line of lesson text, number %1").arg(Row), Area);
        Label->move(32, 10 + 20 * Row);
        Label->resize(Label->sizeHint().width(), 16);
    }
    auto* Bar = new QScrollBar(Qt::Vertical, Area);
    Bar->setGeometry(544, 10, 17, 155);
    Bar->setRange(0, 20);
    const char* Captions[] = {"<< Prev", "Next >>", "Reset"};
    for (int Button = 0; Button < 3; ++Button) {
        auto* Push = new QPushButton(QString::fromLatin1(Captions[Button]), Area);
        Push->setGeometry(544, 264 + 40 * Button, 73, 25);
        Push->setFocusPolicy(Qt::NoFocus);
    }
    AddMenu(Window.menuBar(), QStringLiteral("Tutorial"), 10);
    AddMenu(Window.menuBar(), QStringLiteral("Help"), 2);
    Window.resize(640, 404 + Window.menuBar()->sizeHint().height());
    kelvarn::ExitAfterFirstPaintOf(*Area);
    Window.show();
    return QApplication::exec();
}
