// Tests of the artwork: sheet and derived tiles, sources, XPM reading, explosion, legend pictures, icon.
#include "shell/art/artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kelvarn {

namespace {

// The place is worked out here without SheetTileRect, so the expectations don't lean on that
// function. Tile 46 gives column 4 and row 7, hence left 64, top 140.
QImage SheetTile(const QImage& Sheet, int Tile) {
    return Sheet.copy(TileWidth * (Tile % SheetColumns), TileHeight * (Tile / SheetColumns), TileWidth,
                      TileHeight);
}

// Frame 2, for example, is cut from left 96. The copy has the picture's own format, RGB32, as
// ReadSource gives it.
QImage ExplosionFrame(int Frame) {
    return ExplosionPicture().copy(Frame * ExplosionFrameWidth, 0, ExplosionFrameWidth, ExplosionFrameHeight);
}

// A source file read with Qt's ordinary image reader, as any other tool would read it.
QImage ReadSource(const QString& Path) {
    // The conversion is needed because images of different formats compare as unequal, even with
    // the same colours. A failed read stays a null image, which then differs from the tile or
    // frame it is compared with.
    QImageReader Reader(Path);
    return Reader.read().convertToFormat(QImage::Format_RGB32);
}

struct TPixel {
    int X, Y;
};

// Walks A's size and reads B at the same places, so callers first make sure that both sizes agree.
std::vector<TPixel> DifferingPixels(const QImage& A, const QImage& B) {
    std::vector<TPixel> Pixels;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X)
            if (A.pixel(X, Y) != B.pixel(X, Y))
                Pixels.push_back({X, Y});
    return Pixels;
}

// Takes the first pixel of tile 22, at 64, 60, for the whole cell. TileZeroIsThePlainEmptyCell
// checks that the tile has a single colour; the legend tests rely on that.
QRgb EmptyCellColour() {
    return PictureSheet().pixel(TileWidth * (22 % SheetColumns), TileHeight * (22 / SheetColumns));
}

// The tile that the board shows for each kind.
int ExpectedTile(int Kind) {
    // Spelled out separately from TileOfKind, so that a change there shows up as a failure. It has
    // no case for codes above ckPlayer, which get no picture.
    switch (Kind) {
    case ckOutside:
    case ckPlayerStart:
    case ckEmpty:
        return 22;
    case ckPlayer:
        return 1;
    default:
        return Kind;
    }
}

// Images that share their pixel data have equal cache keys. A sheet built anew on each call would
// look the same but have another key.
TEST(PictureSheetTest, IsSixByEightTilesBuiltOnce) {
    const QImage Sheet = PictureSheet();
    ASSERT_FALSE(Sheet.isNull());
    EXPECT_EQ(Sheet.width(), 96);
    EXPECT_EQ(Sheet.height(), 160);
    EXPECT_EQ(Sheet.cacheKey(), PictureSheet().cacheKey());
}

TEST(PictureSheetTest, TileZeroIsThePlainEmptyCell) {
    const QImage Sheet = PictureSheet();
    const QImage Empty = SheetTile(Sheet, 22);
    EXPECT_EQ(SheetTile(Sheet, 0), Empty);
    for (int Y = 0; Y < TileHeight; ++Y)
        for (int X = 0; X < TileWidth; ++X)
            ASSERT_EQ(Empty.pixel(X, Y), EmptyCellColour()) << X << "," << Y;
}

// Tile K + 24 lies four rows below tile K, in the same column. The edge takes 16 + 20 - 1 = 35
// pixels, the corner counted once; the others must be equal to tile K's.
TEST(PictureSheetTest, LowerRowsRepeatTheCellTilesWithADarkTopAndLeftEdge) {
    const QImage Sheet = PictureSheet();
    for (int K = 0; K < CellTileCount; ++K) {
        const QImage Cell = SheetTile(Sheet, K);
        const QImage Edged = SheetTile(Sheet, K + CellTileCount);
        for (int Y = 0; Y < TileHeight; ++Y)
            for (int X = 0; X < TileWidth; ++X) {
                const QRgb Expected = X == 0 || Y == 0 ? TileEdgeColour : Cell.pixel(X, Y);
                ASSERT_EQ(Edged.pixel(X, Y), Expected)
                    << "tile " << K + CellTileCount << " at " << X << "," << Y;
            }
    }
}

