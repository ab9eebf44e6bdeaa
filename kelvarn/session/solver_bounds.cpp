// The solver's lower bound: the kinder map of the board, walking distances on it, the best order of the
// money.
#include "solver_bounds.h"

#include <algorithm>
#include <bit>
#include <tuple>

namespace kelvarn {

namespace {

// A time capsule adds this many moves to a running clock.
constexpr int CapsuleMoves = 250;

bool CanRollOff(TCellKind Kind) {
    return Kind == ckStone || Kind == ckRightSlider || Kind == ckLeftSlider;
}

// The ways things move, for Spread.
constexpr unsigned WayLeft = 1, WayRight = 2, WayUp = 4, WayDown = 8, EveryWay = 15;

// The ways an object of Kind may ever move (pushed, falling, rising, flying, rolling off, shoving a rug),
// every way for a monster; 0 for what never moves.
unsigned WaysOf(TCellKind Kind) {
    switch (Kind) {
    case ckStone:
        return WayLeft | WayRight | WayDown;
    case ckBalloon:
        return WayLeft | WayRight | WayUp;
    case ckLeftArrow:
    case ckRightArrow:
    case ckRug:
    case ckMonster:
        return EveryWay;
    default:
        return 0;
    }
}

bool CanHoldDirt(TCellKind Kind) {
    return Kind == ckDirt || Kind == ckFunkyDirt;
}

} // namespace

TWalkBound::TWalkBound(const TGameRec& Root) {
    if (InsidePlayfield(Root.ArrivalX, Root.ArrivalY))
        Arrival = CellOf(Root.ArrivalX, Root.ArrivalY);
    MarkBlastReach(Root);
    CloseCells(Root);

    std::vector<int> Exits;
    PlaceOf.fill(-1);
    const auto Scan = [&](int X, int Y, TCellKind Kind) {
        const int Cell = CellOf(X, Y);
        if (Kind == ckExit)
            Exits.push_back(Cell);
        // A caged baby monster leaves money in its cage, which must be collected too; a capsule may have to
        // be taken on the way when the clock runs.
        const bool Place = Kind == ckMoney || (Kind == ckCage && Root.Monsters.Count > 0) ||
                           (Kind == ckTimeCapsule && Root.TimeLeft != -1);
        if (Place && PlaceOf[static_cast<std::size_t>(Cell)] < 0) {
            PlaceOf[static_cast<std::size_t>(Cell)] = static_cast<int>(Places.size());
            Places.push_back(Cell);
        }
        if (Kind == ckTeleporter && Arrival >= 0)
            for (const auto& [SX, SY] : {std::pair{X - 1, Y}, {X + 1, Y}, {X, Y - 1}, {X, Y + 1}})
                if (!ClosedAt(SX, SY))
                    TeleporterSides.push_back(CellOf(SX, SY));
    };
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            Scan(X, Y, Root.At(X, Y));
    // What lies under a creature comes back when it walks on.
    for (int I = 0; I < Root.Monsters.Count; ++I) {
        const TMonsterRec& Creature = Root.Monsters.Items[static_cast<std::size_t>(I)];
        if (InsidePlayfield(Creature.X, Creature.Y))
            Scan(Creature.X, Creature.Y, Creature.Under);
    }

    FindIdleDirt(Root);
    ToExit = WalkTo(Exits);
    for (int Place : Places)
        ToPlace.push_back(WalkTo({Place}));
    OrderPlaces();
}

void TWalkBound::MarkBlastReach(const TGameRec& Root) {
    // Bombs never move, and no rule makes one: the blasts can only reach the blocks around today's bombs.
    const auto Blast = [this](int X, int Y) {
        for (int BX = X - 1; BX <= X + 1; ++BX)
            for (int BY = Y - 1; BY <= Y + 1; ++BY)
                if (InsidePlayfield(BX, BY))
                    InBlastReach[static_cast<std::size_t>(CellOf(BX, BY))] = true;
    };
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            if (Root.At(X, Y) == ckBomb)
                Blast(X, Y);
    for (int I = 0; I < Root.Monsters.Count; ++I) {
        const TMonsterRec& Creature = Root.Monsters.Items[static_cast<std::size_t>(I)];
        if (Creature.Under == ckBomb)
            Blast(Creature.X, Creature.Y);
    }
}

void TWalkBound::FindIdleDirt(const TGameRec& Root) {
    // Objects and monsters meet dirt as a cell that is not vacant; baby monsters walk over dirt as over an
    // empty cell, but not over funky dirt. What lies under a creature counts where the creature stands.
    std::array<bool, Cells> Reached{};
    std::array<bool, Cells> ReachedByBabies{};
    std::array<bool, Cells> MayHoldDirt{};
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y) {
            Spread(Reached, X, Y, WaysOf(Root.At(X, Y)));
            MayHoldDirt[static_cast<std::size_t>(CellOf(X, Y))] = CanHoldDirt(Root.At(X, Y));
        }
    for (int I = 0; I < Root.Monsters.Count; ++I) {
        const TMonsterRec& Creature = Root.Monsters.Items[static_cast<std::size_t>(I)];
        if (!InsidePlayfield(Creature.X, Creature.Y))
            continue;
        Spread(Reached, Creature.X, Creature.Y, WaysOf(Creature.Under));
        if (Root.At(Creature.X, Creature.Y) != ckMonster)
            Spread(ReachedByBabies, Creature.X, Creature.Y, EveryWay);
        if (CanHoldDirt(Creature.Under))
            MayHoldDirt[static_cast<std::size_t>(CellOf(Creature.X, Creature.Y))] = true;
    }
    for (int Cell = 0; Cell < Cells; ++Cell) {
        const auto C = static_cast<std::size_t>(Cell);
        if (!MayHoldDirt[C] || Reached[C] || Cell == Arrival)
            continue;
        Idle.push_back({Cell, ckDirt});
        if (!ReachedByBabies[C])
            Idle.push_back({Cell, ckFunkyDirt});
    }
}

