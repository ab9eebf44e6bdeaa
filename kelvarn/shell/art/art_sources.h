// Kelvarn's pixel-art sources: the XPM pictures compiled into the program as resources, read into images.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace kelvarn {

// The picture of an XPM text, as the picture sources are written; a null image when the text is not a
// complete XPM picture (no "/* XPM */" line, a bad header, fewer or more strings than the header announces).
QImage ImageFromXpm(const QByteArray& Text);

// The picture source Name of the resource folder "art" (":/art/" Name ".xpm") in Format, checked to be Width
// x Height. The pictures are part of the program, so a failure is a build fault: it throws std::runtime_error
// naming the picture.
QImage ArtPicture(const QString& Name, int Width, int Height, QImage::Format Format);

// Copies Source (32 bits a pixel) into Target (the same format) with its top-left corner at (Left, Top).
void CopyPixels(QImage& Target, const QImage& Source, int Left, int Top);

// The picture sheet (RGB32) made from the tile sources, as artwork.h describes it. The build runs this once
// and compiles the result into the program, so that start-up reads no picture source for the board.
QImage PictureSheetFromSources();

} // namespace kelvarn
