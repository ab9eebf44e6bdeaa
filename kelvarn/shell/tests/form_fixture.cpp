// The main window's test fixture and the application object every window test needs.
#include "form_fixture.h"

#include "shell/art/artwork.h"
#include "shell/kelvarn_app.h"
#include "shell/main_widgets.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kelvarn {

namespace {
// One application object for the whole test program, made before the first test.
class TQtEnvironment : public ::testing::Environment {
public:
    // QApplication keeps references to argc and argv for as long as the application object lives,
    // so the count and the array are static rather than locals that end with this call.
    void SetUp() override {
        static int Argc = 1;
        static char Name[] = "kelvarn_shell_test";
        static char* Argv[] = {Name, nullptr};
        App = std::make_unique<TKelvarnApp>(Argc, Argv);
    }
    // Destroys the application once the tests are over but before static destruction begins,
    // because GoogleTest itself holds the environment until program exit.
    void TearDown() override { App.reset(); }

private:
    std::unique_ptr<TKelvarnApp> App;
};

// The initializer does the work: it registers the environment during static initialization, before
// the tests run. GoogleTest takes ownership of the pointer, so nothing here deletes it.
[[maybe_unused]] const ::testing::Environment* const QtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// QImage's equality takes the pixel format into account, so both sides of a comparison pass
// through here first; otherwise equal-looking pictures in different formats would count as
// different.
QImage Rgb32(const QImage& Image) {
    return Image.convertToFormat(QImage::Format_RGB32);
}
} // namespace

// An output stream creates no folders, so tutor/ must exist before the first lesson file is
// written.
TLessonFolder::TLessonFolder() {
    QDir(Dir.path()).mkpath(QStringLiteral("tutor"));
}

std::string TLessonFolder::Path() const {
    return Dir.path().toStdString() + "/";
}

void TLessonFolder::Write(const std::string& Name, const std::string& Bytes) {
    std::ofstream File(Path() + Name, std::ios::binary);
    File << Bytes;
}

void TLessonFolder::WriteBoard(int Lesson, const std::vector<std::string>& Rows, const std::string& TimeLimit,
                               const std::vector<std::string>& Records) {
    std::string Bytes;
    for (int Y = 0; Y < BoardHeight; ++Y)
        Bytes +=
            (static_cast<std::size_t>(Y) < Rows.size() ? Rows[static_cast<std::size_t>(Y)] : "") + "\r\n";
    Bytes += TimeLimit + "\r\n";
    for (const std::string& Record : Records)
        Bytes += Record + "\r\n";
    Write("tutor/tutor." + std::to_string(Lesson), Bytes);
}

void TLessonFolder::WriteText(int Lesson, const std::string& Bytes) {
    Write("tutor/tuttxt." + std::to_string(Lesson), Bytes);
}

void TLessonFolder::WriteNumberedText(int Lesson, int Count) {
    WriteText(Lesson, NumberedLines(Count));
}

void TLessonFolder::AddSounds() {
    const QDir Sounds(QStringLiteral(KELVARN_SOUND_DIR));
    QDir(Dir.path()).mkpath(QStringLiteral("sound"));
    for (const QString& Name : Sounds.entryList({QStringLiteral("*.wav")}, QDir::Files))
        QFile::copy(Sounds.filePath(Name), QString::fromStdString(Path()) + "sound/" + Name);
}

std::string NumberedLines(int Count) {
    std::string Bytes;
    for (int Line = 1; Line <= Count; ++Line)
        Bytes += "line " + std::to_string(Line) + "\r\n";
    return Bytes;
}

std::string ReadFileBytes(const std::string& FileName) {
    // With an error code, is_directory returns false for a missing name instead of throwing, so a
    // missing file reaches the open below and ends in the same EInOutError as a folder.
    std::error_code Ignored;
    std::ifstream File;
    // A folder opens as a stream on this system but holds no text: it counts as a file that cannot be opened.
    if (!std::filesystem::is_directory(FileName, Ignored))
        File.open(FileName, std::ios::binary);
    if (!File.is_open())
        throw EInOutError("Cannot open file " + FileName);
    std::string Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    if (File.bad())
        throw EInOutError("Cannot open file " + FileName);
    return Bytes;
}

std::vector<std::string> BoardWith(const std::vector<std::pair<std::pair<int, int>, char>>& Cells) {
    // Cells are given as (column, row) counted from 1, while the strings count from 0: {{5, 2},
    // '*'} sets Rows[1][4]. The indexes are not checked, so cells must lie on the board; for a
    // repeated cell the last entry wins.
    std::vector<std::string> Rows(BoardHeight, std::string(BoardWidth, ' '));
    for (const auto& [Cell, Ch] : Cells)
        Rows[static_cast<std::size_t>(Cell.second - 1)][static_cast<std::size_t>(Cell.first - 1)] = Ch;
    return Rows;
}

void TFormTest::SetUp() {
    // Installed before a test creates its window, so that messages raised during construction are
    // collected too.
    SetErrorBoxHandler([this](const QString& Message) { Errors.append(Message); });
    // Every window starts as on a first run and remembers into a settings folder of its test only.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(Folder.Path() + "config"));
}

