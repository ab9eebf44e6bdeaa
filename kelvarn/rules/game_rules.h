// The rules of one turn: the player's step, falling and flying objects, creatures and explosions.
#pragma once

#include "board/game_record.h"
#include "board/low16.h"
#include "key_table.h"
#include "turn_view.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace kelvarn {

class TGameRules {
public:
    TGameRules(TBoardModel& Model, TTurnView& View);

    // The two entry points of a lesson's play (lesson_play.cpp). The tutorial session calls them for every
    // front end, and StartedLesson for the tests and benchmarks, so that all of them play a lesson alike.
    //
    // Starts the lesson loaded last: StartLesson, the baby monsters' first headings, then the first full
    // drawing, which shows the player on its start cell and plays the pending sound. BeforeDrawing, when
    // given, runs just before that drawing (the window reads the lesson text there); when it throws, the
    // drawing does not run.
    void StartLoadedLesson(const std::function<void()>& BeforeDrawing = {});
    // One key press: the player takes Step unless dead or the key makes no move (no Step), then EndMove.
    // Nothing is drawn: the caller starts the next lesson when Finished is set, or draws the changed cells
    // (DrawBoard(false)). True when the player took the step.
    bool PlayTurn(std::optional<TStep> Step);

    // One turn: the player steps by (DX, DY), (0, 0) waits. A refused step changes nothing.
    void MovePlayer(std::int16_t DX, std::int16_t DY);
    // Shows the death labels when the player died; called after every key press.
    void EndMove();
    // The explosion timer's tick: cells held back by explosions become due for painting.
    void TimerTimer();

    // Lets the objects around (X, Y) react, for an object that left (X, Y) with step (DX, DY).
    void Check(int X, int Y, int DX, int DY);
    // Settles cell (X, Y): an object that can move into it does so, and is followed along its path.
    void Fall(int X, int Y);
    // Every creature takes one step.
    void MoveMonsters();
    // The bomb at (X, Y) explodes.
    void Bang(int X, int Y);

    // Sets a cell whose painting waits for the explosion timer.
    void ChgPtLtr(int X, int Y, TCellKind Kind);
    // Holds back the painting of cell (X, Y), which the explosion picture covers, until the timer has run,
    // so that the next drawing after that paints it again even when the blast left it as it was.
    void HoldPainting(int X, int Y);
    // Paints now the marked cells of the 3 x 3 block around (X, Y).
    void Update(int X, int Y);
    // Paints every playfield cell (Full) or the marked ones, then the labels and the pending sound.
    void DrawBoard(bool Full);

    // True while a stone or an arrow is moving and its onward path is being settled.
    bool InFlight = false;

    // The deepest nesting of Fall reached so far (a health figure for tests and benchmarks).
    int DeepestFall() const { return DeepestFallDepth; }
    // The number of creatures on cell (X, Y) as the rules count them: in step with Game.Monsters while the
    // rules run, counted afresh when a call from outside begins.
    int CreaturesAt(int X, int Y) const;

private:
    // Where objects coming into a cell would land (0: they cannot).
    struct TLanding {
        int SX; // column in row Y for a stone from above
        int BX; // column in row Y for a balloon from below
        int LY; // row in column X for a left arrow from the right
        int RY; // row in column X for a right arrow from the left
    };

    // The board cell, ckOutside beyond the grid; the same as CellAt and IsVacant, inline for the inner loops.
    TCellKind Kind(int X, int Y) const {
        return static_cast<unsigned>(X) < GridColumns && static_cast<unsigned>(Y) < GridRows ? Game.At(X, Y)
                                                                                             : ckOutside;
    }
    bool Vacant(int X, int Y) const {
        const TCellKind Cell = Kind(X, Y);
        return Cell == ckEmpty || Cell == ckArrivalSpot;
    }
    void Die(const char* Killer);

    // lesson_play.cpp: makes the loaded lesson playable, copies the loaded half into the playing half and
    // resets the counters.
    void StartLesson();
    // Copies the playfield of Source into Target (the border stays) and draws the whole board.
    void Transition(TBoardGrid& Target, const TBoardGrid& Source);

    // Every call from outside that can change the board or the list holds one. The outermost counts the
    // creatures afresh: between calls the window or a lesson start may have changed the list.
    class TEntry {
    public:
        explicit TEntry(TGameRules& Owner) : Rules(Owner) {
            if (Rules.Entries++ == 0)
                Rules.CountCreatures();
        }
        ~TEntry() { --Rules.Entries; }
        TEntry(const TEntry&) = delete;
        TEntry& operator=(const TEntry&) = delete;

    private:
        TGameRules& Rules;
    };

    // creatures.cpp: the creature list as the rules change and ask it, with a count per cell beside it.
    void CountCreatures();
    TCellKind UnderAt(int X, int Y) const;
    void SetUnder(int X, int Y, TCellKind Kind);
    void RemoveCreatureAt(int X, int Y);
    void MoveCreature(int N, int X, int Y, int DX, int DY);
    void DeleteCreature(int N);

    // player_move.cpp
    bool Push(TCellKind Object, int PX, int PY, int TX, int TY);
    void AfterStep(TCellKind Entered, int PX, int PY, int TX, int TY, int DX, int DY, int TeleporterX,
                   int TeleporterY);
    void CountDownTime();

    // falling.cpp
    void FallSettle(int X, int Y);
    TLanding Landing(int X, int Y) const;
    bool CanLand(int LX, int LY, TCellKind Object) const;
    bool StoneFromAbove(int X, int Y, int SX);
    bool ArrowFromSide(int X, int Y, int Row, TCellKind Arrow);
    void BalloonFromBelow(int X, int Y, int BX);
    void ShoveRug(int X, int Y);
    void Vacate(int X, int Y);
    void KillMonster(int X, int Y);

    // monsters.cpp
    void MonsterStep(int N);
    void BabyStep(int N);

    TBoardModel& Model;
    TGameRec& Game;
    TTurnView& View;
    int FallDepth = 0;
    int DeepestFallDepth = 0;
    // Falling objects ask "is there a creature here?" thousands of times in a busy turn; a count per cell
    // answers without a walk through the list. Index X * GridRows + Y.
    std::array<std::uint8_t, GridColumns * GridRows> CreatureCells{};
    int Entries = 0; // nesting of the public calls that change the board
};

// Gives every baby monster whose step is (0, 0) its first heading, with a closed neighbour on its left.
void SetBabyDirections(TGameRec& Game);

// Model (a fresh one unless given) with the lesson board file BoardFile (its bytes) loaded and started by
// StartLoadedLesson, with a view that paints nothing: a lesson as its start leaves it, for tests, benchmarks
// and tools. Throws EConvertError for a bad number in the file.
TBoardModel StartedLesson(std::string_view BoardFile, TBoardModel Model = TBoardModel());

} // namespace kelvarn
