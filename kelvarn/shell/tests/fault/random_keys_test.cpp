// A long run of random keys and lesson commands through the window over the shipped lessons: nothing may
// crash, and the board, the creature list and the labels stay consistent after every single step.
#include "../form_fixture.h"
#include "shell/help_text.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

namespace kelvarn {

namespace {
namespace fs = std::filesystem;

constexpr int LessonCount = 8;

// The run is the same every time. KELVARN_FAULT_SEED and KELVARN_FAULT_STEPS choose another or a longer one.
constexpr unsigned DefaultSeed = 20240609;
constexpr int DefaultSteps = 10000;

unsigned long EnvNumber(const char* Name, unsigned long Default) {
    const char* Text = std::getenv(Name);
    return Text != nullptr && *Text != '\0' ? std::strtoul(Text, nullptr, 10) : Default;
}

std::string LessonFile(int Lesson) {
    return "tutor." + std::to_string(Lesson);
}

std::string TextFile(int Lesson) {
    return "tuttxt." + std::to_string(Lesson);
}

// The menu items that jump to lessons 0 to 7.
constexpr std::array<const char*, LessonCount> LessonItems = {"WelcomeMItm", "MoneyMItm",    "ArrowsMItm",
                                                              "BallonMItm",  "TeleportMItm", "MonsterMItm",
                                                              "BabyMItm",    "HistoryMItm"};

// Keys that make no move: they scroll the lesson text, move the focus, or do nothing at all.
constexpr std::array<Qt::Key, 8> OtherKeys = {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Home,  Qt::Key_End,
                                              Qt::Key_Tab,      Qt::Key_Escape, Qt::Key_Enter, Qt::Key_X};
constexpr std::array<Qt::Key, 4> ArrowKeys = {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down};
constexpr std::array<char, 12> MoveChars = {'h', 'j', 'k', 'l', 'H', 'J', 'K', 'L', '4', '2', '8', '6'};
// Typed input marks a click on one of the lesson buttons with a character no key of the game uses.
constexpr std::array<char, 3> ButtonMarks = {'R', 'N', 'P'};
constexpr std::array<const char*, 3> ButtonNames = {"ResetBtn", "NextBtn", "PrevBtn"};

enum class TActionKind {
    Arrow,      // an arrow key
    MoveChar,   // h j k l, upper case or digits
    Wait,       // the space bar
    OtherKey,   // a key that moves nothing
    PostedKey,  // a move key queued behind the events that are waiting, then the events run
    TypedKeys,  // keys (and a click) typed ahead: each one's turn runs with the next ones already waiting
    RunEvents,  // the waiting events run (the explosion timer among them, if it is due)
    AwaitTimer, // the explosion timer runs out
    // The lesson commands, from here on.
    Reset,
    Next,
    Prev,
    Jump,     // a lesson of the Tutorial menu
    Solution, // the lesson again from its start, then the first part of its solution, key by key
};

struct TAction {
    TActionKind Kind;
    int Detail = 0; // which key or lesson
};

// Relative weights of the actions; a dead player is mostly brought back by Reset.
struct TWeight {
    TActionKind Kind;
    int Alive;
    int Dead;
};
// clang-format off
constexpr TWeight Weights[] = {
    {TActionKind::Arrow,      400,  40},
    {TActionKind::MoveChar,   300,  30},
    {TActionKind::Wait,        80,  10},
    {TActionKind::OtherKey,    40,  10},
    {TActionKind::PostedKey,   30,   5},
    {TActionKind::RunEvents,   30,  10},
    {TActionKind::AwaitTimer,   3,   3},
    {TActionKind::Reset,       30, 300},
    {TActionKind::Next,        15,  40},
    {TActionKind::Prev,        15,  40},
    {TActionKind::Jump,        20,  60},
    {TActionKind::Solution,    25,  80},
};
// clang-format on

std::string Describe(const TAction& Action) {
    switch (Action.Kind) {
    case TActionKind::Arrow:
        return "arrow " + std::to_string(Action.Detail);
    case TActionKind::MoveChar:
        return std::string("key '") + MoveChars[static_cast<std::size_t>(Action.Detail)] + "'";
    case TActionKind::Wait:
        return "space";
    case TActionKind::OtherKey:
        return "other key " + std::to_string(Action.Detail);
    case TActionKind::PostedKey:
        return "posted arrow " + std::to_string(Action.Detail);
    case TActionKind::TypedKeys:
        return Action.Detail != 0 ? "typed solution" : "typed keys";
    case TActionKind::RunEvents:
        return "run events";
    case TActionKind::AwaitTimer:
        return "await timer";
    case TActionKind::Reset:
        return "Reset";
    case TActionKind::Next:
        return "Next";
    case TActionKind::Prev:
        return "Prev";
    case TActionKind::Jump:
        return std::string("menu ") + LessonItems[static_cast<std::size_t>(Action.Detail)];
    case TActionKind::Solution:
        return "solution";
    }
    return "?";
}

// Outside columns 1 to 30 and rows 1 to 10; written out here rather than taken from the code under test.
bool IsBorderCell(int X, int Y) {
    return X < 1 || X > 30 || Y < 1 || Y > 10;
}

// What the creature list holds, one entry a line.
std::string MonsterListText(const TMonsterStk& List) {
    std::ostringstream Out;
    for (int I = 0; I < List.Count && I < TMonsterStk::Capacity; ++I) {
        const TMonsterRec& M = List.Items[static_cast<std::size_t>(I)];
        Out << "  [" << I << "] index " << M.Index << " at (" << M.X << "," << M.Y << ") step (" << M.DX
            << "," << M.DY << ") under '" << CellToChar(M.Under) << "'\n";
    }
    return Out.str();
}

// What a turn can change, as text: board, creature list and counters.
std::string GameText(const TGameRec& G) {
    std::ostringstream Out;
    Out << "lesson " << G.Lesson << ", player (" << G.PlayerX << "," << G.PlayerY << ")"
        << (G.Dead ? ", dead: " + G.KilledBy : ", alive") << (G.Finished ? ", finished" : "") << ", time "
        << G.TimeLeft << ", money " << G.MoneyCollected << "/" << G.MoneyTotal << ", monsters "
        << G.MonstersLeft << ", babies to cage " << G.BabiesToCage << "\n"
        << BoardToText(G.Board) << MonsterListText(G.Monsters);
    return Out.str();
}

// The entries that move as baby monsters: those whose cell does not show a monster.
int BabyEntries(const TGameRec& Game) {
    int Count = 0;
    for (int I = 0; I < Game.Monsters.Count; ++I) {
        const TMonsterRec& M = Game.Monsters.Items[static_cast<std::size_t>(I)];
        Count += CellAt(Game, M.X, M.Y) != ckMonster ? 1 : 0;
    }
    return Count;
}

// The objects that can lie on top of a baby monster.
bool IsCover(TCellKind Kind) {
    return Kind == ckStone || Kind == ckLeftArrow || Kind == ckRightArrow || Kind == ckBalloon;
}

int CountCells(const TGameRec& Game, TCellKind Kind) {
    int Count = 0;
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            Count += Game.At(X, Y) == Kind ? 1 : 0;
    return Count;
}

bool SameList(const TMonsterStk& A, const TMonsterStk& B) {
    if (A.Count != B.Count)
        return false;
    for (int I = 0; I < A.Count; ++I) {
        const TMonsterRec& L = A.Items[static_cast<std::size_t>(I)];
        const TMonsterRec& R = B.Items[static_cast<std::size_t>(I)];
        if (L.Index != R.Index || L.X != R.X || L.Y != R.Y || L.DX != R.DX || L.DY != R.DY ||
            L.Under != R.Under)
            return false;
    }
    return true;
}
} // namespace

class TRandomKeysTest : public TFormTest {
protected:
    void SetUp() override {
        TFormTest::SetUp();
        CopyShippedLessons();
    }

