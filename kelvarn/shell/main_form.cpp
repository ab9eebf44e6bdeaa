// The main window: its components and menus, its creation, and the keys that play.
#include "shell/main_form.h"

#include "board/data_folder.h"
#include "shell/about_box.h"
#include "shell/art/artwork.h"
#include "shell/help_text.h"
#include "shell/kelvarn_app.h"
#include "shell/keys_box.h"
#include "shell/legend_dlg.h"
#include "shell/main_widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <utility>

namespace kelvarn {

namespace {
// The client area as designed; the board is painted into it from (30, 180).
constexpr int ClientWidth = 640;
constexpr int ClientHeight = 404;
// The lesson text's eight lines, left of its scroll bar, where the mouse wheel scrolls it.
const QRect HelpTextArea(32, 10, 512, 20 * TQuelForm::HelpRows);
// Right of the board, from below the scroll bar to above the buttons: five lines of the window's font.
const QRect StatusArea(514, 168, 126, 96);

// Virtual key codes of the keys that have one besides letters, digits and function keys.
constexpr std::pair<int, int> NamedVirtualKeys[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13},   {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},      {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32},    {Qt::Key_PageUp, 33},  {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36},     {Qt::Key_Left, 37},    {Qt::Key_Up, 38},       {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},     {Qt::Key_Insert, 45},  {Qt::Key_Delete, 46},
};

// The virtual key code of a key press: the arrows are 37 to 40, letters and digits their upper-case
// character. Keys without a code of their own get 255, which no handler acts on.
int VirtualKeyOf(const QKeyEvent& Event) {
    const int Key = Event.key();
    for (const auto& [QtKey, Code] : NamedVirtualKeys)
        if (Key == QtKey)
            return Code;
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return Event.modifiers().testFlag(Qt::KeypadModifier) ? 96 + (Key - Qt::Key_0) : Key;
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return Key;
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return 112 + (Key - Qt::Key_F1);
    return 255;
}

// True for a key held with Ctrl, Alt or Super (Meta): a command for the menus, the shortcuts and the desktop,
// never a move.
bool IsCommandKey(const QKeyEvent& Event) {
    return (Event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::NoModifier;
}

// Keypad 5, with Num Lock on (a 5) or off (which X calls Begin and Qt Clear).
bool IsKeypadFive(const QKeyEvent& Event) {
    return Event.modifiers().testFlag(Qt::KeypadModifier) &&
           (Event.key() == Qt::Key_5 || Event.key() == Qt::Key_Clear);
}

// The keys where h, j, k and l lie on a PC keyboard, by their X key codes (the kernel's codes + 8, which
// Wayland's keyboards give too).
constexpr std::pair<quint32, char> MoveLetterPlaces[] = {{43, 'h'}, {44, 'j'}, {45, 'k'}, {46, 'l'}};

// On a keyboard layout whose letters are not Latin, the letter of a move key's place.
std::optional<char> MoveLetterByPlace(const QKeyEvent& Event, char16_t Typed) {
    if (!QChar::isLetter(Typed) || QChar::script(Typed) == QChar::Script_Latin)
        return std::nullopt;
    for (const auto& [KeyCode, Letter] : MoveLetterPlaces)
        if (Event.nativeScanCode() == KeyCode)
            return Letter;
    return std::nullopt;
}

// The character a key press types, as one 8-bit character (0 for one outside Latin-1); false when it types
// none. Keypad 5 types a space, so that it waits like the space bar, and the keys of h, j, k and l type those
// letters also on a non-Latin layout.
bool CharacterOf(const QKeyEvent& Event, char& Ch) {
    if (IsKeypadFive(Event)) {
        Ch = ' ';
        return true;
    }
    const QString Text = Event.text();
    if (Text.isEmpty())
        return false;
    const char16_t Code = Text.at(0).unicode();
    Ch = MoveLetterByPlace(Event, Code).value_or(Code < 0x100 ? static_cast<char>(Code) : '\0');
    return true;
}
} // namespace

template <class TBody> bool TQuelForm::RunCommand(TBody&& Body) {
    ++CommandDepth;
    const bool Completed = RunHandler(std::forward<TBody>(Body));
    --CommandDepth;
    const bool SoundFailed = CommandDepth == 0 && ReportSoundError();
    if ((!Completed || SoundFailed) && WindowShown)
        RunHandler([this] { FormPaint(); });
    if (CommandDepth == 0)
        ShowPlayState();
    return Completed;
}

TQuelForm::TQuelForm(std::string Dir, std::int16_t FirstLesson, QWidget* Parent)
    : QMainWindow(Parent), DataDir(std::move(Dir)), Session(*this, this, DataDir), Sound(MediaPlyr, DataDir) {
    RestoreSettings();
    CreateComponents();
    CreateMenus();
    FormCreate(FirstLesson);
}

void TQuelForm::RestoreSettings() {
    SavedProgress = Settings.Progress();
    Session.SetProgress(SavedProgress);
    if (Settings.SoundOn() == false)
        Sound.SoundMItmClick(); // the switch starts on; nothing plays yet
}

// FormDestroy: the session, the lesson text, the pictures and the dialogs are members and go with the window;
// a search in the background is told to stop, and the window waits for it.
TQuelForm::~TQuelForm() {
    CheckStop.request_stop();
}

void TQuelForm::CreateComponents() {
    setObjectName(QStringLiteral("QuelForm"));
    setWindowTitle(QStringLiteral(" Quellor Tutorial"));
    setWindowIcon(WindowIcon());
    QFont Font = font();
    Font.setPixelSize(13);
    setFont(Font);

    Client = new TClientArea(
        Canvas, QSize(ClientWidth, ClientHeight),
        [this] {
            if (WindowShown) // a resize or a new theme repaints the whole board
                RunCommand([this] { FormPaint(); });
        },
        this);
    Client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(Client);

    const auto MakeLabel = [this](const QString& Name, int Left, int Top, const QString& Caption,
                                  int MinWidth = 0) {
        auto* Label = new QLabel(Caption, Client);
        Label->setObjectName(Name);
        Label->setTextFormat(Qt::PlainText);
        Client->FitToText(Label, QPoint(Left, Top), MinWidth);
        return Label;
    };
    // The labels come first so that the scroll bar and the buttons lie above a long line of text.
    for (int Row = 0; Row < HelpRows; ++Row)
        HelpLabels[static_cast<std::size_t>(Row)] =
            MakeLabel(QStringLiteral("HlpLbl%1").arg(Row), 32, 10 + 20 * Row, QString());
    KilledByLbl = MakeLabel(QStringLiteral("KilledByLbl"), 144, 380, QStringLiteral("You were killed by"));
    DeadLbl = MakeLabel(QStringLiteral("DeadLbl"), 272, 380, QStringLiteral("You are not dead."), 115);
    // The status line: in the free strip right of the board, between the scroll bar and the buttons.
    StatusLbl = MakeLabel(QStringLiteral("StatusLbl"), StatusArea.left(), StatusArea.top(), QString());
    Client->Place(StatusLbl, StatusArea);
    StatusLbl->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StatusLbl->setWordWrap(true); // with a wider font a line breaks rather than runs off the window

    // The board holds the keyboard focus, first in the tab order; its keys act as the scroll bar's do.
    Board = new TBoardControl([this](QKeyEvent* Event) { HandleKey(Event, HlpBar); }, Client);
    Board->setObjectName(QStringLiteral("Board"));
    Client->Place(Board, CellRect(1, 1).united(CellRect(BoardWidth, BoardHeight)));

    HlpBar = new THelpBar([this](QKeyEvent* Event) { HandleKey(Event, HlpBar); },
                          [this](int Delta) { WheelHelp(Delta); }, Client);
    HlpBar->setObjectName(QStringLiteral("HlpBar"));
    HlpBar->setAccessibleName(QStringLiteral("Lesson text"));
    Client->Place(HlpBar, QRect(544, 10, 17, 155));
    HlpBar->setRange(0, 20);
    HlpBar->setSingleStep(1);
    HlpBar->setPageStep(6);
    HlpBar->setFocusPolicy(Qt::StrongFocus);
    connect(HlpBar, &QScrollBar::actionTriggered, this,
            [this](int) { RunCommand([this] { HlpBarScroll(HlpBar->sliderPosition()); }); });
    Client->SetWheelArea(HelpTextArea, [this](int Delta) { WheelHelp(Delta); });

    const auto MakeButton = [this](const QString& Name, int Top, const QString& Caption,
                                   void (TQuelForm::*Click)()) {
        auto* Button = new QPushButton(Caption, Client);
        Button->setObjectName(Name);
        Client->Place(Button, QRect(544, Top, 73, 25));
        Button->setFocusPolicy(Qt::NoFocus); // a speed button: the focus stays on the board
        connect(Button, &QPushButton::clicked, this,
                [this, Click] { RunCommand([this, Click] { (this->*Click)(); }); });
        return Button;
    };
    PrevBtn = MakeButton(QStringLiteral("PrevBtn"), 264, QStringLiteral("<< Prev"), &TQuelForm::PrevBtnClick);
    NextBtn = MakeButton(QStringLiteral("NextBtn"), 304, QStringLiteral("Next >>"), &TQuelForm::NextBtnClick);
    ResetBtn =
        MakeButton(QStringLiteral("ResetBtn"), 344, QStringLiteral("Reset"), &TQuelForm::ResetBtnClick);
    // Screen readers say what the arrows of the captions mean.
    PrevBtn->setAccessibleName(QStringLiteral("Previous lesson"));
    NextBtn->setAccessibleName(QStringLiteral("Next lesson"));
    PrevBtn->setToolTip(QStringLiteral("Previous lesson (Ctrl+PgUp)"));
    NextBtn->setToolTip(QStringLiteral("Next lesson (Ctrl+PgDown)"));
    ResetBtn->setToolTip(QStringLiteral("Start the lesson again (Ctrl+R)"));

    MediaPlyr.setObjectName(QStringLiteral("MediaPlyr"));
    Timer.setObjectName(QStringLiteral("Timer"));
    Timer.setInterval(200);
    connect(&Timer, &QTimer::timeout, this, [this] { RunCommand([this] { TimerTimer(); }); });
    Timer.start(); // its first tick, with nothing held back, only switches it off
    SolveTimer.setObjectName(QStringLiteral("SolveTimer"));
    SolveTimer.setInterval(SolveStepMs);
    connect(&SolveTimer, &QTimer::timeout, this, [this] { RunCommand([this] { SolveStep(); }); });
    Checks.setMaxThreadCount(1);
    Checks.setExpiryTimeout(-1); // the search thread waits for work without waking anybody
    connect(&MediaPlyr, &TMediaPlayer::Notify, this, [this] { RunCommand([this] { MediaPlyrNotify(); }); });

    Canvas = QImage(ClientWidth, ClientHeight, QImage::Format_RGB32);
    Canvas.fill(palette().color(QPalette::Window));
}

void TQuelForm::CreateMenus() {
    const auto Connect = [this](QAction* Item, void (TQuelForm::*Click)()) {
        connect(Item, &QAction::triggered, this,
                [this, Click] { RunCommand([this, Click] { (this->*Click)(); }); });
    };
    // The '&' marks each caption's access key; the captions' words stay as they are. The keys work in the
    // legend too, which stays open beside the window.
    const auto AddItem = [this, &Connect](QMenu* Menu, const QString& Name, const QString& Caption,
                                          void (TQuelForm::*Click)(), const QList<QKeySequence>& Keys = {}) {
        QAction* Item = Menu->addAction(Caption);
        Item->setObjectName(Name);
        Item->setShortcuts(Keys);
        Item->setShortcutContext(Qt::ApplicationShortcut);
        Connect(Item, Click);
        return Item;
    };
    QMenu* Tutorial = menuBar()->addMenu(QStringLiteral("&Tutorial"));
    Tutorial->setObjectName(QStringLiteral("Tutorial1"));
    LessonMItms[0] = AddItem(Tutorial, QStringLiteral("WelcomeMItm"), QStringLiteral("&Welcome"),
                             &TQuelForm::WelcomeMItmClick);
    AddItem(Tutorial, QStringLiteral("LegendMItm"), QStringLiteral("&Legend"), &TQuelForm::LegendMItmClick,
            {QKeySequence(Qt::Key_F1)});
    LessonMItms[1] = AddItem(Tutorial, QStringLiteral("MoneyMItm"), QStringLiteral("&Money, Dirt and Rocks"),
                             &TQuelForm::MoneyMItmClick);
    LessonMItms[2] = AddItem(Tutorial, QStringLiteral("ArrowsMItm"), QStringLiteral("&Arrows and Sliders"),
                             &TQuelForm::ArrowsMItmClick);
    LessonMItms[3] = AddItem(Tutorial, QStringLiteral("BallonMItm"),
                             QStringLiteral("&Ballons, Rugs and Bombs"), &TQuelForm::BallonMItmClick);
    LessonMItms[4] =
        AddItem(Tutorial, QStringLiteral("TeleportMItm"),
                QStringLiteral("&Teleport Booths and Time Capsules"), &TQuelForm::TeleportMItmClick);
    LessonMItms[5] = AddItem(Tutorial, QStringLiteral("MonsterMItm"), QStringLiteral("M&onsters"),
                             &TQuelForm::MonsterMItmClick);
    LessonMItms[6] = AddItem(Tutorial, QStringLiteral("BabyMItm"), QStringLiteral("Baby Monsters and &Cages"),
                             &TQuelForm::BabyMItmClick);
    LessonMItms[7] = AddItem(Tutorial, QStringLiteral("HistoryMItm"), QStringLiteral("&History"),
                             &TQuelForm::HistoryMItmClick);
    for (QAction* Item : LessonMItms)
        Item->setCheckable(true); // checked once its lesson was finished
    Tutorial->addSeparator();
    UndoMItm =
        AddItem(Tutorial, QStringLiteral("UndoMItm"), QStringLiteral("&Undo move"), &TQuelForm::UndoMItmClick,
                {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::Key_Backspace)});
    RedoMItm =
        AddItem(Tutorial, QStringLiteral("RedoMItm"), QStringLiteral("&Redo move"), &TQuelForm::RedoMItmClick,
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    Tutorial->addSeparator();
    AddItem(Tutorial, QStringLiteral("HintMItm"), QStringLiteral("H&int"), &TQuelForm::HintMItmClick,
            {QKeySequence(Qt::Key_F2)});
    AddItem(Tutorial, QStringLiteral("SolveMItm"), QStringLiteral("&Solve"), &TQuelForm::SolveMItmClick,
            {QKeySequence(Qt::SHIFT | Qt::Key_F2)});
    Tutorial->addSeparator();
    AddItem(Tutorial, QStringLiteral("QuitMItm"), QStringLiteral("&Quit"), &TQuelForm::QuitMItmClick,
            {QKeySequence(Qt::CTRL | Qt::Key_Q)});

    QMenu* Help = menuBar()->addMenu(QStringLiteral("&Help"));
    Help->setObjectName(QStringLiteral("Help1"));
    SoundMItm =
        AddItem(Help, QStringLiteral("SoundMItm"), QStringLiteral("&Sound"), &TQuelForm::SoundMItmClick);
    SoundMItm->setCheckable(true);
    SoundMItm->setChecked(Sound.SoundChecked());
    AddItem(Help, QStringLiteral("KeysMItm"), QStringLiteral("&Keys"), &TQuelForm::KeysMItmClick);
    AddItem(Help, QStringLiteral("AboutMItm"), QStringLiteral("&About"), &TQuelForm::AboutMItmClick);

    // The buttons' keys, as commands of the window.
    const auto AddKey = [this, &Connect](const QString& Name, const QKeySequence& Key,
                                         void (TQuelForm::*Click)()) {
        auto* Command = new QAction(this);
        Command->setObjectName(Name);
        Command->setShortcut(Key);
        Command->setShortcutContext(Qt::ApplicationShortcut);
        addAction(Command);
        Connect(Command, Click);
    };
    AddKey(QStringLiteral("ResetKey"), QKeySequence(Qt::CTRL | Qt::Key_R), &TQuelForm::ResetBtnClick);
    AddKey(QStringLiteral("NextKey"), QKeySequence(Qt::CTRL | Qt::Key_PageDown), &TQuelForm::NextBtnClick);
    AddKey(QStringLiteral("PrevKey"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), &TQuelForm::PrevBtnClick);

    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
}

void TQuelForm::BuildPictureTables() {
    CellImages = PictureSheet();
    for (int K = 0; K < static_cast<int>(TileRects.size()); ++K)
        TileRects[static_cast<std::size_t>(K)] = SheetTileRect(K);
    for (int I = 0; I < static_cast<int>(ExplodeRects.size()); ++I)
        ExplodeRects[static_cast<std::size_t>(I)] = ExplosionFrameRect(I);
}

void TQuelForm::FormCreate(std::int16_t FirstLesson) {
    move(0, 0);
    // The session's model starts zero-filled with an empty playfield, no monsters and lesson 0.
    BuildPictureTables();
    Board->setFocus();
    const bool Started = RunHandler([this, FirstLesson] { Session.Begin(FirstLesson); });
    if (!Started)
        HideDeathLabels(); // the lesson did not start: the window shows the empty board and claims nothing
    ShowPlayState();
}

void TQuelForm::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (!WindowShown && windowHandle() != nullptr) {
        // An uncovered window is painted again from the board, as every window paint request is.
        windowHandle()->installEventFilter(this);
        WindowShown = true;
    }
}

