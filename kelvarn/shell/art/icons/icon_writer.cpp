// icon-writer: writes Kelvarn's icon in every size as FOLDER/kelvarn-<size>.png, for the launcher and the
// desktop's icon theme. Run by the build; the files depend on nothing but the pixel-art sources.
#include "shell/art/artwork.h"

#include <QDir>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <cstdio>

namespace kelvarn {
namespace {

// Writes Picture as a PNG file at Path, replacing the file only once it is complete.
bool WritePng(const QImage& Picture, const QString& Path) {
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly))
        return false;
    QImageWriter Writer(&File, "png");
    return Writer.write(Picture) && File.commit();
}

int WriteIcons(const QString& Folder) {
    if (!QDir().mkpath(Folder)) {
        std::fprintf(stderr, "icon-writer: cannot make the folder %s\n", qPrintable(Folder));
        return 1;
    }
    for (const int Size : IconSizes) {
        const QString Path = QDir(Folder).filePath(QStringLiteral("kelvarn-%1.png").arg(Size));
        const QImage Picture = IconPicture(Size).convertToFormat(QImage::Format_ARGB32);
        if (Picture.isNull() || !WritePng(Picture, Path)) {
            std::fprintf(stderr, "icon-writer: cannot write %s\n", qPrintable(Path));
            return 1;
        }
    }
    return 0;
}

} // namespace
} // namespace kelvarn

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: icon-writer FOLDER\n");
        return 2;
    }
    return kelvarn::WriteIcons(QString::fromLocal8Bit(Argv[1]));
}
