// The solver's search: best first over positions played through the rules, each kept as a key and a parent.
#include "solver.h"

#include "rules/game_rules.h"
#include "rules/quiet_view.h"
#include "solver_bounds.h"
#include "solver_position.h"

#include <algorithm>
#include <cstring>

namespace kelvarn {

namespace {

using TClock = std::chrono::steady_clock;

// A position reached: its key, the position it was reached from and the key press between them. Whole
// positions are kept only for those still to be tried (packed); a way is read back along the parents.
struct TNode {
    TPositionKey Key;
    std::uint32_t Parent = 0;
    std::uint16_t Moves = 0; // key presses from the position searched from
    std::uint8_t Step = 0;   // index into AllSteps
};

// A position to try: the fewest key presses a way through it can take first, and of those the one furthest
// from the start, so that among ways equally good the search follows one to its end.
struct TOpen {
    std::uint64_t Rank = 0;
    std::uint32_t Node = 0;
    std::uint32_t Slot = 0; // where its packed position lies in the pool

    friend bool operator>(const TOpen& P, const TOpen& Q) { return P.Rank > Q.Rank; }
};

class TSearch {
public:
    TSearch(const TGameRec& Root, const TSolveLimits& Limits);
    TSolveResult Run();

private:
    void TryPosition(std::uint32_t Node, std::uint32_t Slot);
    void Found(std::uint32_t Node, std::size_t Step);
    bool Seen(const TPositionKey& Key);
    bool Keep(const TPositionKey& Key, std::uint32_t Parent, std::size_t Step, int Moves, int Estimate);
    bool OverTime();
    template <class T> bool MakeRoom(std::vector<T>& Table, std::size_t More);
    bool GrowIndex();
    std::uint32_t* IndexSlot(const TPositionKey& Key);

    const TSolveLimits& Limits;
    const TClock::time_point Start = TClock::now();
    TWalkBound Bound;
    TPositionPacker Packer;
    TBoardModel Model; // the position whose turns are played
    TQuietView View;
    TGameRules Rules{Model, View};

    std::vector<TNode> Nodes;
    std::vector<std::uint32_t> Index; // open addressing on Key.A: node + 1, 0 for a free entry
    std::vector<TOpen> Open;          // a heap, the best rank on top
    std::vector<std::uint8_t> Pool;   // packed positions of the open nodes, Packer.Size() bytes a slot
    std::vector<std::uint32_t> FreeSlots;
    std::vector<std::uint8_t> Tried;  // the position being tried, packed
    std::vector<std::uint8_t> Played; // the position after one of its key presses, packed