bool TQuelForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == windowHandle() && Event->type() == QEvent::Expose && windowHandle()->isExposed())
        RunCommand([this] { FormPaint(); });
    return QMainWindow::eventFilter(Watched, Event);
}

void TQuelForm::keyPressEvent(QKeyEvent* Event) {
    HandleKey(Event, nullptr);
}

void TQuelForm::HandleKey(QKeyEvent* Event, THelpBar* Bar) {
    // The undo and redo keys are commands, also while there is nothing to undo or redo. A key held with Ctrl,
    // Alt or Super makes no move: only the scroll bar may act on it.
    if (!IsHistoryKey(*Event)) {
        if (!IsCommandKey(*Event))
            HandlePlainKey(Event, Bar);
        else if (Bar != nullptr)
            Bar->DefaultKey(Event);
    }
    Event->accept();
}

void TQuelForm::HandlePlainKey(QKeyEvent* Event, THelpBar* Bar) {
    int Key = VirtualKeyOf(*Event);
    const bool Completed = RunCommand([this, &Key] { FormKeyDown(Key); });
    if (Bar != nullptr && Completed && Key != 0)
        Bar->DefaultKey(Event);
    char Ch = 0;
    if (CharacterOf(*Event, Ch))
        RunCommand([this, Ch] { FormKeyPress(Ch); });
    // Play goes on: once this key's drawing is on the screen, the audio device opens (or stays open) for the
    // sounds of the keys to come, so that they need not wait for it.
    if (Sound.SoundChecked())
        QMetaObject::invokeMethod(&MediaPlyr, &TMediaPlayer::KeepReady, Qt::QueuedConnection);
}

