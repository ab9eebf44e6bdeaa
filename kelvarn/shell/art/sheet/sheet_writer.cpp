// sheet-writer: writes the C++ source of the picture sheet's pixels (PictureSheetPixels), made from the tile
// sources, to FILE. Run by the build, so that the program starts with its board pictures ready.
#include "shell/art/art_sources.h"
#include "shell/art/artwork.h"

#include <QSaveFile>
#include <QString>
#include <cstdio>
#include <stdexcept>

namespace kelvarn {
namespace {

// The pixels per line of the written source.
constexpr int PixelsPerLine = 8;

QByteArray PixelSource(const QImage& Sheet) {
    QByteArray Text = "// Made by sheet-writer from the tile sources when the program is built.\n"
                      "#include \"shell/art/picture_sheet_pixels.h\"\n\n"
                      "namespace kelvarn {\n\n"
                      "const std::array<quint32, static_cast<std::size_t>(SheetWidth) * SheetHeight> "
                      "PictureSheetPixels = {{\n";
    int Column = 0;
    for (int Y = 0; Y < Sheet.height(); ++Y) {
        const auto* Row = reinterpret_cast<const QRgb*>(Sheet.constScanLine(Y));
        for (int X = 0; X < Sheet.width(); ++X) {
            Text += Column == 0 ? "    " : " ";
            Text += "0x" + QByteArray::number(Row[X], 16).rightJustified(8, '0') + "u,";
            if (++Column == PixelsPerLine) {
                Text += '\n';
                Column = 0;
            }
        }
    }
    Text += "}};\n\n} // namespace kelvarn\n";
    return Text;
}

int WriteSheet(const QString& Path) {
    const QImage Sheet = PictureSheetFromSources();
    if (Sheet.format() != QImage::Format_RGB32 || Sheet.width() != SheetWidth ||
        Sheet.height() != SheetHeight) {
        std::fprintf(stderr, "sheet-writer: the picture sheet has not the expected size and format\n");
        return 1;
    }
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly) || File.write(PixelSource(Sheet)) < 0 || !File.commit()) {
        std::fprintf(stderr, "sheet-writer: cannot write %s\n", qPrintable(Path));
        return 1;
    }
    return 0;
}

} // namespace
} // namespace kelvarn

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: sheet-writer FILE\n");
        return 2;
    }
    try {
        return kelvarn::WriteSheet(QString::fromLocal8Bit(Argv[1]));
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "sheet-writer: %s\n", Error.what());
        return 1;
    }
}