TEST(PictureSheetTest, EveryCellPictureIsDrawnAndDistinct) {
    const QImage Sheet = PictureSheet();
    // Starts at 1 and skips 22 because tiles 0 and 22 are both the empty cell and equal by
    // intention. The inner loop starts above A, so no pair is compared twice.
    for (int A = 1; A < CellTileCount; ++A) {
        if (A == 22)
            continue;
        EXPECT_NE(SheetTile(Sheet, A), SheetTile(Sheet, 22)) << "tile " << A << " is blank";
        for (int B = A + 1; B < CellTileCount; ++B)
            EXPECT_NE(SheetTile(Sheet, A), SheetTile(Sheet, B)) << "tiles " << A << " and " << B;
    }
}

// Each tile source is named after its place on the sheet ("07-monster.xpm") and read by the ordinary image
// reader gives exactly the sheet's tile.
TEST(PictureSheetTest, TilesAreTheirSourcesPixelForPixel) {
    const QImage Sheet = PictureSheet();
    // Sorted by name, entry K is the source of tile K. This needs the two digits: without the
    // leading zero, "10-" would sort before "2-".
    const QStringList Names = QDir(QStringLiteral(":/art/tiles")).entryList(QDir::Files, QDir::Name);
    // Stops here on a wrong count, because the loop indexes the list up to CellTileCount.
    ASSERT_EQ(Names.size(), CellTileCount);
    for (int K = 0; K < CellTileCount; ++K) {
        const QString& Name = Names[K];
        EXPECT_EQ(Name.left(3), QStringLiteral("%1-").arg(K, 2, 10, QLatin1Char('0'))) << qPrintable(Name);
        EXPECT_EQ(ReadSource(QStringLiteral(":/art/tiles/") + Name), SheetTile(Sheet, K)) << qPrintable(Name);
    }
}

// What a folder below :/art must hold: the number of files, and the one size that they all share.
struct TSourceFolder {
    const char* Folder;
    int Count;
    int Width;
    int Height;
};

// GoogleTest finds this function through the parameter's namespace and uses it in messages;
// without it a case would be printed as raw bytes.
void PrintTo(const TSourceFolder& Case, std::ostream* Out) {
    *Out << Case.Folder;
}

class ArtSourceTest : public testing::TestWithParam<TSourceFolder> {};

TEST_P(ArtSourceTest, EverySourceIsAnXpmOfItsFolderSize) {
    const TSourceFolder& Case = GetParam();
    const QDir Folder(QStringLiteral(":/art/") + QLatin1String(Case.Folder));
    const QStringList Names = Folder.entryList(QDir::Files, QDir::Name);
    // A wrong count is reported, but the files that are there are still checked.
    EXPECT_EQ(Names.size(), Case.Count);
    for (const QString& Name : Names) {
        QImageReader Reader(Folder.filePath(Name));
        // Asked before read(), while the reader still has the picture ahead of it.
        EXPECT_EQ(Reader.format(), "xpm") << qPrintable(Name);
        const QImage Picture = Reader.read();
        ASSERT_FALSE(Picture.isNull()) << qPrintable(Name) << ": " << qPrintable(Reader.errorString());
        EXPECT_EQ(Picture.width(), Case.Width) << qPrintable(Name);
        EXPECT_EQ(Picture.height(), Case.Height) << qPrintable(Name);
    }
}

// The folder's name becomes part of the test's name, so it must be unique and consist of letters,
// digits or underscores. The icon folder doesn't fit this table, as its sources have two sizes;
// IconTest reads them.
INSTANTIATE_TEST_SUITE_P(Folders, ArtSourceTest,
                         testing::Values(TSourceFolder{"tiles", 24, 16, 20},
                                         TSourceFolder{"explosion", 3, 48, 60},
                                         TSourceFolder{"legend", 2, 16, 20},
                                         TSourceFolder{"buttons", 1, 16, 16}),
                         [](const auto& Info) { return std::string(Info.param.Folder); });

TEST(ExplosionPictureTest, HoldsItsThreeFramesSideBySide) {
    const QImage Picture = ExplosionPicture();
    // The size is settled first, since a copy reaching beyond the picture would be padded rather
    // than fail.
    ASSERT_EQ(Picture.width(), 144);
    ASSERT_EQ(Picture.height(), 60);
    for (int I = 0; I < ExplosionFrameCount; ++I)
        EXPECT_EQ(ExplosionFrame(I), ReadSource(QStringLiteral(":/art/explosion/frame%1.xpm").arg(I))) << I;
    EXPECT_NE(ExplosionFrame(0), ExplosionFrame(1));
    EXPECT_NE(ExplosionFrame(1), ExplosionFrame(2));
}