void TWalkBound::Spread(std::array<bool, Cells>& Reached, int X, int Y, unsigned Ways) const {
    // Its own marks: another object's spread, in other directions, may have passed here before.
    if (Ways == 0)
        return;
    std::array<bool, Cells> Seen{};
    std::array<int, Cells> Queue{};
    std::size_t Head = 0;
    std::size_t Tail = 0;
    Seen[static_cast<std::size_t>(CellOf(X, Y))] = true;
    Queue[Tail++] = CellOf(X, Y);
    while (Head < Tail) {
        const int From = Queue[Head++];
        Reached[static_cast<std::size_t>(From)] = true;
        const int FX = From / BoardHeight + 1;
        const int FY = From % BoardHeight + 1;
        for (const auto& [Way, NX, NY] : {std::tuple{WayLeft, FX - 1, FY},
                                          {WayRight, FX + 1, FY},
                                          {WayUp, FX, FY - 1},
                                          {WayDown, FX, FY + 1}}) {
            if ((Ways & Way) == 0 || ClosedAt(NX, NY) || Seen[static_cast<std::size_t>(CellOf(NX, NY))])
                continue;
            Seen[static_cast<std::size_t>(CellOf(NX, NY))] = true;
            Queue[Tail++] = CellOf(NX, NY);
        }
    }
}

