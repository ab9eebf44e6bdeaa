// Any board and any keys: the rules stay in the grids and keep the board sound; recursion stays shallow.
#include "turn_fixture.h"

#include <random>

namespace kelvarn {

namespace {

// Fall nests a few calls per object that moves in the turn. The deepest board known, seven full rows of
// stones over three empty ones, reaches about 620 nested calls (some 160 KB of stack, 550 KB with the
// sanitizers).
constexpr int FallDepthLimit = 1000;

class TRandomBoards {
public:
    explicit TRandomBoards(unsigned Seed) : Rng(Seed) {}

    int Below(int N) { return std::uniform_int_distribution<int>(0, N - 1)(Rng); }
    bool Chance(int Percent) { return Below(100) < Percent; }
    std::int16_t S(int V) { return static_cast<std::int16_t>(V); }

    // Lesson-like boards, dense random ones and crowded ones; counters and creature entries anywhere a lesson
    // file can put them.
    void Fill(TGameRec& Game) {
        const int Style = Below(3);
        for (int X = 1; X <= BoardWidth; ++X)
            for (int Y = 1; Y <= BoardHeight; ++Y)
                Game.At(X, Y) = Cell(Style);
        if (Chance(90)) {
            Game.PlayerX = S(1 + Below(BoardWidth));
            Game.PlayerY = S(1 + Below(BoardHeight));
            Game.At(Game.PlayerX, Game.PlayerY) = ckPlayer;
        }
        for (int Y = 1; Y <= BoardHeight; ++Y)
            for (int X = 1; X <= BoardWidth; ++X)
                if (Game.At(X, Y) == ckMonster || Game.At(X, Y) == ckBabyMonster)
                    Game.Monsters.Add(S(X), S(Y), 0, 0);
        for (int Extra = Below(12); Extra > 0; --Extra) {
            Game.Monsters.Add(S(1 + Below(BoardWidth)), S(1 + Below(BoardHeight)), S(Below(3) - 1),
                              S(Below(3) - 1));
            Game.Monsters.Items[static_cast<std::size_t>(Game.Monsters.Count - 1)].Under =
                static_cast<TCellKind>(Below(CellKindCount));
        }
        const int Arrival = Below(4);
        Game.ArrivalX = S(Arrival == 0   ? 0
                          : Arrival == 1 ? 1 + Below(30)
                          : Arrival == 2 ? Below(70) - 20
                                         : 31);
        Game.ArrivalY = S(Arrival == 0   ? 0
                          : Arrival == 1 ? 1 + Below(10)
                          : Arrival == 2 ? Below(40) - 15
                                         : 4);
        const int Clock = Below(4);
        Game.TimeLeft = S(Clock == 0 ? -1 : Clock == 1 ? 1 + Below(30) : Clock == 2 ? -32768 : 32767);
        Game.MoneyTotal = S(Below(4));
        Game.MoneyCollected = S(Below(4));
        Game.MonstersLeft = S(Below(3));
        Game.BabiesToCage = S(Below(3));
        Game.KilledBy = "you are not dead.";
        SetBabyDirections(Game);
    }

    std::string Keys() {
        static constexpr char Alphabet[] = " hjklHJKL2468x?";
        std::string Text(static_cast<std::size_t>(1 + Below(60)), ' ');
        for (char& Key : Text)
            Key = Alphabet[Below(sizeof Alphabet - 1)];
        return Text;
    }

private:
    TCellKind Cell(int Style) {
        if (Style == 0) // anything at all, start cells and outside cells in the playfield included
            return static_cast<TCellKind>(Below(CellKindCount));
        if (Style == 1) { // a lesson: mostly empty and dirt
            static constexpr TCellKind Common[] = {ckEmpty, ckEmpty,     ckEmpty,     ckEmpty,
                                                   ckDirt,  ckDirt,      ckDirt,      ckStone,
                                                   ckStone, ckBrickWall, ckStoneWall, ckMoney};
            return Chance(85) ? Common[Below(std::size(Common))]
                              : static_cast<TCellKind>(Below(CellKindCount));
        }
        // crowded: creatures, moving objects and bombs, with room to move
        static constexpr TCellKind Crowd[] = {ckEmpty,       ckEmpty, ckEmpty,       ckMonster,
                                              ckBabyMonster, ckStone, ckLeftArrow,   ckRightArrow,
                                              ckBalloon,     ckBomb,  ckRightSlider, ckLeftSlider,
                                              ckRug,         ckCage,  ckDirt};
        return Crowd[Below(std::size(Crowd))];
    }

