// The main window QuelForm: the board, the lesson text, the buttons and menus, and the keys that play.
#pragma once

#include "board/board_file.h"
#include "board/game_record.h"
#include "rules/key_table.h"
#include "rules/turn_view.h"
#include "session/lesson_view.h"
#include "session/session.h"
#include "shell/art/artwork.h"
#include "shell/input_hold.h"
#include "shell/settings_store.h"
#include "shell/sound/media_player.h"
#include "shell/sound/sound_queue.h"

#include <QImage>
#include <QMainWindow>
#include <QRect>
#include <QRegion>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

class QAction;
class QKeyEvent;
class QLabel;
class QPushButton;
class QScrollBar;

namespace kelvarn {

class TAboutBox;
class TBoardControl;
class TClientArea;
class THelpBar;
class TKeysBox;
class TLegendDlg;

// The window of the tutorial. It owns the tutorial session (the board model, the rules, the lessons and the
// moves) and the sound queue, paints the board cell by cell into an image of its client area, shows the
// lesson texts, and turns key presses and commands into calls of the session.
class TQuelForm : public QMainWindow, private TTurnView, private TLessonView {
    Q_OBJECT

public:
    // The number of lines of lesson text shown at once.
    static constexpr int HelpRows = 8;

    // DataDir is the folder that holds tutor/ and sound/, ending in '/'. The tutorial starts with FirstLesson
    // (counted from 0).
    explicit TQuelForm(std::string DataDir = ProgramDir(), std::int16_t FirstLesson = 0,
                       QWidget* Parent = nullptr);
    ~TQuelForm() override;

    // Key handlers. FormKeyDown sees every key press as a virtual key code (arrows 37 to 40) and sets Key to
    // 0 when it handled it; FormKeyPress sees the character of a character key.
    void FormKeyDown(int& Key);
    void FormKeyPress(char Key);
    // The whole board is painted again.
    void FormPaint();
    void TimerTimer();
    void QuitMItmClick();

    // Lessons and their text.
    void NextBtnClick() { Session.Next(); }
    void PrevBtnClick() { Session.Prev(); }
    void ResetBtnClick() { Session.Reset(); }
    void WelcomeMItmClick() { Session.JumpTo(0); }
    void MoneyMItmClick() { Session.JumpTo(1); }
    void ArrowsMItmClick() { Session.JumpTo(2); }
    void BallonMItmClick() { Session.JumpTo(3); }
    void TeleportMItmClick() { Session.JumpTo(4); }
    void MonsterMItmClick() { Session.JumpTo(5); }
    void BabyMItmClick() { Session.JumpTo(6); }
    void HistoryMItmClick() { Session.JumpTo(7); }
    void ReadHelp(const std::string& FileName);
    void ShowHelp();
    void HlpBarScroll(int ScrollPos);

    // Undo and redo of moves, back to the lesson's start.
    void UndoMItmClick();
    void RedoMItmClick();
    // Hint: the next move of a way to the finish. Solve: the rest of the way, about six moves a second, until
    // a key or a click stops it.
    void HintMItmClick();
    void SolveMItmClick();

    // How long Solve waits between two moves.
    static constexpr int SolveStepMs = 166;

    // The secondary windows and the sound switch.
    void LegendMItmClick();
    void KeysMItmClick();
    void AboutMItmClick();
    void SoundMItmClick();
    void MediaPlyrNotify();

    // The drawing, as the rules do it.
    void DrawBoard(bool Full) { Session.DrawBoard(Full); }

    const TBoardModel& BoardModel() const { return Session.Model(); }
    const TSoundQueue& SoundQueue() const { return Sound; }
    const TMediaPlayer& MediaPlayer() const { return MediaPlyr; }
    // The secondary windows: null until their menu item is first chosen.
    TAboutBox* About() const { return AboutBox.get(); }
    TLegendDlg* Legend() const { return LegendDlg.get(); }
    TKeysBox* Keys() const { return KeysBox.get(); }
    const QStringList& HelpText() const { return HelpLines; }
    std::int16_t HelpPosition() const { return HelpTop; }
    // The client-area rectangle of cell (X, Y).
    static QRect CellRect(int X, int Y);
    // Where the explosion picture of a bomb at (X, Y) is drawn.
    static QRect ExplosionRect(int X, int Y);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // TTurnView: what the rules ask of the window during a turn and at a lesson start.
    void DrawCell(int X, int Y, TCellKind Kind) override;
    void ShowExplosion(int X, int Y) override;
    void UpdateLabels() override;
    void ShowDeathLabels() override;
    void HideDeathLabels() override;
    void SetDeadText(const std::string& Text) override;
    void SetSound(const std::string& Name, bool Replace) override;
    void PlaySound() override;
    void ProcessPendingEvents() override;
    void EnableTimer() override;
    // TLessonView: what the session asks of the window at a lesson start.
    void ClearAroundBoard() override { EraseLeftovers(); }
    void ReadLessonText(const std::string& FileName) override;

    // Creation: what the settings file remembers, the components, the menus, and then the start of the first
    // lesson.
    void RestoreSettings();
    void CreateComponents();
    void CreateMenus();
    void BuildPictureTables();
    void FormCreate(std::int16_t FirstLesson);