void TFormTest::TearDown() {
    // The window goes first, while messages can still be collected. The handler captures this
    // fixture, so it must be removed before the fixture is destroyed.
    Form.reset();
    SetErrorBoxHandler({});
}

void TFormTest::Open(bool WithSound) {
    // On a second call the old window would live until the new one is built; a test that wants one
    // window at a time resets Form first.
    Form = std::make_unique<TQuelForm>(Folder.Path());
    // Triggering the item toggles it, so it is done just when the remembered state differs from
    // the one asked for.
    if (MenuItem("SoundMItm")->isChecked() != WithSound)
        MenuItem("SoundMItm")->trigger(); // the lesson folders hold no sound files
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    // The timer runs from creation and ticks once after 200 ms. Tests start after that tick, so that it
    // cannot fall inside an explosion of the test and release the exploded cells early; the tick is given
    // now.
    const QTimer* Timer = Form->findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_NE(Timer, nullptr);
    if (Timer->isActive()) {
        ASSERT_TRUE(Tick());
    }
    ASSERT_FALSE(Timer->isActive());
}

void TFormTest::Press(char Key) {
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Form.get(), Key);
}

void TFormTest::Press(Qt::Key Key) {
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Form.get(), Key);
}

QLabel* TFormTest::Label(const char* Name) const {
    return Form->findChild<QLabel*>(QString::fromLatin1(Name));
}

QScrollBar* TFormTest::HlpBar() const {
    return Form->findChild<QScrollBar*>(QStringLiteral("HlpBar"));
}

QWidget* TFormTest::Board() const {
    return Form->findChild<QWidget*>(QStringLiteral("Board"));
}

QAction* TFormTest::MenuItem(const char* Name) const {
    return Form->findChild<QAction*>(QString::fromLatin1(Name));
}

QStringList TFormTest::HelpLabelTexts() const {
    QStringList Texts;
    for (int Row = 0; Row < TQuelForm::HelpRows; ++Row)
        Texts.append(Label(QStringLiteral("HlpLbl%1").arg(Row).toLatin1().constData())->text());
    return Texts;
}

const TClientArea& TFormTest::Client() const {
    return *static_cast<const TClientArea*>(Form->centralWidget());
}

QImage TFormTest::Screen() const {
    // The crop removes whatever surrounds the design, so design point (x, y) lies at (x * Scale, y
    // * Scale) in the result. ShowsPicture relies on this.
    const int Scale = Client().Scale();
    return Rgb32(Form->centralWidget()->grab().toImage())
        .copy(QRect(Client().Origin(), Client().Design() * Scale));
}

bool TFormTest::ShowsPicture(const QImage& Shot, const QRect& Design, const QImage& Picture) const {
    const int Scale = Client().Scale();
    // At factor 2, a 16 x 16 rectangle at (10, 20) is read from (20, 40) as 32 x 32. Picture must
    // have the size of Design, or the images differ in size; the fast transformation repeats
    // pixels without blending them.
    const QRect Shown(Design.topLeft() * Scale, Design.size() * Scale);
    return Shot.copy(Shown) ==
           Rgb32(Picture).scaled(Picture.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool TFormTest::ShowsTile(const QImage& Shot, int X, int Y, TCellKind Kind) const {
    return ShowsPicture(Shot, TQuelForm::CellRect(X, Y),
                        PictureSheet().copy(SheetTileRect(TileOfKind(Kind))));
}

std::vector<std::string> TFormTest::CellsDifferingFromBoard() const {
    // One grab serves all cells, so they are compared against the same moment.
    const QImage Shot = Screen();
    std::vector<std::string> Cells;
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            if (!ShowsTile(Shot, X, Y, Game().At(X, Y)))
                Cells.push_back("(" + std::to_string(X) + "," + std::to_string(Y) + ")");
    return Cells;
}

bool TFormTest::ShowsExplosion(const QImage& Shot, int X, int Y) const {
    return ShowsPicture(Shot, TQuelForm::ExplosionRect(X, Y),
                        ExplosionPicture().copy(ExplosionFrameRect(BoomFrame)));
}

void TFormTest::Wheel(QWidget* Target, QPoint Pos, int Delta) {
    // Delta is the vertical angle in Qt's units, where 120 is one usual notch and a negative value
    // scrolls down; the pixel delta stays empty.
    QWheelEvent Event(Pos, Target->mapToGlobal(Pos), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&Event);
    QCoreApplication::instance()->notify(Target, &Event); // sendEvent would make it a synthesized one
}

bool TFormTest::WaitUntil(const std::function<bool()>& Done) {
    QElapsedTimer Clock;
    Clock.start();
    // The condition is tested before the clock, so one that already holds returns without running
    // events, and the last wait is still followed by a test.
    while (!Done()) {
        if (Clock.elapsed() > 2000)
            return false;
        QTest::qWait(5);
    }
    return true;
}

bool TFormTest::Tick() {
    QTimer* Timer = Form->findChild<QTimer*>(QStringLiteral("Timer"));
    if (Timer == nullptr || !Timer->isActive())
        return false;
    // The signal's directly connected slots run before this returns. Emitting it does not stop the
    // timer, so an inactive timer afterwards means that a slot stopped it.
    QMetaObject::invokeMethod(Timer, "timeout"); // what the timer does when its interval is over
    return !Timer->isActive();
}

} // namespace kelvarn
