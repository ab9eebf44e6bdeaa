// The moves behind undo and redo: what counts as a move, that every earlier position comes back exactly, also
// from the checkpoints of a long list, and the lists that restarts set aside.
#include "rules/tests/turn_fixture.h"
#include "session/move_list.h"

#include <random>
#include <string>

namespace kelvarn {

namespace {

class MoveList : public TurnFixture {
protected:
    // Plays Keys as the window does, keeping the moves.
    void Play(std::string_view Keys) {
        for (char Key : Keys)
            PlayStep(CharacterKeyStep(Key));
    }

    // One key: the turn and the drawing after it, then the move into the list. True when it was a move.
    bool PlayStep(std::optional<TStep> Step) {
        const TGameRec Before = Game;
        const bool Moved = Rules.PlayTurn(Step);
        Rules.DrawBoard(false);
        if (Moved)
            Moves.RecordTurn(*Step, Before, Game);
        return Moved && !(Game == Before);
    }

    // The record that Steps give from the start, in a model of its own.
    TGameRec RecordAfter(const std::vector<TStep>& Steps) const {
        TBoardModel Replayed = Start;
        TTurnLog Quiet;
        TGameRules Replay(Replayed, Quiet);
        for (const TStep Step : Steps) {
            Replay.PlayTurn(Step);
            Replay.DrawBoard(false);
        }
        return Replayed.Game;
    }
    TGameRec RecordAfter(std::string_view Keys) const {
        std::vector<TStep> Steps;
        for (const char Key : Keys)
            if (const std::optional<TStep> Step = CharacterKeyStep(Key))
                Steps.push_back(*Step);
        return RecordAfter(Steps);
    }

    // A readable position, for the messages of failed comparisons.
    static std::string Position(const TGameRec& Record) {
        std::string Text = BoardToText(Record.Board) + "player " + std::to_string(Record.PlayerX) + "," +
                           std::to_string(Record.PlayerY) + " dead " + std::to_string(Record.Dead) +
                           " time " + std::to_string(Record.TimeLeft) + " monsters " +
                           std::to_string(Record.MonstersLeft) + " money " +
                           std::to_string(Record.MoneyCollected) + " creatures";
        for (int I = 0; I < Record.Monsters.Count; ++I) {
            const TMonsterRec& Creature = Record.Monsters.Items[static_cast<std::size_t>(I)];
            Text += " " + std::to_string(Creature.X) + "," + std::to_string(Creature.Y) + "/" +
                    std::to_string(Creature.DX) + "," + std::to_string(Creature.DY);
        }
        return Text;
    }