void TWalkBound::CloseCells(const TGameRec& Root) {
    for (int X = 1; X <= BoardWidth; ++X) {
        for (int Y = 1; Y <= BoardHeight; ++Y) {
            const int Cell = CellOf(X, Y);
            const bool Blastable = InBlastReach[static_cast<std::size_t>(Cell)];
            bool Shut = false;
            switch (Root.At(X, Y)) {
            case ckStoneWall:
                Shut = true;
                break;
            case ckCage: // survives blasts; a baby monster walking in makes it money
                Shut = Root.Monsters.Count == 0;
                break;
            case ckTeleporter: // without an arrival spot it is closed like a wall
                Shut = Arrival < 0 && !Blastable;
                break;
            case ckBrickWall:
            case ckRightSlider:
            case ckLeftSlider:
            case ckPoison:
            case ckExit: // the last cell of a way, never one to pass through or to push into
            case ckOutside:
            case ckPlayerStart:
                Shut = !Blastable;
                break;
            default:
                break;
            }
            // The arrival spot takes the player whatever lies there; a creature may leave its cell open.
            if (Cell == Arrival ||
                Root.Monsters.CountAt(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y)))
                Shut = false;
            Closed[static_cast<std::size_t>(Cell)] = Shut;
        }
    }
    // Stones that never move are closed too. First every stone is taken to be one; then a stone that could
    // still move, with the others as they are taken, opens, until none changes. What stays closed holds
    // together: the first of those stones to move would need a cell that is closed, or held by another of
    // them, which has not moved yet. So two stones side by side in a passage block each other for good.
    for (int X = 1; X <= BoardWidth; ++X)
        for (int Y = 1; Y <= BoardHeight; ++Y)
            if (Root.At(X, Y) == ckStone && MayNeverMove(Root, X, Y))
                Closed[static_cast<std::size_t>(CellOf(X, Y))] = true;
    for (bool Changed = true; Changed;) {
        Changed = false;
        for (int X = 1; X <= BoardWidth; ++X)
            for (int Y = 1; Y <= BoardHeight; ++Y)
                if (Root.At(X, Y) == ckStone && ClosedAt(X, Y) && !StoneNeverMoves(Root, X, Y)) {
                    Closed[static_cast<std::size_t>(CellOf(X, Y))] = false;
                    Changed = true;
                }
    }
}

bool TWalkBound::MayNeverMove(const TGameRec& Root, int X, int Y) const {
    // Blown up, taken by the player arriving, or uncovered by the baby monster under it: it goes.
    const int Cell = CellOf(X, Y);
    return !InBlastReach[static_cast<std::size_t>(Cell)] && Cell != Arrival &&
           Root.Monsters.CountAt(static_cast<std::int16_t>(X), static_cast<std::int16_t>(Y)) == 0;
}

bool TWalkBound::StoneNeverMoves(const TGameRec& Root, int X, int Y) const {
    // A push needs the player on one side and a vacant cell on the other; a fall a vacant cell below.
    const bool Left = ClosedAt(X - 1, Y);
    const bool Right = ClosedAt(X + 1, Y);
    if ((!Left && !Right) || !ClosedAt(X, Y + 1))
        return false;
    // On a stone or a slider it may still roll off to a side whose cell and the cell below that are vacant.
    if (!CanRollOff(CellAt(Root, X, Y + 1)))
        return true;
    return (Left || ClosedAt(X - 1, Y + 1)) && (Right || ClosedAt(X + 1, Y + 1));
}

bool TWalkBound::ClosedAt(int X, int Y) const {
    return !InsidePlayfield(X, Y) || Closed[static_cast<std::size_t>(CellOf(X, Y))];
}

TWalkBound::TDistances TWalkBound::WalkTo(const std::vector<int>& Targets) const {
    // Backwards from the targets: a cell is one key press further than an open neighbour it can step from,
    // and every side of a teleporter one further than the arrival spot.
    TDistances Distance;
    Distance.fill(Far);
    std::array<int, Cells> Queue{};
    std::size_t Head = 0;
    std::size_t Tail = 0;
    for (int Target : Targets)
        if (Distance[static_cast<std::size_t>(Target)] == Far) {
            Distance[static_cast<std::size_t>(Target)] = 0;
            Queue[Tail++] = Target;
        }
    while (Head < Tail) {
        const int To = Queue[Head++];
        const auto Reach = [&](int From) {
            if (!Closed[static_cast<std::size_t>(From)] && Distance[static_cast<std::size_t>(From)] == Far) {
                Distance[static_cast<std::size_t>(From)] =
                    static_cast<std::uint16_t>(Distance[static_cast<std::size_t>(To)] + 1);
                Queue[Tail++] = From;
            }
        };
        const int X = To / BoardHeight + 1;
        const int Y = To % BoardHeight + 1;
        for (const auto& [NX, NY] : {std::pair{X - 1, Y}, {X + 1, Y}, {X, Y - 1}, {X, Y + 1}})
            if (InsidePlayfield(NX, NY))
                Reach(CellOf(NX, NY));
        if (To == Arrival)
            for (int Side : TeleporterSides)
                Reach(Side);
    }
    return Distance;
}

