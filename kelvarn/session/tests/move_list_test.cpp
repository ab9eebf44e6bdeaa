// The moves behind undo and redo: what counts as a move, and that every earlier position comes back exactly.
#include "rules/tests/turn_fixture.h"
#include "session/move_list.h"

#include <string>

namespace kelvarn {

namespace {

class MoveList : public TurnFixture {
protected:
    // Starts the history on the board and plays Keys as the window does, keeping the moves.
    void Play(std::string_view Keys) {
        for (char Key : Keys) {
            const TGameRec Before = Game;
            const std::optional<TStep> Step = CharacterKeyStep(Key);
            if (Rules.PlayTurn(Step))
                Moves.Record(*Step, Before, Game);
            Rules.DrawBoard(false);
        }
    }

    // The position that Keys give from the start, in a model of its own.
    std::string PositionAfter(std::string_view Keys) {
        const TBoardModel Now = Model;
        Model = Start;
        TurnFixture::Keys(Keys);
        const std::string Position = Shown(BoardWidth, BoardHeight) + Facts();
        Model = Now;
        return Position;
    }

    std::string Facts() const {
        std::string Text = " player " + std::to_string(Game.PlayerX) + "," + std::to_string(Game.PlayerY) +
                           " dead " + std::to_string(Game.Dead) + " time " + std::to_string(Game.TimeLeft) +
                           " monsters " + std::to_string(Game.MonstersLeft) + " money " +
                           std::to_string(Game.MoneyCollected) + " creatures";
        for (int I = 0; I < Game.Monsters.Count; ++I) {
            const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
            Text += " " + std::to_string(Creature.X) + "," + std::to_string(Creature.Y) + "/" +
                    std::to_string(Creature.DX) + "," + std::to_string(Creature.DY);
        }
        return Text;
    }

    std::string Position() const { return Shown(BoardWidth, BoardHeight) + Facts(); }

    void Begin(const std::vector<std::string>& Lines, int TimeLimit = 0) {
        SetBoard(Lines, TimeLimit);
        Start = Model;
        Moves.Begin(Game);
    }

    TBoardModel Start;
    TMoveList Moves;
};

// Every key a move: dirt, money, a stone that falls, a monster walled in that steps every turn, a clock.
const std::vector<std::string> Busy = {"@ :*    ", "    O   ", "    :   ", "========", "=M    =", "========"};

TEST_F(MoveList, UndoAndRedoGiveThePositionsOfTheirKeys) {
    Begin(Busy, 50);
    const std::string Keys = "llllhj k";
    Play(Keys);
    ASSERT_FALSE(Game.Dead);
    EXPECT_FALSE(Moves.CanRedo());
    for (std::size_t Left = Keys.size(); Left-- > 0;) {
        ASSERT_TRUE(Moves.Undo(Model));
        EXPECT_EQ(Position(), PositionAfter(Keys.substr(0, Left))) << Left << " keys left";
    }
    EXPECT_FALSE(Moves.CanUndo());
    EXPECT_FALSE(Moves.Undo(Model));
    EXPECT_EQ(Position(), PositionAfter(""));
    for (std::size_t Done = 1; Done <= Keys.size(); ++Done) {
        ASSERT_TRUE(Moves.Redo(Model));
        EXPECT_EQ(Position(), PositionAfter(Keys.substr(0, Done))) << Done << " keys redone";
    }
    EXPECT_FALSE(Moves.CanRedo());
    EXPECT_FALSE(Moves.Redo(Model));
}

// A step that the board refuses leaves the record as it was: no move to undo, and the moves that could be
// redone stay. A real move drops them.
TEST_F(MoveList, ARefusedStepIsNoMove) {
    Begin({"@=  ", "    "});
    Play("l"); // into the wall
    EXPECT_FALSE(Moves.CanUndo());
    Play("jl");
    ASSERT_TRUE(Moves.Undo(Model));
    Play("h"); // off the board's edge
    EXPECT_EQ(Position(), PositionAfter("j"));
    EXPECT_TRUE(Moves.CanRedo());
    Play("j");
    EXPECT_FALSE(Moves.CanRedo());
    ASSERT_TRUE(Moves.Undo(Model));
    EXPECT_EQ(Position(), PositionAfter("j"));
}

TEST_F(MoveList, ADeathIsAMoveAndTheKeysOfTheDeadAreNot) {
    Begin({"@ !"});
    Play("llhhj");
    ASSERT_TRUE(Game.Dead);
    ASSERT_TRUE(Moves.Undo(Model));
    EXPECT_FALSE(Game.Dead);
    EXPECT_EQ(Position(), PositionAfter("l"));
}

// Thousands of moves with creatures about: the position before the last one comes back exactly.
TEST_F(MoveList, ThousandsOfMoves) {
    Begin({"@     ", "======", "=M   =", "======", "= S  =", "======"});
    std::string Keys;
    for (int I = 0; I < 2500; ++I)
        Keys += I % 2 == 0 ? 'l' : 'h';
    Keys += "l";
    Play(Keys);
    ASSERT_FALSE(Game.Dead);
    ASSERT_TRUE(Moves.Undo(Model));
    EXPECT_EQ(Position(), PositionAfter(Keys.substr(0, Keys.size() - 1)));
    ASSERT_TRUE(Moves.Redo(Model));
    EXPECT_EQ(Position(), PositionAfter(Keys));
}

TEST_F(MoveList, WithoutABeginningNothingIsKept) {
    SetBoard({"@  "});
    Play("ll");
    EXPECT_FALSE(Moves.CanUndo());
    EXPECT_FALSE(Moves.Undo(Model));
}

} // namespace

} // namespace kelvarn
