// Colours for text on a background taken from the desktop's theme, so that it reads in a light or dark theme.
#pragma once

#include <QColor>
#include <QPalette>

namespace kelvarn {

// The contrast ratio of two colours as the web's accessibility rules define it: 1 (the same) to 21 (black on
// white); text reads well from 4.5.
double ContrastRatio(const QColor& A, const QColor& B);

// Black or white, whichever stands out more from Background: black on the light colours of a light theme.
QColor TextColourOn(const QColor& Background);

// Palette with its window colour taken from its role Background and its window text in the colour that reads
// on it.
QPalette PaletteOnBackground(QPalette Palette, QPalette::ColorRole Background);

} // namespace kelvarn