    std::mt19937 Rng;
};

// Moved: a turn has just run, so the rules' count of creatures per cell must match the list.
void ExpectSound(const TBoardModel& Model, const TGameRules& Rules, bool Moved) {
    const TGameRec& Game = Model.Game;
    for (int X = 0; X < GridColumns; ++X)
        for (int Y = 0; Y < GridRows; ++Y) {
            const TCellKind Kind = CellAt(Game, X, Y);
            ASSERT_LT(Kind, CellKindCount);
            if (!InsidePlayfield(X, Y)) {
                ASSERT_EQ(Kind, ckOutside) << "border cell " << X << "," << Y;
            }
            if (Moved) {
                ASSERT_EQ(Rules.CreaturesAt(X, Y),
                          Game.Monsters.CountAt(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y)))
                    << "creatures on " << X << "," << Y;
            }
        }
    ASSERT_GE(Game.Monsters.Count, 0);
    ASSERT_LE(Game.Monsters.Count, TMonsterStk::Capacity);
    for (int I = 0; I < Game.Monsters.Count; ++I) {
        const TMonsterRec& Creature = Game.Monsters.Items[static_cast<std::size_t>(I)];
        ASSERT_EQ(Creature.Index, I);
        ASSERT_TRUE(InsidePlayfield(Creature.X, Creature.Y));
    }
    ASSERT_TRUE(!Game.Dead || !Game.KilledBy.empty());
    ASSERT_FALSE(Rules.InFlight);
    ASSERT_LT(Rules.DeepestFall(), FallDepthLimit);
}

TEST(RandomTurns, StayInsideTheGrids) {
    TRandomBoards Random(20260611);
    int Deepest = 0;
    for (int Round = 0; Round < 3000; ++Round) {
        TBoardModel Model;
        TTurnLog Log;
        TGameRules Rules(Model, Log);
        Random.Fill(Model.Game);
        Rules.DrawBoard(true);
        for (char Key : Random.Keys()) {
            const bool Moved = Rules.PlayTurn(CharacterKeyStep(Key));
            Rules.DrawBoard(false);
            if (Random.Chance(30))
                Rules.TimerTimer();
            ASSERT_NO_FATAL_FAILURE(ExpectSound(Model, Rules, Moved)) << "round " << Round;
            if (Model.Game.Finished)
                break;
        }
        Deepest = std::max(Deepest, Rules.DeepestFall());
    }
    RecordProperty("DeepestFall", Deepest);
}

// A crowded board: floating stones, bombs and balloons over the player's row, about 150 creatures with left
// arrows between them. Every first step sets off a cascade across the board.
void FillCrowded(TGameRec& Game, int PlayerX) {
    for (int X = 1; X <= BoardWidth; ++X) {
        for (int Y = 1; Y <= 2; ++Y)
            Game.At(X, Y) = (X * 7 + Y) % 11 == 0 ? ckBomb : (X + Y) % 9 == 0 ? ckBalloon : ckStone;
        for (int Y = 4; Y <= BoardHeight; ++Y) {
            const int Pick = (X * 5 + Y * 3) % 7;
            if (Pick < 5) {
                Game.At(X, Y) = Pick % 2 == 0 ? ckMonster : ckBabyMonster;
                Game.Monsters.Add(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y), 0, 0);
            } else {
                Game.At(X, Y) = Pick == 5 ? ckLeftArrow : ckEmpty;
            }
        }
    }
    Game.At(PlayerX, 3) = ckPlayer;
    Game.PlayerX = static_cast<std::int16_t>(PlayerX);
    Game.PlayerY = 3;
    Game.TimeLeft = -1;
    Game.KilledBy = "you are not dead.";
    SetBabyDirections(Game);
}

void FillStonePile(TGameRec& Game, int PlayerX) {
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            Game.At(X, Y) = Y <= 7 ? ckStone : ckEmpty;
    Game.At(PlayerX, 8) = ckPlayer;
    Game.PlayerX = static_cast<std::int16_t>(PlayerX);
    Game.PlayerY = 8;
    Game.TimeLeft = -1;
    Game.KilledBy = "you are not dead.";
}

// Each first step from each column, on a crowded board and on a pile of 210 stones that all come down.
TEST(RandomTurns, CrowdedBoardKeepsRecursionShallow) {
    for (const auto Fill : {FillCrowded, FillStonePile}) {
        int Deepest = 0;
        for (int PlayerX = 1; PlayerX <= BoardWidth; ++PlayerX) {
            for (char Key : {'h', 'l', 'j', ' '}) {
                TBoardModel Model;
                TTurnLog Log;
                TGameRules Rules(Model, Log);
                Fill(Model.Game, PlayerX);
                const std::optional<TStep> Step = CharacterKeyStep(Key);
                Rules.MovePlayer(Step->DX, Step->DY);
                ASSERT_NO_FATAL_FAILURE(ExpectSound(Model, Rules, true)) << PlayerX << " " << Key;
                Deepest = std::max(Deepest, Rules.DeepestFall());
            }
        }
        EXPECT_GT(Deepest, 100); // the cascade did run
    }
}

} // namespace

} // namespace kelvarn
