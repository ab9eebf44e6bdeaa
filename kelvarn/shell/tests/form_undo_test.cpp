// Undo and redo of moves: each case is played with real key presses, and the position on the board must be
// the one a fresh replay of the remaining keys gives, in the record and on the window's pixels.
#include "form_fixture.h"
#include "rules/game_rules.h"
#include "rules/turn_log.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace kelvarn {

namespace {

using TCells = std::vector<std::pair<std::pair<int, int>, char>>;

// The player at (5, 5) in dirt, money to the right, a monster free to walk from the far left.
const TCells Walk = {{{5, 5}, '@'}, {{6, 5}, ':'}, {{7, 5}, '*'}, {{5, 6}, ':'}, {{1, 9}, 'M'}};
// Poison two steps to the right.
const TCells Poison = {{{5, 5}, '@'}, {{7, 5}, '!'}};
// Stepping right lets the stone above the player fall onto the bomb below.
const TCells Bomb = {{{3, 4}, 'O'}, {{3, 5}, '@'}, {{3, 8}, 'B'}, {{2, 8}, ':'}, {{4, 9}, '*'}};

// Actions: a move key as itself; '<' Ctrl+Z and '^' Backspace undo; '>' Ctrl+Shift+Z and '}' Ctrl+Y redo;
// '!' clicks Reset.
struct TUndoCase {
    const char* Name;
    TCells Cells;
    const char* Actions;
    const char* Position; // the keys whose replay from the lesson's start gives the position expected
    bool CanUndo;
    bool CanRedo;
};

void PrintTo(const TUndoCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const TUndoCase UndoCases[] = {
    {"a move", Walk, "l<", "", false, true},
    {"a move undone with Backspace", Walk, "lj^", "l", true, true},
    {"a wait: the monster steps back", Walk, "l <", "l", true, true},
    {"two undos and a redo", Walk, "lj<<>", "l", true, true},
    {"redo with Ctrl+Y", Walk, "lj<<}}", "lj", true, false},
    {"a death: back to before the fatal step", Poison, "ll<", "l", true, true},
    {"moves of a dead player are no moves", Poison, "llkk<", "l", true, true},
    {"an explosion still on the screen", Bomb, "l<", "", false, true},
    {"redo of an explosion", Bomb, "l<>", "l", true, false},
    {"undo at the start", Walk, "<^", "", false, false},
    {"a step against the edge is no move", {{{1, 1}, '@'}, {{3, 3}, ':'}}, "jkh<", "j", true, true},
    {"a new move drops the redo list", Walk, "lj<h>}", "lh", true, false},
    {"redo with nothing undone", Walk, "l>}", "l", true, false},
    {"Reset is undone", Walk, "lj!<", "lj", true, false},
    {"a move after Reset is undone", Walk, "lj!j<", "", true, true},
    {"Reset with a move to redo", Walk, "lj<!<", "l", true, true},
};

// What a position is: every fact the rules keep about the lesson being played.
std::string PositionText(const TGameRec& Game) {
    std::string Text = BoardToText(Game.Board);
    Text += "player " + std::to_string(Game.PlayerX) + "," + std::to_string(Game.PlayerY);
    Text += " dead " + std::to_string(Game.Dead) + " (" + Game.KilledBy + ") finished " +
            std::to_string(Game.Finished);
    Text += " time " + std::to_string(Game.TimeLeft) + " money " + std::to_string(Game.MoneyCollected) + "/" +
            std::to_string(Game.MoneyTotal) + " monsters " + std::to_string(Game.MonstersLeft) + " babies " +
            std::to_string(Game.BabiesToCage) + " arrival " + std::to_string(Game.ArrivalX) + "," +
            std::to_string(Game.ArrivalY) + "\ncreatures";
    for (int I = 0; I < Game.Monsters.Count; ++I) {
        const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
        Text += " " + std::to_string(Creature.X) + "," + std::to_string(Creature.Y) + " " +
                std::to_string(Creature.DX) + "," + std::to_string(Creature.DY) + " " +
                CellToChar(Creature.Under);
    }
    return Text;
}

// The client area as painted by the window itself, without the labels and buttons on top.
QImage BoardPixels(const TQuelForm& Window) {
    QWidget* Client = Window.centralWidget();
    QImage Image(Client->size(), QImage::Format_RGB32);
    Client->render(&Image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return Image;
}

// What the labels beside and below the board say, and whether they are shown.
std::string LabelsText(const TQuelForm& Window) {
    std::string Text;
    for (const char* Name : {"KilledByLbl", "DeadLbl", "StatusLbl"}) {
        const QLabel* Label = Window.findChild<QLabel*>(QString::fromLatin1(Name));
        Text += std::string(Name) + (Label->isVisible() ? " shown: " : " hidden: ") +
                Label->text().toStdString() + "\n";
    }
    return Text;
}

class TUndoTest : public TFormTest, public ::testing::WithParamInterface<TUndoCase> {
protected:
    void OpenBoard(const TCells& Cells) {
        Folder.WriteBoard(0, BoardWith(Cells));
        Folder.WriteNumberedText(0, 3);
        Open();
        // The menu items' keys work in the active window.
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }

    void Act(char Action) {
        QWidget* Target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : Form.get();
        switch (Action) {
        case '<':
            QTest::keyClick(Target, Qt::Key_Z, Qt::ControlModifier);
            break;
        case '^':
            QTest::keyClick(Target, Qt::Key_Backspace);
            break;
        case '>':
            QTest::keyClick(Target, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case '}':
            QTest::keyClick(Target, Qt::Key_Y, Qt::ControlModifier);
            break;
        case '!':
            Form->findChild<QPushButton*>(QStringLiteral("ResetBtn"))->click();
            break;
        default:
            Press(Action);
            break;
        }
    }

    // The record of a fresh replay of Keys through the rules, from the lesson file.
    TGameRec Replayed(const std::string& Keys) const {
        TBoardModel Model = StartedLesson(ReadFileBytes(Folder.Path() + "tutor/tutor.0"));
        TTurnLog Log;
        TGameRules Rules(Model, Log);
        for (char Key : Keys) {
            Rules.PlayTurn(CharacterKeyStep(Key));
            Rules.DrawBoard(false);
        }
        return Model.Game;
    }

    // What the window shows: the board's pixels and the labels.
    struct TShown {
        QImage Board;
        std::string Labels;
    };
    TShown Shown() const { return {BoardPixels(*Form), LabelsText(*Form)}; }

    // The window closes and opens again on the same lesson, plays Keys and, once its timer has run, is
    // painted whole: what a fresh window shows of that position.
    TShown FreshWindowAfter(const std::string& Keys) {
        Form.reset();
        Open();
        for (char Key : Keys)
            Press(Key);
        Tick(); // when an explosion switched the timer on
        Form->FormPaint();
        return Shown();
    }
};

TEST_P(TUndoTest, GivesThePositionOfAFreshReplay) {
    const TUndoCase& Case = GetParam();
    OpenBoard(Case.Cells);
    for (const char* Action = Case.Actions; *Action != '\0'; ++Action)
        Act(*Action);

    EXPECT_EQ(PositionText(Game()), PositionText(Replayed(Case.Position)));
    EXPECT_EQ(MenuItem("UndoMItm")->isEnabled(), Case.CanUndo);
    EXPECT_EQ(MenuItem("RedoMItm")->isEnabled(), Case.CanRedo);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});

    const TShown AfterUndo = Shown();
    const std::string Position = PositionText(Game());
    const TShown Fresh = FreshWindowAfter(Case.Position);
    EXPECT_EQ(PositionText(Game()), Position);
    EXPECT_TRUE(AfterUndo.Board == Fresh.Board) << "the board differs from a fresh window's";
    EXPECT_EQ(AfterUndo.Labels, Fresh.Labels);
}

INSTANTIATE_TEST_SUITE_P(Moves, TUndoTest, ::testing::ValuesIn(UndoCases), [](const auto& Info) {
    std::string Name = Info.param.Name;
    for (char& Ch : Name)
        if (!std::isalnum(static_cast<unsigned char>(Ch)))
            Ch = '_';
    return Name;
});

// The explosion picture of the undone move goes at once, and the timer that would release its cells is off.
TEST_F(TUndoTest, UndoClearsTheExplosionPicture) {
    OpenBoard(Bomb);
    Press('l');
    ASSERT_TRUE(ShowsExplosion(Screen(), 3, 8));
    Act('<');
    EXPECT_FALSE(ShowsExplosion(Screen(), 3, 8));
    EXPECT_FALSE(Form->findChild<QTimer*>(QStringLiteral("Timer"))->isActive());
    EXPECT_EQ(Game().At(3, 8), ckBomb);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

// The menu items do what their keys do.
TEST_F(TUndoTest, MenuItemsUndoAndRedo) {
    OpenBoard(Walk);
    Press('l');
    Press('j');
    MenuItem("UndoMItm")->trigger();
    EXPECT_EQ(PositionText(Game()), PositionText(Replayed("l")));
    MenuItem("RedoMItm")->trigger();
    EXPECT_EQ(PositionText(Game()), PositionText(Replayed("lj")));
    EXPECT_FALSE(MenuItem("RedoMItm")->isEnabled());
}

} // namespace

} // namespace kelvarn
