// Test fixture for the main window: a lesson folder of its own, the error box caught, and the window's
// pixels.
#pragma once

#include "shell/help_text.h"
#include "shell/main_form.h"

#include <QImage>
#include <QKeySequence>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QScrollBar;

namespace kelvarn {

class TClientArea;

// A data folder with a tutor/ subfolder that a test fills with lesson files.
class TLessonFolder {
public:
    TLessonFolder();
    // The folder, ending in '/'.
    std::string Path() const;
    // tutor/tutor.N: the board rows (shorter ones are filled with empty cells), the time limit and record
    // lines.
    void WriteBoard(int Lesson, const std::vector<std::string>& Rows, const std::string& TimeLimit = "0",
                    const std::vector<std::string>& Records = {});
    // tutor/tuttxt.N with the given bytes.
    void WriteText(int Lesson, const std::string& Bytes);
    // tutor/tuttxt.N with Count lines "line 1" .. "line Count".
    void WriteNumberedText(int Lesson, int Count);
    // sound/ with the game's own sound files.
    void AddSounds();

private:
    void Write(const std::string& Name, const std::string& Bytes);
    QTemporaryDir Dir;
};

// "line 1" .. "line Count".
std::string NumberedLines(int Count);

// A whole file as bytes. Throws EInOutError "Cannot open file <FileName>" when it cannot be opened or read.
std::string ReadFileBytes(const std::string& FileName);

class TFormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and shows the window over the lesson folder, with the sound switched off unless asked for (the
    // switch is kept in the test's settings folder).
    void Open(bool WithSound = false);

    // A key press as the keyboard delivers it, to the widget that has the focus (the board, normally).
    void Press(char Key);
    void Press(Qt::Key Key);

    const TGameRec& Game() const { return Form->BoardModel().Game; }
    QLabel* Label(const char* Name) const;
    QScrollBar* HlpBar() const;
    QWidget* Board() const;
    QAction* MenuItem(const char* Name) const;
    // The texts of HlpLbl0 .. HlpLbl7.
    QStringList HelpLabelTexts() const;

    const TClientArea& Client() const;
    // What the client area shows now of its design: at the factor it is shown at, from its corner.
    QImage Screen() const;
    // True when the screen shows Picture at the design's rectangle Design, each pixel a square of the factor.
    bool ShowsPicture(const QImage& Shot, const QRect& Design, const QImage& Picture) const;
    // True when the screen shows Kind's tile at cell (X, Y).
    bool ShowsTile(const QImage& Shot, int X, int Y, TCellKind Kind) const;
    // The playfield cells whose picture differs from the board model, as "(X,Y)" texts.
    std::vector<std::string> CellsDifferingFromBoard() const;
    // True when the screen shows the explosion picture of a bomb at (X, Y).
    bool ShowsExplosion(const QImage& Shot, int X, int Y) const;
    // A turn of the wheel over Target at Pos (in Target's coordinates), as the window system delivers it: a
    // widget that does not take it passes it on to its parent.
    static void Wheel(QWidget* Target, QPoint Pos, int Delta);
    // Lets events run until Done holds or two seconds have passed.
    static bool WaitUntil(const std::function<bool()>& Done);
    // The tick of the running timer, delivered now instead of awaited. True when the timer was running and
    // the tick switched it off.
    bool Tick();

    TLessonFolder Folder;
    QStringList Errors; // the messages the error box would have shown
    std::unique_ptr<TQuelForm> Form;
};

// An empty 30 x 10 playfield with the given cells set, as board rows.
std::vector<std::string> BoardWith(const std::vector<std::pair<std::pair<int, int>, char>>& Cells);

} // namespace kelvarn