void TWalkBound::OrderPlaces() {
    const std::size_t N = Places.size();
    if (N > OrderedPlaces)
        return;
    // Every set before its supersets: Rest of a set uses Rest of the set less its first place.
    Rest.assign((std::size_t{1} << N) * N, Far);
    for (std::uint32_t Set = 1; Set < (1u << N); ++Set) {
        for (std::size_t I = 0; I < N; ++I) {
            if ((Set & (1u << I)) == 0)
                continue;
            const std::uint32_t Others = Set & ~(1u << I);
            int Best = Others == 0 ? ToExit[static_cast<std::size_t>(Places[I])] : int{Far};
            for (std::size_t J = 0; J < N; ++J) {
                if ((Others & (1u << J)) == 0)
                    continue;
                const int Step = ToPlace[J][static_cast<std::size_t>(Places[I])];
                const int After = Rest[Others * N + J];
                if (Step != Far && After != Far)
                    Best = std::min(Best, Step + After);
            }
            Rest[Set * N + I] = static_cast<std::uint16_t>(std::min(Best, int{Far}));
        }
    }
}

TWalkBound::TEstimate TWalkBound::Estimate(const TGameRec& Game) const {
    if (Game.Finished)
        return {0, lsNone};
    if (Game.Dead)
        return {Lost, lsDead};

    const bool PlayerOnMap = InsidePlayfield(Game.PlayerX, Game.PlayerY);
    const std::size_t Player = PlayerOnMap ? static_cast<std::size_t>(CellOf(Game.PlayerX, Game.PlayerY)) : 0;
    int Money = 0, MonsterCells = 0, Cages = 0, Exits = 0, Capsules = 0;
    int Farthest = 0;                // over the money: the way to it, then on to the exit
    std::uint32_t MoneyPlaces = 0;   // the places holding money, when they are few enough to order
    std::uint32_t CagePlaces = 0;    // likewise the cages
    std::uint32_t CapsulePlaces = 0; // and the capsules
    bool MoneyOffMap = false;        // money where the root had neither money nor a cage
    const bool Ordered = Places.size() <= OrderedPlaces;
    for (int X = 1; X <= BoardWidth; ++X) {
        for (int Y = 1; Y <= BoardHeight; ++Y) {
            const int Place = PlaceOf[static_cast<std::size_t>(CellOf(X, Y))];
            switch (Game.At(X, Y)) {
            case ckMoney: {
                ++Money;
                if (Place < 0) {
                    MoneyOffMap = true;
                    break;
                }
                if (Ordered)
                    MoneyPlaces |= 1u << Place;
                const int Way = ToPlace[static_cast<std::size_t>(Place)][Player];
                const int Out = ToExit[static_cast<std::size_t>(Places[static_cast<std::size_t>(Place)])];
                Farthest = std::max(Farthest, Way == Far || Out == Far ? int{Far} : Way + Out);
                break;
            }
            case ckMonster:
                ++MonsterCells;
                break;
            case ckCage:
                ++Cages;
                if (Ordered && Place >= 0)
                    CagePlaces |= 1u << Place;
                break;
            case ckExit:
                ++Exits;
                break;
            case ckTimeCapsule:
                ++Capsules;
                if (Ordered && Place >= 0)
                    CapsulePlaces |= 1u << Place;
                break;
            default:
                break;
            }
        }
    }
    int MoneyUnder = 0, MonstersUnder = 0, CagesUnder = 0, CapsulesUnder = 0;
    for (int I = 0; I < Game.Monsters.Count; ++I) {
        switch (Game.Monsters.Items[static_cast<std::size_t>(I)].Under) {
        case ckMoney:
            ++MoneyUnder;
            break;
        case ckMonster:
            ++MonstersUnder;
            break;
        case ckCage:
            ++CagesUnder;
            break;
        case ckExit:
            ++Exits;
            break;
        case ckTimeCapsule:
            ++CapsulesUnder;
            break;
        default:
            break;
        }
    }
    Capsules += CapsulesUnder;

    // The counts: every kill takes a monster off the board, every caging a cage and a creature, and money
    // only goes (collected or blown up) or comes with its count (a caging).
    if (Exits == 0)
        return {Lost, lsExitGone};
    const int MoneyNeeded = Game.MoneyTotal - Game.MoneyCollected;
    if (MoneyNeeded > Money + MoneyUnder)
        return {Lost, lsMoneyGone};
    if (Game.MonstersLeft < 0 || Game.MonstersLeft > MonsterCells + MonstersUnder || Game.BabiesToCage < 0 ||
        Game.BabiesToCage > std::min<int>(Cages + CagesUnder, Game.Monsters.Count))
        return {Lost, lsCreaturesLeft};
    // Not finished yet, so at least one more key press, even where the map says 0 (the player on an exit
    // replaced by arriving there): the search relies on it when it takes the first way found.
    if (!PlayerOnMap)
        return {1, lsNone};

    // The walk is a bound only when all the money on the board must be collected.
    const bool AllMoneyNeeded = MoneyNeeded == Money && MoneyUnder == 0 && !MoneyOffMap;
    // A caging adds to the money to collect, so BabiesToCage cages must be visited too, once filled.
    const int CagesNeeded = AllMoneyNeeded ? std::min(int{Game.BabiesToCage}, std::popcount(CagePlaces)) : 0;
    if (!AllMoneyNeeded)
        MoneyPlaces = 0;
    int Moves = ToExit[Player];
    if (Ordered)
        Moves = BestWalk(static_cast<int>(Player), MoneyPlaces, CagePlaces, CagesNeeded, 0);
    else if (AllMoneyNeeded && Money > 0)
        Moves = Farthest;
    if (Moves >= Far)
        return {Lost, lsWalledOff};
    // The clock runs down one a key press and kills at 0; a capsule adds to it. A clock that could pass 32767
    // wraps: then it sets no bound. A walk longer than the clock must take a capsule it can reach in time
    // (one under a creature has no place on the map yet).
    const int Budget = Game.TimeLeft + CapsuleMoves * Capsules;
    if (Game.TimeLeft <= 0 || Budget > 0x7fff)
        return {std::max(Moves, 1), lsNone};
    if (Moves > Game.TimeLeft && Ordered && CapsulesUnder == 0) {
        std::uint32_t InTime = 0;
        for (std::uint32_t Left = CapsulePlaces; Left != 0; Left &= Left - 1) {
            const auto I = static_cast<std::size_t>(std::countr_zero(Left));
            if (ToPlace[I][Player] <= Game.TimeLeft)
                InTime |= 1u << I;
        }
        Moves = InTime == 0
                    ? Lost
                    : BestWalk(static_cast<int>(Player), MoneyPlaces, CagePlaces, CagesNeeded, InTime);
    }
    if (Moves > Budget)
        return {Lost, lsTooLittleTime};
    return {std::max(Moves, 1), lsNone};
}