    // The lessons the build ships, from bin/tutor, go into the test's own data folder.
    void CopyShippedLessons() {
        const char* Binary = std::getenv("PROJECT_BINARY_DIR");
        const char* Source = std::getenv("PROJECT_SOURCE_DIR");
        ASSERT_NE(Binary, nullptr) << "PROJECT_BINARY_DIR is not set: run this test through ctest";
        const fs::path Shipped = fs::path(Binary) / "bin" / "tutor";
        if (Source != nullptr && !fs::exists(fs::path(Source) / "kelvarn/data/tutor" / LessonFile(0)))
            GTEST_SKIP() << "the source tree has no lesson files yet (kelvarn/data/tutor)";
        for (int Lesson = 0; Lesson < LessonCount; ++Lesson) {
            for (const std::string& Name : {LessonFile(Lesson), TextFile(Lesson)}) {
                ASSERT_TRUE(fs::is_regular_file(Shipped / Name))
                    << (Shipped / Name).string() << " is missing: the build ships all eight lessons there";
                fs::copy_file(Shipped / Name, fs::path(Folder.Path()) / "tutor" / Name);
            }
            Texts[static_cast<std::size_t>(Lesson)] =
                SplitHelpText(ReadFileBytes(Folder.Path() + "tutor/" + TextFile(Lesson)));
        }
        ReadSolutions(fs::path(Source != nullptr ? Source : "") / "kelvarn/tests/solutions.txt");
    }