    std::size_t Bytes = 0; // what the tables hold now
    TSolveResult Result;
    bool Done = false;
    bool TooDeep = false; // a way longer than a node can count was cut off
};

TSearch::TSearch(const TGameRec& Root, const TSolveLimits& TheLimits)
    : Limits(TheLimits), Bound(Root), Packer(Root.Monsters.Count, Bound.IdleDirt()), Tried(Packer.Size()),
      Played(Packer.Size()) {
    Model.Game = Root;
}

TSolveResult TSearch::Run() {
    const TWalkBound::TEstimate Estimate = Bound.Estimate(Model.Game);
    if (Model.Game.Finished) {
        Result.Outcome = soFound;
    } else if (Estimate.Moves == TWalkBound::Lost) {
        Result.Outcome = soNone;
        Result.Loss = Estimate.Loss;
    } else {
        Packer.Pack(Model.Game, Played.data());
        if (Keep(KeyOf(Played.data(), Played.size()), 0, 0, 0, Estimate.Moves)) {
            while (!Done && !Open.empty() && !OverTime()) {
                std::pop_heap(Open.begin(), Open.end(), std::greater<>());
                const TOpen Next = Open.back();
                Open.pop_back();
                TryPosition(Next.Node, Next.Slot);
            }
        }
        if (!Done && Result.StoppedBy == srNone && TooDeep)
            Result.StoppedBy = srMemory;
        if (!Done)
            Result.Outcome = Result.StoppedBy == srNone ? soNone : soNotFound;
    }
    Result.Figures.Positions = Nodes.size();
    Result.Figures.Time = TClock::now() - Start;
    Result.Figures.PeakBytes = std::max(Result.Figures.PeakBytes, Bytes);
    return std::move(Result);
}

void TSearch::TryPosition(std::uint32_t Node, std::uint32_t Slot) {
    std::memcpy(Tried.data(), Pool.data() + std::size_t{Slot} * Packer.Size(), Packer.Size());
    FreeSlots.push_back(Slot); // room was made when the slot was taken
    ++Result.Figures.Expanded;
    const int Moves = Nodes[Node].Moves + 1;
    for (std::size_t Step = 0; Step < AllSteps.size(); ++Step) {
        // Each key press as the window plays it: the turn, then the drawing, whose arrival-spot step is part
        // of the position.
        Packer.Unpack(Tried.data(), Model.Game);
        Rules.PlayTurn(AllSteps[Step]);
        Rules.DrawBoard(false);
        if (Model.Game.Finished)
            return Found(Node, Step);
        Packer.Pack(Model.Game, Played.data());
        if (Played == Tried)
            continue; // a refused step: nothing changed
        const TPositionKey Key = KeyOf(Played.data(), Played.size());
        if (Seen(Key))
            continue;
        const TWalkBound::TEstimate Estimate = Bound.Estimate(Model.Game);
        if (Estimate.Moves == TWalkBound::Lost)
            continue;
        if (Moves > 0xffff) {
            TooDeep = true;
            continue;
        }
        if (!Keep(Key, Node, Step, Moves, Estimate.Moves))
            return;
    }
}

void TSearch::Found(std::uint32_t Node, std::size_t Step) {
    Result.Outcome = soFound;
    Result.Steps.resize(std::size_t{Nodes[Node].Moves} + 1);
    Result.Steps.back() = AllSteps[Step];
    for (std::size_t At = Nodes[Node].Moves; At > 0; Node = Nodes[Node].Parent)
        Result.Steps[--At] = AllSteps[Nodes[Node].Step];
    Done = true;
}

bool TSearch::Keep(const TPositionKey& Key, std::uint32_t Parent, std::size_t Step, int Moves, int Estimate) {
    const bool Fresh = FreeSlots.empty();
    if (!MakeRoom(Nodes, 1) || !MakeRoom(Open, 1) || (Fresh && !MakeRoom(Pool, Packer.Size())) ||
        (Fresh && !MakeRoom(FreeSlots, 1)) || (2 * (Nodes.size() + 1) > Index.size() && !GrowIndex())) {
        Result.StoppedBy = srMemory;
        Done = false;
        Open.clear();
        return false;
    }
    const auto NodeNumber = static_cast<std::uint32_t>(Nodes.size());
    Nodes.push_back({Key, Parent, static_cast<std::uint16_t>(Moves), static_cast<std::uint8_t>(Step)});
    *IndexSlot(Key) = NodeNumber + 1;

    std::uint32_t Slot = 0;
    if (Fresh) {
        Slot = static_cast<std::uint32_t>(Pool.size() / Packer.Size());
        Pool.resize(Pool.size() + Packer.Size());
    } else {
        Slot = FreeSlots.back();
        FreeSlots.pop_back();
    }
    std::memcpy(Pool.data() + std::size_t{Slot} * Packer.Size(), Played.data(), Packer.Size());
    const auto Bound64 = static_cast<std::uint64_t>(Moves + Estimate);
    Open.push_back({Bound64 << 32 | (0xffffffffu - static_cast<std::uint32_t>(Moves)), NodeNumber, Slot});
    std::push_heap(Open.begin(), Open.end(), std::greater<>());
    return true;
}

bool TSearch::Seen(const TPositionKey& Key) {
    return !Index.empty() && *IndexSlot(Key) != 0;
}

std::uint32_t* TSearch::IndexSlot(const TPositionKey& Key) {
    const std::size_t Mask = Index.size() - 1;
    for (std::size_t At = Key.A & Mask;; At = (At + 1) & Mask) {
        std::uint32_t& Entry = Index[At];
        if (Entry == 0 || Nodes[Entry - 1].Key == Key)
            return &Entry;
    }
}

bool TSearch::GrowIndex() {
    const std::size_t Size = std::max<std::size_t>(1024, 2 * Index.size());
    const std::size_t Held = Index.size() * sizeof(std::uint32_t);
    const std::size_t Wanted = Size * sizeof(std::uint32_t);
    if (Bytes + Wanted > Limits.MemoryBytes)
        return false;
    Result.Figures.PeakBytes = std::max(Result.Figures.PeakBytes, Bytes + Wanted);
    Index.assign(Size, 0);
    for (std::uint32_t Node = 0; Node < Nodes.size(); ++Node)
        *IndexSlot(Nodes[Node].Key) = Node + 1;
    Bytes = Bytes - Held + Wanted;
    return true;
}

template <class T> bool TSearch::MakeRoom(std::vector<T>& Table, std::size_t More) {
    if (Table.size() + More <= Table.capacity())
        return true;
    // While a table grows, the old and the new storage are both held.
    const std::size_t Held = Table.capacity() * sizeof(T);
    const std::size_t Wanted =
        std::max({std::size_t{64}, 2 * Table.capacity(), Table.size() + More}) * sizeof(T);
    if (Bytes + Wanted > Limits.MemoryBytes)
        return false;
    Result.Figures.PeakBytes = std::max(Result.Figures.PeakBytes, Bytes + Wanted);
    Table.reserve(Wanted / sizeof(T));
    Bytes = Bytes - Held + Wanted;
    return true;
}

bool TSearch::OverTime() {
    // The clock and the stop request are read every 256 positions tried: a few hundred microseconds.
    if ((Result.Figures.Expanded & 0xff) != 0)
        return false;
    if (Limits.Stop.stop_requested())
        Result.StoppedBy = srStopped;
    else if (TClock::now() - Start >= Limits.Time)
        Result.StoppedBy = srTime;
    return Result.StoppedBy != srNone;
}

} // namespace

TSolveResult Solve(const TGameRec& Position, const TSolveLimits& Limits) {
    TSearch Search(Position, Limits);
    return Search.Run();
}

TLoss FindLoss(const TGameRec& Position) {
    return TWalkBound(Position).Estimate(Position).Loss;
}

const char* LossText(TLoss Loss) {
    switch (Loss) {
    case lsNone:
        break;
    case lsDead:
        return "the player is dead";
    case lsExitGone:
        return "the exit was blown up";
    case lsMoneyGone:
        return "money was blown up";
    case lsWalledOff:
        return "money or the exit is walled off";
    case lsCreaturesLeft:
        return "monsters or baby monsters are left that cannot be killed or caged";
    case lsTooLittleTime:
        return "too little time is left";
    }
    return "";
}

} // namespace kelvarn