void TQuelForm::FormKeyDown(int& Key) {
    TInputHold::TTurn Turn(Hold);
    if (Session.PlayKey(ArrowKeyStep(Key))) {
        DrawBoard(false);
        Key = 0; // HlpBar, which shares these handlers, must not act on it as well
    }
}

void TQuelForm::FormKeyPress(char Key) {
    TInputHold::TTurn Turn(Hold);
    Session.PlayKey(CharacterKeyStep(Key));
    DrawBoard(false);
}

void TQuelForm::TimerTimer() {
    Timer.stop();
    Session.TimerTimer();
    ReleaseLeftovers();
}

void TQuelForm::EnableTimer() {
    if (!Timer.isActive()) // switching on a running timer does not restart its interval
        Timer.start();
}

void TQuelForm::QuitMItmClick() {
    QCoreApplication::quit();
}

void TQuelForm::LegendMItmClick() {
    ShowBeside(LegendDlg);
}

void TQuelForm::KeysMItmClick() {
    ShowBeside(KeysBox);
}

template <class TDialog> void TQuelForm::ShowBeside(std::unique_ptr<TDialog>& Dialog) {
    if (!Dialog) // its keys play as the board's
        Dialog = std::make_unique<TDialog>([this](QKeyEvent* Event) { HandleKey(Event, HlpBar); });
    Dialog->ShowBeside(frameGeometry(), QRect(Board->mapToGlobal(QPoint(0, 0)), Board->size()),
                       screen()->availableGeometry());
}