    // Lines "<lesson> <keys>" of the file that proves every lesson can be finished.
    void ReadSolutions(const fs::path& File) {
        std::ifstream In(File);
        ASSERT_TRUE(In) << File.string() << " cannot be read: the run plays parts of the lessons' solutions";
        std::string Line;
        while (std::getline(In, Line)) {
            const std::size_t Blank = Line.find(' ');
            const int Lesson = std::atoi(Line.substr(0, Blank).c_str());
            if (Blank != std::string::npos && Lesson >= 0 && Lesson < LessonCount)
                Solutions[static_cast<std::size_t>(Lesson)] = Line.substr(Blank + 1);
        }
        for (int Lesson = 0; Lesson < LessonCount; ++Lesson)
            ASSERT_FALSE(Solutions[static_cast<std::size_t>(Lesson)].empty())
                << "no solution of lesson " << Lesson << " in " << File.string();
    }

    // A move key is pressed several times in a row, as a player walks, so that the run reaches the far parts
    // of a board; a solution's keys follow one another. A death cuts both short.
    TAction Choose(std::mt19937& Random) {
        if (Game().Dead)
            Pending.clear();
        if (!Pending.empty()) {
            const TAction Action = Pending.front();
            Pending.pop_front();
            return Action;
        }
        const TAction Action = ChooseOne(Random);
        if (Action.Kind == TActionKind::Arrow || Action.Kind == TActionKind::MoveChar)
            Pending.assign(static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 9)(Random)),
                           Action);
        if (Action.Kind == TActionKind::Solution) {
            // Half the time all of it, so that lessons are solved and the next one starts inside a key press;
            // otherwise a part, after which the random keys take the lesson somewhere new.
            const std::string& Keys = Solutions[static_cast<std::size_t>(Game().Lesson)];
            const std::size_t Length =
                std::bernoulli_distribution(0.5)(Random)
                    ? Keys.size()
                    : std::uniform_int_distribution<std::size_t>(1, Keys.size())(Random);
            if (std::bernoulli_distribution(0.5)(Random)) {
                for (const char Key : Keys.substr(0, Length))
                    Pending.push_back(KeyAction(Key));
            } else {
                // Typed ahead: the keys wait behind the turns, explosions included. A part may end in a
                // click on a lesson button, typed ahead as well.
                Typed = Keys.substr(0, Length);
                TypedLesson = Game().Lesson;
                if (Length < Keys.size() && std::bernoulli_distribution(0.3)(Random))
                    Typed += ButtonMarks[std::uniform_int_distribution<std::size_t>(0, 2)(Random)];
                Pending.push_back({TActionKind::TypedKeys, Length == Keys.size() ? 1 : 0});
            }
            return {TActionKind::Reset, 0};
        }
        return Action;
    }

    // The action that presses Key of a solution.
    static TAction KeyAction(char Key) {
        for (std::size_t I = 0; I < MoveChars.size(); ++I)
            if (MoveChars[I] == Key)
                return {TActionKind::MoveChar, static_cast<int>(I)};
        return {TActionKind::Wait, 0};
    }

    TAction ChooseOne(std::mt19937& Random) const {
        const bool Dead = Game().Dead;
        int Total = 0;
        for (const TWeight& W : Weights)
            Total += Dead ? W.Dead : W.Alive;
        int Pick = std::uniform_int_distribution<int>(0, Total - 1)(Random);
        TActionKind Kind = TActionKind::Arrow;
        for (const TWeight& W : Weights) {
            Pick -= Dead ? W.Dead : W.Alive;
            if (Pick < 0) {
                Kind = W.Kind;
                break;
            }
        }
        const auto Detail = [&Random](std::size_t Size) {
            return std::uniform_int_distribution<int>(0, static_cast<int>(Size) - 1)(Random);
        };
        switch (Kind) {
        case TActionKind::Arrow:
        case TActionKind::PostedKey:
            return {Kind, Detail(ArrowKeys.size())};
        case TActionKind::MoveChar:
            return {Kind, Detail(MoveChars.size())};
        case TActionKind::OtherKey:
            return {Kind, Detail(OtherKeys.size())};
        case TActionKind::Jump:
            return {Kind, Detail(LessonItems.size())};
        default:
            return {Kind, 0};
        }
    }

    void Perform(const TAction& Action) {
        switch (Action.Kind) {
        case TActionKind::Arrow:
            Press(ArrowKeys[static_cast<std::size_t>(Action.Detail)]);
            break;
        case TActionKind::MoveChar:
            Press(MoveChars[static_cast<std::size_t>(Action.Detail)]);
            break;
        case TActionKind::Wait:
            Press(' ');
            break;
        case TActionKind::OtherKey:
            Press(OtherKeys[static_cast<std::size_t>(Action.Detail)]);
            break;
        case TActionKind::PostedKey: {
            QWidget* Target =
                QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Form.get();
            QCoreApplication::postEvent(
                Target, new QKeyEvent(QEvent::KeyPress, ArrowKeys[static_cast<std::size_t>(Action.Detail)],
                                      Qt::NoModifier));
            QCoreApplication::processEvents();
            break;
        }
        case TActionKind::TypedKeys:
            TypeAhead();
            break;
        case TActionKind::RunEvents:
            QCoreApplication::processEvents();
            break;
        case TActionKind::AwaitTimer:
            if (ExplosionTimer()->isActive())
                WaitUntil([this] { return !ExplosionTimer()->isActive(); });
            break;
        case TActionKind::Reset:
            Click("ResetBtn");
            break;
        case TActionKind::Next:
            Click("NextBtn");
            break;
        case TActionKind::Prev:
            Click("PrevBtn");
            break;
        case TActionKind::Jump:
            MenuItem(LessonItems[static_cast<std::size_t>(Action.Detail)])->trigger();
            break;
        case TActionKind::Solution: // Choose turns it into Reset and keys
            break;
        }
        if (Action.Kind >= TActionKind::Reset)
            LessonStarted();
    }

    // Types Typed faster than the turns run. Each key is pressed while the next few already wait in the
    // queue; an explosion lets waiting events run, and they must wait for the end of the turn. The queued
    // copies are dropped after each turn, as each key is pressed in its own turn, so the outcome is that of
    // pressing the keys one after another.
    void TypeAhead() {
        constexpr std::size_t Lookahead = 3;
        for (std::size_t K = 0; K < Typed.size(); ++K) {
            for (std::size_t Ahead = K + 1; Ahead < std::min(Typed.size(), K + 1 + Lookahead); ++Ahead)
                PostInput(Typed[Ahead]);
            DeliverInput(Typed[K]);
            for (const QEvent::Type Type :
                 {QEvent::KeyPress, QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::removePostedEvents(nullptr, Type);
        }
    }

    // Presses a solution's key, or clicks the button that a mark names.
    void DeliverInput(char Key) {
        if (const auto* Mark = std::find(ButtonMarks.begin(), ButtonMarks.end(), Key);
            Mark != ButtonMarks.end())
            Click(ButtonNames[static_cast<std::size_t>(Mark - ButtonMarks.begin())]);
        else
            Press(Key);
    }

    // Queues what DeliverInput(Key) does.
    void PostInput(char Key) {
        if (const auto* Mark = std::find(ButtonMarks.begin(), ButtonMarks.end(), Key);
            Mark != ButtonMarks.end()) {
            auto* Button = Form->findChild<QPushButton*>(
                QString::fromLatin1(ButtonNames[static_cast<std::size_t>(Mark - ButtonMarks.begin())]));
            const QPointF Local = QRectF(Button->rect()).center();
            const QPointF Global = Button->mapToGlobal(Local);
            for (const QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(
                    Button, new QMouseEvent(Type, Local, Global, Qt::LeftButton,
                                            Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                            Qt::NoModifier));
            return;
        }
        const int QtKey = Key == ' '                 ? Qt::Key_Space
                          : Key >= '0' && Key <= '9' ? Qt::Key_0 + (Key - '0')
                                                     : Qt::Key_A + (std::tolower(Key) - 'a');
        QWidget* Target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Form.get();
        QCoreApplication::postEvent(
            Target, new QKeyEvent(QEvent::KeyPress, QtKey, Qt::NoModifier, QString(QChar(Key))));
    }

    void Click(const char* Button) {
        QTest::mouseClick(Form->findChild<QPushButton*>(QString::fromLatin1(Button)), Qt::LeftButton);
    }

    QTimer* ExplosionTimer() const { return Form->findChild<QTimer*>(QStringLiteral("Timer")); }

    // A lesson command has run: the loaded half it started from is what every later step must leave alone.
    void LessonStarted() {
        LoadedBoard = Game().LoadedBoard;
        LoadedMonsters.Assign(Game().LoadedMonsters);
        Visited.insert(Game().Lesson);
        BabiesAndMoney = BabyEntries(Game()) + Game().MoneyTotal;
        MonstersLeft = Game().MonstersLeft;
    }

    // The step the action's key makes, if it is a move key.
    static std::optional<TStep> StepOf(const TAction& Action) {
        switch (Action.Kind) {
        case TActionKind::Arrow:
        case TActionKind::PostedKey:
            return ArrowKeyStep(37 + Action.Detail); // virtual keys 37 to 40, in the order of ArrowKeys
        case TActionKind::MoveChar:
            return CharacterKeyStep(MoveChars[static_cast<std::size_t>(Action.Detail)]);
        case TActionKind::Wait:
            return TStep{};
        default:
            return std::nullopt;
        }
    }

    // True when the action's key takes the living player through an open exit.
    bool LeavesThroughTheExit(const TAction& Action) const {
        const TGameRec& G = Game();
        const auto Step = StepOf(Action);
        if (G.Dead || !Step)
            return false;
        const int X = G.PlayerX + Step->DX;
        const int Y = G.PlayerY + Step->DY;
        return !IsBorderCell(X, Y) && G.At(X, Y) == ckExit && G.MoneyCollected == G.MoneyTotal &&
               G.MonstersLeft == 0 && G.BabiesToCage == 0;
    }

    // Everything that must hold between two steps; one text per broken rule.
    std::vector<std::string> Problems() const {
        std::vector<std::string> Found;
        const TGameRec& G = Game();
        const auto Report = [&Found](const std::string& Text) { Found.push_back(Text); };

        // The creature list: a sane count, each entry at its own index, on a playfield cell that shows a
        // creature. Only a baby monster may be out of sight: under the stone, arrow or balloon that covers
        // it, or in the empty cell left when an explosion destroyed that cover (it keeps the cover's kind as
        // what lies under it, and shows again with its next step).
        if (G.Monsters.Count < 0 || G.Monsters.Count > TMonsterStk::Capacity) {
            Report("creature count " + std::to_string(G.Monsters.Count));
            return Found;
        }
        for (int I = 0; I < G.Monsters.Count; ++I) {
            const TMonsterRec& M = G.Monsters.Items[static_cast<std::size_t>(I)];
            if (M.Index != I)
                Report("entry " + std::to_string(I) + " has index " + std::to_string(M.Index));
            const std::string Cell = "(" + std::to_string(M.X) + "," + std::to_string(M.Y) + ")";
            if (IsBorderCell(M.X, M.Y)) {
                Report("entry " + std::to_string(I) + " stands off the playfield at " + Cell);
                continue;
            }
            const TCellKind Shown = G.At(M.X, M.Y);
            if (Shown != ckMonster && Shown != ckBabyMonster && !IsCover(M.Under))
                Report("entry " + std::to_string(I) + " at " + Cell + " stands on '" + CellToChar(Shown) +
                       "', which shows no creature");
        }

        // The board: the border ring and the unused columns and rows stay ckOutside, the playfield holds
        // only kinds that belong there, and every creature shown has an entry that moves it.
        for (int X = 0; X < GridColumns; ++X) {
            for (int Y = 0; Y < GridRows; ++Y) {
                const std::string Cell = "(" + std::to_string(X) + "," + std::to_string(Y) + ")";
                const TCellKind Kind = G.At(X, Y);
                if (IsBorderCell(X, Y)) {
                    if (Kind != ckOutside)
                        Report("border cell " + Cell + " holds kind " + std::to_string(Kind));
                    continue;
                }
                if (Kind == ckOutside || Kind == ckPlayerStart || Kind >= CellKindCount)
                    Report("playfield cell " + Cell + " holds kind " + std::to_string(Kind));
                if ((Kind == ckMonster || Kind == ckBabyMonster) &&
                    G.Monsters.CountAt(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y)) == 0)
                    Report("creature at " + Cell + " has no entry in the list");
            }
        }

        // The player: alive means shown where PlayerX/PlayerY say.
        if (!G.Dead && (IsBorderCell(G.PlayerX, G.PlayerY) || G.At(G.PlayerX, G.PlayerY) != ckPlayer))
            Report("the living player at (" + std::to_string(G.PlayerX) + "," + std::to_string(G.PlayerY) +
                   ") is not on the board");

        // Counters: money cannot be collected twice, a monster cannot die twice, the clock runs only with a
        // limit and the player dies when it runs out.
        if (G.MoneyCollected < 0 || G.MoneyCollected + CountCells(G, ckMoney) > G.MoneyTotal)
            Report("money: collected " + std::to_string(G.MoneyCollected) + ", on the board " +
                   std::to_string(CountCells(G, ckMoney)) + ", total " + std::to_string(G.MoneyTotal));
        // Creatures: one entry for each monster shown, none made during play; a caged baby monster leaves the
        // list as one more piece of money.
        const int MonsterEntries = G.Monsters.Count - BabyEntries(G);
        if (G.MonstersLeft != CountCells(G, ckMonster) || G.MonstersLeft != MonsterEntries ||
            G.MonstersLeft > MonstersLeft)
            Report("MonstersLeft " + std::to_string(G.MonstersLeft) + " (before " +
                   std::to_string(MonstersLeft) + ") but " + std::to_string(CountCells(G, ckMonster)) +
                   " monsters on the board and " + std::to_string(MonsterEntries) + " entries on them");
        if (BabyEntries(G) + G.MoneyTotal != BabiesAndMoney)
            Report(std::to_string(BabyEntries(G)) + " baby monsters and money total " +
                   std::to_string(G.MoneyTotal) + ": a creature came or went outside the rules");
        if ((G.TimeLimit == 0) != (G.TimeLeft == -1) || G.TimeLeft < -1 || (G.TimeLeft == 0 && !G.Dead))
            Report("time left " + std::to_string(G.TimeLeft) + " with limit " + std::to_string(G.TimeLimit));

        // The loaded half is read only while a lesson is played.
        if (G.LoadedBoard != LoadedBoard || !SameList(G.LoadedMonsters, LoadedMonsters))
            Report("the loaded lesson changed during play");

        // The window: lesson number, its text and the death labels follow the model.
        if (G.Lesson < 0 || G.Lesson >= LessonCount)
            Report("lesson " + std::to_string(G.Lesson));
        else if (Form->HelpText() != Texts[static_cast<std::size_t>(G.Lesson)])
            Report("the text shown is not lesson " + std::to_string(G.Lesson) + "'s");
        if (Label("DeadLbl")->isVisible() != G.Dead || Label("KilledByLbl")->isVisible() != G.Dead)
            Report(std::string("death labels ") + (Label("DeadLbl")->isVisible() ? "shown" : "hidden") +
                   " while the player is " + (G.Dead ? "dead" : "alive"));
        if (!Errors.isEmpty())
            Report("error box: " + Errors.join(" | ").toStdString());
        return Found;
    }

    // True when no cell waits for painting, so the screen must show the board as it is.
    bool ScreenSettled() const {
        const TBoardModel& Model = Form->BoardModel();
        for (int X = 1; X <= BoardWidth; ++X)
            for (int Y = 1; Y <= BoardHeight; ++Y)
                if (Model.ChangedCells.GetBit(X, Y) || Model.LaterCells.GetBit(X, Y))
                    return false;
        return !ExplosionTimer()->isActive();
    }

    std::string Context(int Step, unsigned Seed, const std::deque<std::string>& Recent) const {
        std::ostringstream Out;
        Out << "seed " << Seed << ", step " << Step << ", lesson " << Game().Lesson << "; the last actions:";
        for (const std::string& Action : Recent)
            Out << ' ' << Action << ';';
        Out << "\nboard:\n"
            << BoardToText(Game().Board) << "creatures:\n"
            << MonsterListText(Game().Monsters);
        return Out.str();
    }

    std::array<QStringList, LessonCount> Texts;
    TBoardGrid LoadedBoard{};
    TMonsterStk LoadedMonsters;
    std::set<int> Visited;
    int BabiesAndMoney = 0; // constant during a lesson
    int MonstersLeft = 0;   // as of the last step
    std::array<std::string, LessonCount> Solutions;
    std::deque<TAction> Pending;
    std::string Typed;   // what the next TypedKeys action types
    int TypedLesson = 0; // and the lesson it starts from
};

TEST_F(TRandomKeysTest, BoardCreaturesAndWindowStayConsistent) {
    const auto Seed = static_cast<unsigned>(EnvNumber("KELVARN_FAULT_SEED", DefaultSeed));
    const auto Steps = static_cast<int>(EnvNumber("KELVARN_FAULT_STEPS", DefaultSteps));
    Open();
    LessonStarted();
    ASSERT_EQ(Problems(), std::vector<std::string>{}) << Context(0, Seed, {});

    std::mt19937 Random(Seed);
    std::deque<std::string> Recent;
    // What the run went through, so that a run that stops reaching the rules shows.
    int Deaths = 0;
    int Solved = 0;
    int Explosions = 0;
    int Cagings = 0;
    int ScreenChecks = 0;
    for (int Step = 1; Step <= Steps; ++Step) {
        const TAction Action = Choose(Random);
        const bool WasDead = Game().Dead;
        const bool WasExploding = ExplosionTimer()->isActive();
        const int Lesson = Game().Lesson;
        const bool Leaves = LeavesThroughTheExit(Action);
        const int MoneyTotal = Game().MoneyTotal;
        Perform(Action);
        Recent.push_back(Describe(Action));
        if (Recent.size() > 16)
            Recent.pop_front();
        Cagings += Action.Kind < TActionKind::Reset && !Leaves && Game().Lesson == Lesson &&
                           Game().MoneyTotal > MoneyTotal
                       ? 1
                       : 0;
        Deaths += !WasDead && Game().Dead ? 1 : 0;
        Explosions += !WasExploding && ExplosionTimer()->isActive() ? 1 : 0;
        if (Action.Kind == TActionKind::TypedKeys) {
            // Typed ahead or pressed one by one, the keys do the same: the lesson again, the same keys
            // pressed, the same game.
            const std::string TypedGame = GameText(Game());
            MenuItem(LessonItems[static_cast<std::size_t>(TypedLesson)])->trigger();
            for (const char Key : Typed)
                DeliverInput(Key);
            ASSERT_EQ(TypedGame, GameText(Game())) << "typed ahead (left) and pressed (right) differ\n"
                                                   << Context(Step, Seed, Recent);
            // A whole solution finishes the lesson; anything typed may have started another lesson.
            if (Action.Detail != 0 && Lesson + 1 < LessonCount) {
                ++Solved;
                ASSERT_EQ(Game().Lesson, Lesson + 1) << "the typed solution did not finish the lesson\n"
                                                     << Context(Step, Seed, Recent);
            }
            LessonStarted();
        }
        if (Leaves) {
            // The key finished the lesson and the next one started (the last lesson starts again).
            ++Solved;
            ASSERT_EQ(Game().Lesson, std::min(Lesson + 1, LessonCount - 1)) << Context(Step, Seed, Recent);
            LessonStarted();
        }

        ASSERT_EQ(Problems(), std::vector<std::string>{}) << Context(Step, Seed, Recent);
        MonstersLeft = Game().MonstersLeft;
        // Now and then, once nothing waits for painting, the screen must show the board exactly.
        if (Step % 250 == 0 && ScreenSettled()) {
            ++ScreenChecks;
            ASSERT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{}) << Context(Step, Seed, Recent);
        }
    }
    EXPECT_EQ(Visited.size(), static_cast<std::size_t>(LessonCount)) << "the run did not reach every lesson";
    EXPECT_GT(Deaths, 0) << "the run never got the player killed";
    EXPECT_GT(Solved, 0) << "the run never finished a lesson";
    EXPECT_GT(Explosions, 0) << "the run never set off a bomb";
    EXPECT_GT(Cagings, 0) << "the run never caged a baby monster";
    EXPECT_GT(ScreenChecks, 0);
    RecordProperty("Deaths", Deaths);
    RecordProperty("Solved", Solved);
    RecordProperty("Explosions", Explosions);
    RecordProperty("Cagings", Cagings);
    RecordProperty("ScreenChecks", ScreenChecks);
}

} // namespace kelvarn