    // Runs a command of the window: a key, a click, a menu item, a timer tick, the end of a sound or a
    // paint. When it ends in the error box, the whole board is painted again, as a window is when a box that
    // covered it goes. A sound that could not be played is reported once the outermost command is over.
    template <class TBody> bool RunCommand(TBody&& Body);
    // A sound that cannot be played does not cut the turn short: its error waits for the end of the command.
    void KeepSoundError(const EMediaError& Error);
    // Shows the kept sound error, if any, in the error box. True when it did.
    bool ReportSoundError();

    // One key event: for a key without Ctrl, Alt or Super, the key-down handler, then (unless it cleared the
    // key) the scroll bar's own handling, then the character handler when the key produced a character.
    void HandleKey(QKeyEvent* Event, THelpBar* Bar);
    void HandlePlainKey(QKeyEvent* Event, THelpBar* Bar);

    // Undo or redo has put another position on the board: it is shown whole.
    void ShowPosition();
    // The status line, the undo and redo items and the finished lessons' check marks, after every command; a
    // change of the progress goes into the settings file, and a position a move made is searched for a way.
    void ShowPlayState();
    // True for the keys of the undo and redo items, which are commands also while there is nothing to undo.
    bool IsHistoryKey(const QKeyEvent& Event) const;
    // Shows a secondary window (built at its first use) beside this one, off the board.
    template <class TDialog> void ShowBeside(std::unique_ptr<TDialog>& Dialog);
    // One hint's move, drawn; the outcome as the session gives it.
    THintOutcome PlayHint();
    // Solve's next move; Solve ends when no move of the way is left to make.
    void SolveStep();
    void StopSolving();
    // Looks for a way from the position that a move, an undo or a redo made, on the search thread: when it
    // proves within 50 ms that none exists, the status line says so. A key press never waits for it.
    void CheckForAWay(TSession::TPositionToCheck Position);
    // The search proved that no way finishes the lesson from the position with this number.
    void NoWayFound(std::uint64_t Number);
    // The mouse wheel over the lesson text or its scroll bar: three lines a notch.
    void WheelHelp(int Delta);

    // The client-area image.
    void CopyPicture(const QImage& Source, const QRect& From, const QPoint& To);
    void EraseCanvas(const QRegion& Area);
    // The timer has run: what explosions drew outside the playfield goes with the next cell drawing.
    void ReleaseLeftovers();
    // A new board: what explosions at the edge left beside the old one goes.
    void EraseLeftovers();

    std::string DataDir;
    TSession Session;
    TMediaPlayer MediaPlyr;
    TSoundQueue Sound;
    TInputHold Hold;
    TSettingsStore Settings;
    TProgress SavedProgress; // what the settings file holds of the progress

    // The picture sheet, the explosion picture (taken at the first explosion) and their rectangle tables.
    QImage CellImages;
    QImage ExplodeImage;
    std::array<QRect, SheetTileCount> TileRects;
    std::array<QRect, ExplosionFrameCount> ExplodeRects;
    // What the client area shows: cells, the explosion picture and the background around them.
    QImage Canvas;
    // Parts of explosion pictures that lie outside the playfield, where no cell drawing reaches: those whose
    // timer has not run yet, and those due to go with the next drawing of a cell.
    QRegion HeldLeftovers;
    QRegion DueLeftovers;

    TClientArea* Client = nullptr;
    TBoardControl* Board = nullptr;
    QLabel* DeadLbl = nullptr;
    QLabel* KilledByLbl = nullptr;
    QPushButton* ResetBtn = nullptr;
    QPushButton* NextBtn = nullptr;
    QPushButton* PrevBtn = nullptr;
    THelpBar* HlpBar = nullptr;
    std::array<QLabel*, HelpRows> HelpLabels{};
    QAction* SoundMItm = nullptr;
    std::array<QAction*, TutorialLessons> LessonMItms{}; // the Tutorial menu's lessons, in lesson order
    QAction* UndoMItm = nullptr;
    QAction* RedoMItm = nullptr;
    QLabel* StatusLbl = nullptr;
    QTimer Timer{this};

    QStringList HelpLines;    // the lines of the lesson text
    std::int16_t HelpTop = 0; // the line shown in HlpLbl0

    // Built at their first use, so that start-up does not wait for them; kept until the window goes.
    std::unique_ptr<TAboutBox> AboutBox;
    std::unique_ptr<TLegendDlg> LegendDlg;
    std::unique_ptr<TKeysBox> KeysBox;
    bool WindowShown = false;              // the first show has happened; paint requests repaint the board
    int CommandDepth = 0;                  // commands running, counting those inside an explosion's turn
    std::optional<EMediaError> SoundError; // the first sound error of the running command
    int WheelRest = 0;                     // the part of a wheel notch not yet scrolled
    QTimer SolveTimer{this};               // runs while Solve plays, one move a tick
    bool Solving = false;
    // While Solve plays, a key or a click stops it and does nothing else.
    TInputStop SolveStop{[this] { StopSolving(); }};
    std::stop_source CheckStop; // ends the search in the background when another position needs one
    // Last, so that it goes first and waits for its search while the rest of the window is still there.
    QThreadPool Checks;
};

} // namespace kelvarn