int TWalkBound::BestWalk(int Player, std::uint32_t Set, std::uint32_t Cages, int CagesNeeded,
                         std::uint32_t Capsules) const {
    int Best = Far;
    for (std::uint32_t Filled = Cages;; Filled = (Filled - 1) & Cages) {
        if (std::popcount(Filled) == CagesNeeded) {
            if (Capsules == 0)
                Best = std::min(Best, Walk(Player, Set | Filled));
            for (std::uint32_t Left = Capsules; Left != 0; Left &= Left - 1)
                Best = std::min(Best, Walk(Player, Set | Filled | (Left & -Left)));
        }
        if (Filled == 0)
            return Best;
    }
}

int TWalkBound::Walk(int Player, std::uint32_t Set) const {
    if (Set == 0)
        return ToExit[static_cast<std::size_t>(Player)];
    const std::size_t N = Places.size();
    int Best = Far;
    for (std::uint32_t Left = Set; Left != 0; Left &= Left - 1) {
        const auto I = static_cast<std::size_t>(std::countr_zero(Left));
        const int Way = ToPlace[I][static_cast<std::size_t>(Player)];
        const int After = Rest[Set * N + I];
        if (Way != Far && After != Far)
            Best = std::min(Best, Way + After);
    }
    return Best;
}

} // namespace kelvarn