    void ExpectPosition(const TGameRec& Expected, const std::string& When) const {
        EXPECT_TRUE(Game == Expected) << When << "\n"
                                      << Position(Game) << "\nexpected\n"
                                      << Position(Expected);
    }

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
        ExpectPosition(RecordAfter(Keys.substr(0, Left)), std::to_string(Left) + " keys left");
        EXPECT_EQ(Moves.MovesPlayed(), Left);
    }
    EXPECT_FALSE(Moves.CanUndo());
    EXPECT_FALSE(Moves.Undo(Model));
    ExpectPosition(RecordAfter(""), "at the start");
    for (std::size_t Done = 1; Done <= Keys.size(); ++Done) {
        ASSERT_TRUE(Moves.Redo(Model));
        ExpectPosition(RecordAfter(Keys.substr(0, Done)), std::to_string(Done) + " keys redone");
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
    ExpectPosition(RecordAfter("j"), "after the refused step");
    EXPECT_TRUE(Moves.CanRedo());
    Play("j");
    EXPECT_FALSE(Moves.CanRedo());
    ASSERT_TRUE(Moves.Undo(Model));
    ExpectPosition(RecordAfter("j"), "after the undo");
}

TEST_F(MoveList, ADeathIsAMoveAndTheKeysOfTheDeadAreNot) {
    Begin({"@ !"});
    Play("llhhj");
    ASSERT_TRUE(Game.Dead);
    ASSERT_TRUE(Moves.Undo(Model));
    EXPECT_FALSE(Game.Dead);
    ExpectPosition(RecordAfter("l"), "before the death");
}

TEST_F(MoveList, WithoutABeginningNothingIsKept) {
    SetBoard({"@  "});
    Play("ll");
    EXPECT_FALSE(Moves.CanUndo());
    EXPECT_FALSE(Moves.Undo(Model));
}

// Random runs of thousands of keys with creatures about, moves undone and redone and new moves dropping the
// moves that could be redone: every position on the board is the one a replay of its moves from the lesson's
// start gives, on whichever side of a checkpoint it lies.
TEST_F(MoveList, LongRandomRunsGiveWhatAReplayFromTheStartGives) {
    const std::vector<std::string> Boards[] = {
        {"@     ", "======", "=M   =", "======", "= S  =", "======"},
        {"@ :*: :*O: ", " :::O:::::*", "::O:::::T:A", "=======O===", "=M       :=", "==========="},
    };
    std::mt19937 Random(20260611);
    constexpr TStep Steps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {0, 0}};
    for (const std::vector<std::string>& Board : Boards) {
        Begin(Board);
        std::vector<TStep> Played;
        std::vector<TStep> Undone;
        int Compared = 0;
        for (int Action = 0; Action < 6000; ++Action) {
            const auto Roll = Random() % 20;
            if (Roll < 15) {
                const TStep Step = Steps[Random() % std::size(Steps)];
                if (PlayStep(Step)) {
                    Played.push_back(Step);
                    Undone.clear();
                }
            } else if (Roll < 18 || Game.Dead) {
                if (Moves.Undo(Model)) {
                    Undone.push_back(Played.back());
                    Played.pop_back();
                }
            } else if (Moves.Redo(Model)) {
                Played.push_back(Undone.back());
                Undone.pop_back();
            }
            ASSERT_EQ(Moves.MovesPlayed(), Played.size());
            if (Action % 97 == 0 || Played.size() % TMoveList::CheckpointEvery <= 1) {
                ExpectPosition(RecordAfter(Played), "after action " + std::to_string(Action));
                ++Compared;
            }
            if (HasFailure())
                return;
        }
        EXPECT_GT(Played.size(), 2 * TMoveList::CheckpointEvery)
            << "the run never reached its third checkpoint";
        EXPECT_GT(Compared, 60);
    }
}

// A restart sets the list aside: undo at the new list's start brings back the position before it, with its
// moves and the moves it could redo.
TEST_F(MoveList, UndoAfterARestartBringsBackTheListBeforeIt) {
    Begin(Busy, 50);
    Play("lllj");
    ASSERT_TRUE(Moves.Undo(Model));
    const TGameRec BeforeRestart = Game;
    const TGameRec Restarted = StartedLesson(LessonFileOf(Busy, 50)).Game;
    Model.Game = Restarted;
    Moves.Restart(Restarted);
    EXPECT_EQ(Moves.MovesPlayed(), 0u);
    EXPECT_FALSE(Moves.CanRedo());
    ASSERT_TRUE(Moves.CanUndo());
    EXPECT_TRUE(*Moves.StartRecord() == Restarted);

    Play("l");
    ASSERT_TRUE(Moves.Undo(Model));
    ExpectPosition(Restarted, "the restart's position");
    ASSERT_TRUE(Moves.Undo(Model));
    ExpectPosition(BeforeRestart, "the position before the restart");
    EXPECT_EQ(Moves.MovesPlayed(), 3u);
    ASSERT_TRUE(Moves.Redo(Model)) << "the move undone before the restart";
    ExpectPosition(RecordAfter("lllj"), "the move redone");
    ASSERT_TRUE(Moves.Undo(Model));
    ASSERT_TRUE(Moves.Undo(Model));
    ASSERT_TRUE(Moves.Undo(Model));
    ASSERT_TRUE(Moves.Undo(Model));
    EXPECT_FALSE(Moves.CanUndo());
    ExpectPosition(RecordAfter(""), "the lesson's start");
}

// Restarts of a list without any move add no step; a new beginning forgets the lists set aside.
TEST_F(MoveList, RestartsWithoutMovesAddNoStepAndBeginForgetsTheLists) {
    Begin(Busy, 50);
    Play("ll");
    Moves.Restart(Game);
    Moves.Restart(Game);
    Moves.Restart(Game);
    ASSERT_TRUE(Moves.Undo(Model));
    EXPECT_EQ(Moves.MovesPlayed(), 2u);
    Moves.Restart(Game);
    Moves.Begin(Game);
    EXPECT_FALSE(Moves.CanUndo());
}

TEST_F(MoveList, WithoutAListARestartBeginsOne) {
    SetBoard({"@  "});
    Moves.Restart(Game);
    Play("l");
    EXPECT_TRUE(Moves.Undo(Model));
    EXPECT_FALSE(Moves.CanUndo());
}

} // namespace

} // namespace kelvarn