// Kinds without a tile of their own, such as ckPlayerStart, must show the empty cell, tile 22. The
// two kinds skipped have tests of their own below.
TEST(LegendPictureTest, IsTheBoardTileOfItsKindBesidesTeleporterAndBalloon) {
    const QImage Sheet = PictureSheet();
    for (int K = 0; K < CellKindCount; ++K) {
        const auto Kind = static_cast<TCellKind>(K);
        if (Kind == ckTeleporter || Kind == ckBalloon)
            continue;
        EXPECT_EQ(LegendPicture(Kind), SheetTile(Sheet, ExpectedTile(K))) << "kind " << K;
    }
}

TEST(LegendPictureTest, TeleporterIsTheBoardOneDrawnOnePixelFurtherLeft) {
    const QImage Board = SheetTile(PictureSheet(), ckTeleporter);
    const QImage Legend = LegendPicture(ckTeleporter);
    ASSERT_EQ(Legend.size(), Board.size());
    // Legend columns 0 to 14 must equal board columns 1 to 15, and column 15, left free by the
    // shift, must be empty. Board column 0 falls off the edge, so it must be empty as well, or
    // part of the drawing would be lost.
    for (int Y = 0; Y < TileHeight; ++Y) {
        ASSERT_EQ(Board.pixel(0, Y), EmptyCellColour()) << "the shift would cut the booth at row " << Y;
        for (int X = 0; X + 1 < TileWidth; ++X)
            ASSERT_EQ(Legend.pixel(X, Y), Board.pixel(X + 1, Y)) << X << "," << Y;
        ASSERT_EQ(Legend.pixel(TileWidth - 1, Y), EmptyCellColour()) << Y;
    }
}

TEST(LegendPictureTest, BalloonAddsAFewHighlightPixelsOnTheBalloon) {
    const QImage Board = SheetTile(PictureSheet(), ckBalloon);
    const QImage Legend = LegendPicture(ckBalloon);
    ASSERT_EQ(Legend.size(), Board.size());
    // Only the differing pixels are looked at: one to eight of them, each on the balloon rather
    // than the background, and each lighter in grey value than on the board.
    const std::vector<TPixel> Highlights = DifferingPixels(Board, Legend);
    EXPECT_GE(Highlights.size(), 1u);
    EXPECT_LE(Highlights.size(), 8u);
    for (const TPixel& P : Highlights) {
        EXPECT_NE(Board.pixel(P.X, P.Y), EmptyCellColour()) << "off the balloon at " << P.X << "," << P.Y;
        EXPECT_GT(qGray(Legend.pixel(P.X, P.Y)), qGray(Board.pixel(P.X, P.Y))) << P.X << "," << P.Y;
    }
}

// Tries the first code past ckPlayer, where an error of one in the limit would show, and one far
// beyond it.
TEST(LegendPictureTest, CodesAbovePlayerHaveNoPicture) {
    EXPECT_TRUE(LegendPicture(static_cast<TCellKind>(ckPlayer + 1)).isNull());
    EXPECT_TRUE(LegendPicture(static_cast<TCellKind>(255)).isNull());
}

// A 3 x 2 picture: a transparent pixel and two colours.
constexpr const char* SmallXpm = "/* XPM */\n"
                                 "static const char* const small_xpm[] = {\n"
                                 "\"3 2 3 1\",\n"
                                 "\". c None\", /* comments between the strings are skipped */\n"
                                 "\"r c #FF0000\",\n"
                                 "\"b c #0000FF\",\n"
                                 "\"r.b\",\n"
                                 "\"bbr\"\n"
                                 "};\n";

// The rows "r.b" and "bbr" give red, transparent, blue and then blue, blue, red. Of the
// transparent pixel only the alpha value is checked, as its colour has no meaning.
TEST(ImageFromXpmTest, ReadsThePixelsOfAnXpmText) {
    const QImage Picture = ImageFromXpm(SmallXpm);
    ASSERT_EQ(Picture.size(), QSize(3, 2));
    EXPECT_EQ(Picture.pixel(0, 0), 0xFFFF0000);
    EXPECT_EQ(qAlpha(Picture.pixel(1, 0)), 0);
    EXPECT_EQ(Picture.pixel(2, 0), 0xFF0000FF);
    EXPECT_EQ(Picture.pixel(2, 1), 0xFFFF0000);
}

// One way to break SmallXpm: the text From is replaced by To.
struct TBrokenXpm {
    const char* Name;
    const char* From;
    const char* To;
};

