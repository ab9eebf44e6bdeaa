// The picture sheet's pixels, made from the tile sources when the program is built (sheet-writer).
#pragma once

#include "shell/art/artwork.h"

#include <QtGlobal>
#include <array>

namespace kelvarn {

// Row after row, left to right, each pixel an RGB32 value (0xffRRGGBB).
extern const std::array<quint32, static_cast<std::size_t>(SheetWidth) * SheetHeight> PictureSheetPixels;

} // namespace kelvarn
