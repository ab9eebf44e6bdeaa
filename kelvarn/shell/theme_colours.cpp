// Colours for text on a theme's background.
#include "shell/theme_colours.h"

#include <algorithm>
#include <cmath>

namespace kelvarn {

namespace {
// The relative luminance of Colour, as the web's contrast rules define it: 0 for black, 1 for white.
double Luminance(const QColor& Colour) {
    const auto Linear = [](double Channel) {
        return Channel <= 0.04045 ? Channel / 12.92 : std::pow((Channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Linear(Colour.redF()) + 0.7152 * Linear(Colour.greenF()) +
           0.0722 * Linear(Colour.blueF());
}
} // namespace

double ContrastRatio(const QColor& A, const QColor& B) {
    const double LA = Luminance(A);
    const double LB = Luminance(B);
    return (std::max(LA, LB) + 0.05) / (std::min(LA, LB) + 0.05);
}

QColor TextColourOn(const QColor& Background) {
    const QColor Black(Qt::black);
    const QColor White(Qt::white);
    return ContrastRatio(Black, Background) >= ContrastRatio(White, Background) ? Black : White;
}

QPalette PaletteOnBackground(QPalette Palette, QPalette::ColorRole Background) {
    for (const QPalette::ColorGroup Group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor Back = Palette.color(Group, Background);
        Palette.setColor(Group, QPalette::Window, Back);
        Palette.setColor(Group, QPalette::WindowText, TextColourOn(Back));
    }
    return Palette;
}

} // namespace kelvarn