void PrintTo(const TBrokenXpm& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class BrokenXpmTest : public testing::TestWithParam<TBrokenXpm> {};

// Each case breaks the small picture in one way; the result is a null image, never a read past the text.
TEST_P(BrokenXpmTest, GivesANullImage) {
    QByteArray Text(SmallXpm);
    Text.replace(GetParam().From, GetParam().To);
    // Makes sure that From was found. Otherwise, after a change to SmallXpm, the unbroken text
    // would be read and the failure would seem to lie in the reader.
    ASSERT_NE(Text, QByteArray(SmallXpm));
    EXPECT_TRUE(ImageFromXpm(Text).isNull());
}

// Each case changes one thing. With "3 2 4 1" the row "r.b" is counted as a colour line, which
// leaves a row too few. With "1 2 3 3" a row still has three characters, 1 x 3 instead of 3 x 1,
// so the row length alone doesn't give the case away.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenXpmTest,
                         testing::Values(TBrokenXpm{"NoMagicLine", "/* XPM */", "/* PNG */"},
                                         TBrokenXpm{"HeaderWithThreeNumbers", "\"3 2 3 1\"", "\"3 2 3\""},
                                         TBrokenXpm{"HeaderNotANumber", "\"3 2 3 1\"", "\"3 two 3 1\""},
                                         TBrokenXpm{"ZeroWidth", "\"3 2 3 1\"", "\"0 2 3 1\""},
                                         TBrokenXpm{"MoreRowsAnnounced", "\"3 2 3 1\"", "\"3 9 3 1\""},
                                         TBrokenXpm{"MoreColoursAnnounced", "\"3 2 3 1\"", "\"3 2 4 1\""},
                                         TBrokenXpm{"FewerRowsAnnounced", "\"3 2 3 1\"", "\"3 1 3 1\""},
                                         TBrokenXpm{"ThreeCharsPerPixel", "\"3 2 3 1\"", "\"1 2 3 3\""},
                                         TBrokenXpm{"HugeWidth", "\"3 2 3 1\"", "\"100000 2 3 1\""},
                                         TBrokenXpm{"UnterminatedLastRow", "\"bbr\"", "\"bbr"}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Unlike the broken cases, a row that is too short still gives a picture of the announced size.
// Only the pixel that the row does supply is checked, the blue one at 0, 1.
TEST(ImageFromXpmTest, ShortRowsStayInsideTheText) {
    QByteArray Text(SmallXpm);
    Text.replace("\"bbr\"", "\"b\"");
    const QImage Picture = ImageFromXpm(Text);
    ASSERT_EQ(Picture.size(), QSize(3, 2));
    EXPECT_EQ(Picture.pixel(0, 1), 0xFF0000FF);
}

// Each icon size and the pixel-art source it is made of, enlarged by a whole factor.
struct TIconCase {
    int Size;
    int SourceSize;
};
// The factors are 1, 1, 3, 2, 4 and 8. Size 48 comes from the 16-pixel source because 32 doesn't
// divide it. BuildWritesEverySizeAsPng takes the 128-pixel case by its index, 4, so the order
// matters.
constexpr TIconCase IconCases[] = {{16, 16}, {32, 32}, {48, 16}, {64, 32}, {128, 32}, {256, 32}};

// Gives its tests the QGuiApplication that icons and pixmaps need; the other tests here work on
// QImage alone.
class IconTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Static, because the application keeps referring to the count and the argument array for
        // as long as it lives.
        static int Argc = 1;
        static char Name[] = "kelvarn_art_test";
        static char* Argv[] = {Name, nullptr};
        // There can be only one application object. If one exists already it is used, and App
        // stays null, so that TearDownTestSuite deletes only what was made here.
        if (QGuiApplication::instance() == nullptr)
            App = new QGuiApplication(Argc, Argv);
    }
    static void TearDownTestSuite() {
        delete App;
        App = nullptr;
    }
    // The pixel of the source that pixel (X, Y) of the Size-pixel icon enlarges.
    static QRgb SourcePixel(const TIconCase& Case, int X, int Y) {
        // Both sources are read once, on the first call, as this function runs for every pixel
        // compared.
        static const QImage Sources[] = {ReadIconSource(16), ReadIconSource(32)};
        const QImage& Source = Sources[Case.SourceSize == 16 ? 0 : 1];
        // Whole-number division maps each square of Factor x Factor pixels to one source pixel: at
        // size 48 the factor is 3, so pixel 47, 5 comes from source pixel 15, 1.
        const int Factor = Case.Size / Case.SourceSize;
        return Source.pixel(X / Factor, Y / Factor);
    }
    static QImage ReadIconSource(int Size) {
        QImageReader Reader(QStringLiteral(":/art/icon/icon-%1.xpm").arg(Size));
        return Reader.read().convertToFormat(QImage::Format_ARGB32);
    }
    // The pixels of Picture that differ from the source enlarged, and the first of them.
    static int Mismatches(const TIconCase& Case, const QImage& Picture, TPixel& First) {
        // Pictures arrive in different formats, premultiplied from IconPicture for one, so they
        // are brought to the format of the sources first. Callers check the size beforehand, since
        // the loops run over Case.Size.
        const QImage Argb = Picture.convertToFormat(QImage::Format_ARGB32);
        // First is set only while the count is still zero. With no mismatch it keeps the caller's
        // value, hence the empty initialisers at the calls.
        int Count = 0;
        for (int Y = 0; Y < Case.Size; ++Y)
            for (int X = 0; X < Case.Size; ++X)
                if (Argb.pixel(X, Y) != SourcePixel(Case, X, Y) && Count++ == 0)
                    First = {X, Y};
        return Count;
    }
    static inline QGuiApplication* App = nullptr;
};