void TQuelForm::AboutMItmClick() {
    if (!AboutBox)
        AboutBox = std::make_unique<TAboutBox>();
    AboutBox->exec();
}

void TQuelForm::SoundMItmClick() {
    Sound.SoundMItmClick();
    SoundMItm->setChecked(Sound.SoundChecked());
    Settings.SaveSound(Sound.SoundChecked());
}

void TQuelForm::MediaPlyrNotify() {
    try {
        Sound.MediaPlyrNotify();
    } catch (const EMediaError& Error) {
        KeepSoundError(Error);
    }
}

void TQuelForm::NoWayFound(std::uint64_t Number) {
    RunCommand([this, Number] { Session.NoWayFound(Number); });
}

void TQuelForm::SetSound(const std::string& Name, bool Replace) {
    Sound.SetSound(Name, Replace);
}

void TQuelForm::PlaySound() {
    try {
        Sound.PlaySound();
    } catch (const EMediaError& Error) {
        // The rules go on with the move, in silence.
        KeepSoundError(Error);
    }
}

void TQuelForm::KeepSoundError(const EMediaError& Error) {
    SoundMItm->setChecked(Sound.SoundChecked()); // the failure switched the sound off
    if (!SoundError)
        SoundError = Error;
}

bool TQuelForm::ReportSoundError() {
    if (!SoundError)
        return false;
    const EMediaError Error = *SoundError;
    SoundError.reset();
    ShowException(Error);
    return true;
}

void TQuelForm::ProcessPendingEvents() {
    Hold.ProcessPendingEvents();
}

} // namespace kelvarn
