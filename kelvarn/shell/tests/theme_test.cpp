// Every text of the windows reads in a light and in a dark theme: its colour and its background come from the
// same palette, also after the theme changes while the program runs.
#include "form_fixture.h"
#include "shell/about_box.h"
#include "shell/keys_box.h"
#include "shell/legend_dlg.h"
#include "shell/theme_colours.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <QTimer>

namespace kelvarn {

namespace {
// A dark theme as a desktop's dark colour scheme gives it: dark window and button colours, light text.
QPalette DarkPalette() {
    return QPalette(QColor(0x35, 0x35, 0x35));
}

// The application's palette for the life of the object; the one before comes back after it.
class TThemeScope {
public:
    explicit TThemeScope(const QPalette& Palette) : Before(QApplication::palette()) { Take(Palette); }
    TThemeScope(const TThemeScope&) = delete;
    TThemeScope& operator=(const TThemeScope&) = delete;
    ~TThemeScope() { Take(Before); }

private:
    // The open windows hear of the change through posted events, as in the running program.
    static void Take(const QPalette& Palette) {
        QApplication::setPalette(Palette);
        QCoreApplication::processEvents();
    }

    QPalette Before;
};

// The contrast of a text as drawn in Shot within Area: its most common colour is the background, the pixel
// that stands out most from it is the text.
double DrawnContrast(const QImage& Shot, const QRect& Area) {
    QHash<QRgb, int> Counts;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            ++Counts[Shot.pixel(X, Y)];
    QRgb Background = 0;
    int Most = 0;
    for (auto Entry = Counts.cbegin(); Entry != Counts.cend(); ++Entry)
        if (Entry.value() > Most) {
            Most = Entry.value();
            Background = Entry.key();
        }
    double Best = 1;
    for (auto Entry = Counts.cbegin(); Entry != Counts.cend(); ++Entry)
        Best = std::max(Best, ContrastRatio(QColor(Entry.key()), QColor(Background)));
    return Best;
}

// The texts of Window's labels that read poorly, each with its contrast.
std::vector<std::string> HardToRead(QWidget& Window) {
    const QImage Shot = Window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::vector<std::string> Poor;
    for (const QLabel* Label : Window.findChildren<QLabel*>()) {
        if (Label->text().isEmpty() || !Label->isVisibleTo(&Window))
            continue;
        const QRect Area(Label->mapTo(&Window, QPoint(0, 0)), Label->size());
        const double Contrast = DrawnContrast(Shot, Area.intersected(Shot.rect()));
        if (Contrast < 4.5)
            Poor.push_back(Label->text().toStdString() + " (" + std::to_string(Contrast) + ")");
    }
    return Poor;
}

struct TTheme {
    const char* Name;
    QPalette (*Palette)();
};

void PrintTo(const TTheme& Theme, std::ostream* Out) {
    *Out << Theme.Name;
}

const TTheme Themes[] = {
    {"Light", [] { return QApplication::palette(); }},
    {"Dark", DarkPalette},
};

class TThemeTest : public TFormTest, public ::testing::WithParamInterface<TTheme> {
protected:
    // The main window over a lesson with text, the legend, the about box and the list of keys, as they look
    // now.
    void ExpectEveryTextReadable() {
        Folder.WriteBoard(0, BoardWith({{{4, 4}, '@'}}));
        Folder.WriteNumberedText(0, 12);
        if (!Form)
            Open();
        TLegendDlg Legend;
        TAboutBox About;
        TKeysBox Keys;
        EXPECT_EQ(HardToRead(*Form), std::vector<std::string>{}) << "main window";
        EXPECT_EQ(HardToRead(Legend), std::vector<std::string>{}) << "legend";
        EXPECT_EQ(HardToRead(About), std::vector<std::string>{}) << "about box";
        EXPECT_EQ(HardToRead(Keys), std::vector<std::string>{}) << "list of keys";
    }
};
} // namespace

TEST_P(TThemeTest, EveryTextReadsInTheTheme) {
    const TThemeScope Theme(GetParam().Palette());
    ExpectEveryTextReadable();
}

// The theme changes while the windows are open: they take its colours.
TEST_P(TThemeTest, EveryTextReadsAfterTheThemeChanged) {
    Folder.WriteBoard(0, BoardWith({{{4, 4}, '@'}}));
    Open();
    TLegendDlg Legend;
    TAboutBox About;
    for (QWidget* Window : {static_cast<QWidget*>(&Legend), static_cast<QWidget*>(&About)}) {
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
    }
    const TThemeScope Theme(GetParam().Palette());
    EXPECT_EQ(HardToRead(*Form), std::vector<std::string>{}) << "main window";
    EXPECT_EQ(HardToRead(Legend), std::vector<std::string>{}) << "legend";
    EXPECT_EQ(HardToRead(About), std::vector<std::string>{}) << "about box";
}

INSTANTIATE_TEST_SUITE_P(Themes, TThemeTest, ::testing::ValuesIn(Themes),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The legend keeps its design in a light theme: black text on the button-shadow colour.
TEST_F(TFormTest, LegendTextIsBlackOnTheShadowColourOfALightTheme) {
    const TLegendDlg Legend;
    EXPECT_EQ(Legend.palette().color(QPalette::Window), QApplication::palette().color(QPalette::Dark));
    EXPECT_EQ(Legend.palette().color(QPalette::WindowText), QColor(Qt::black));
}

} // namespace kelvarn