TEST_F(IconTest, EverySizeIsItsSourceEnlargedByAWholeFactor) {
    for (const TIconCase& Case : IconCases) {
        const QImage Picture = kelvarn::IconPicture(Case.Size);
        ASSERT_EQ(Picture.size(), QSize(Case.Size, Case.Size)) << Case.Size;
        TPixel First{};
        EXPECT_EQ(Mismatches(Case, Picture, First), 0)
            << Case.Size << " px, first at " << First.X << "," << First.Y;
        // The corner must be transparent and the middle opaque, which a source that failed to load
        // or lost its transparency wouldn't give.
        EXPECT_EQ(qAlpha(Picture.pixel(0, 0)), 0) << Case.Size;
        EXPECT_EQ(qAlpha(Picture.pixel(Case.Size / 2, Case.Size / 2)), 255) << Case.Size;
    }
    // 24 is not one of IconSizes, so it gets a null image rather than a scaled one.
    EXPECT_TRUE(kelvarn::IconPicture(24).isNull());
}

// The window system is offered three sizes, which it sends at start; every size is made, crisp, when it is
// asked for, in any order.
TEST_F(IconTest, WindowIconOffersThreeSizesAndMakesEveryOneWhenAsked) {
    const QIcon Icon = WindowIcon();
    // Checked before any pixmap is asked for, so it shows what the icon offers at the start.
    EXPECT_EQ(Icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {64, 64}}));
    // One icon serves both passes, smallest size first and then largest first. A pixmap scaled
    // from a size made earlier would differ from the enlarged source and be found in one of them.
    for (const int Order : {1, -1})
        for (std::size_t I = 0; I < std::size(IconCases); ++I) {
            const TIconCase& Case = IconCases[Order > 0 ? I : std::size(IconCases) - 1 - I];
            const QImage Picture = Icon.pixmap(Case.Size, Case.Size).toImage();
            ASSERT_EQ(Picture.size(), QSize(Case.Size, Case.Size)) << Case.Size;
            TPixel First{};
            EXPECT_EQ(Mismatches(Case, Picture, First), 0)
                << Case.Size << " px, first at " << First.X << "," << First.Y;
        }
}

// The files the build writes: build/icons/kelvarn-<size>.png, and the 128-pixel one as bin/kelvarn.png.
TEST_F(IconTest, BuildWritesEverySizeAsPng) {
    // The files exist only after a build, so the test is skipped when the variable doesn't say
    // where the build folder is.
    const QString Build = qEnvironmentVariable("PROJECT_BINARY_DIR");
    if (Build.isEmpty())
        GTEST_SKIP() << "PROJECT_BINARY_DIR is not set";
    std::vector<std::pair<QString, TIconCase>> Files;
    for (const TIconCase& Case : IconCases)
        Files.emplace_back(Build + QStringLiteral("/icons/kelvarn-%1.png").arg(Case.Size), Case);
    // Index 4 is the 128-pixel case.
    Files.emplace_back(Build + QStringLiteral("/bin/kelvarn.png"), IconCases[4]);
    for (const auto& [Path, Case] : Files) {
        QImageReader Reader(Path, "png");
        const QImage Picture = Reader.read();
        ASSERT_EQ(Picture.size(), QSize(Case.Size, Case.Size)) << qPrintable(Path);
        // Checked on the picture as read, because Mismatches converts to a format with alpha and
        // would hide a file without it.
        EXPECT_TRUE(Picture.hasAlphaChannel()) << qPrintable(Path);
        TPixel First{};
        EXPECT_EQ(Mismatches(Case, Picture, First), 0)
            << qPrintable(Path) << ", first at " << First.X << "," << First.Y;
    }
}

} // namespace

} // namespace kelvarn
