// The about box: a bevelled panel with the product's name and an OK button.
#include "shell/about_box.h"

#include "shell/art/artwork.h"
#include "shell/theme_colours.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace kelvarn {

namespace {
QFont SansBold11() {
    QFont Font(QStringLiteral("Sans Serif"));
    Font.setStyleHint(QFont::SansSerif);
    Font.setPixelSize(11);
    Font.setBold(true);
    return Font;
}
} // namespace

TAboutBox::TAboutBox(QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About Quellor Tutorial"));
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(266, 213);
    QFont Font = font();
    Font.setPixelSize(13);
    setFont(Font);

    // A lowered outer bevel around a raised inner one.
    auto* Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel1"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel->setGeometry(8, 8, 249, 161);
    auto* Inner = new QFrame(Panel);
    Inner->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Inner->setGeometry(1, 1, 247, 159);

    auto* Product = new QLabel(QStringLiteral("Quellor Tutorial - Version 1.0"), Panel);
    Product->setObjectName(QStringLiteral("ProductName"));
    Product->setFont(SansBold11());
    Product->move(24, 24);
    Product->adjustSize();

    // The check-mark glyph of the classic OK button, drawn as the other pictures: the style's own OK icon is
    // a return arrow in some styles.
    auto* OK =
        new QPushButton(QIcon(QPixmap::fromImage(kelvarn::CheckMarkPicture())), QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OKButton"));
    OK->setFont(SansBold11());
    OK->setGeometry(91, 178, 77, 27);
    OK->setDefault(true);
    connect(OK, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    TakeThemeColours();
}

void TAboutBox::TakeThemeColours() {
    // Black on a light theme's window colour; on a dark one, the text that reads there.
    auto* Product = findChild<QLabel*>(QStringLiteral("ProductName"));
    Product->setPalette(PaletteOnBackground(QApplication::palette(Product), QPalette::Window));
}

bool TAboutBox::event(QEvent* Event) {
    const bool Handled = QDialog::event(Event);
    if (Event->type() == QEvent::ApplicationPaletteChange)
        TakeThemeColours();
    return Handled;
}

void TAboutBox::showEvent(QShowEvent* Event) {
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        move(Screen->geometry().center() - rect().center());
    QDialog::showEvent(Event);
    if (auto* OK = findChild<QPushButton*>(QStringLiteral("OKButton")))
        OK->setFocus();
}

} // namespace kelvarn
