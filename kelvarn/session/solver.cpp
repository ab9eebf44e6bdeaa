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

// One key press as the window plays it: the turn, then the drawing, whose arrival-spot step is part of the
// position.
void PlayKey(TGameRules& Rules, TStep Step) {
    Rules.PlayTurn(Step);
    Rules.DrawBoard(false);
}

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

    static std::uint64_t RankOf(int Moves, int Estimate) {
        return static_cast<std::uint64_t>(Moves + Estimate) << 32 |
               (0xffffffffu - static_cast<std::uint32_t>(Moves));
    }
    int Moves() const { return static_cast<int>(0xffffffffu - static_cast<std::uint32_t>(Rank)); }

    friend bool operator>(const TOpen& P, const TOpen& Q) { return P.Rank > Q.Rank; }
};

class TSearch {
public:
    TSearch(const TGameRec& Root, const TSolveLimits& Limits);
    TSolveResult Run();

private:
    void TryPosition(std::uint32_t Node, std::uint32_t Slot);
    void Found(std::uint32_t Node, std::size_t Step);
    std::uint32_t Known(const TPositionKey& Key);
    bool Keep(const TPositionKey& Key, std::uint32_t Parent, std::size_t Step, int Moves, int Estimate);
    bool Improve(std::uint32_t Node, std::uint32_t Parent, std::size_t Step, int Moves, int Estimate);
    bool Reach(std::uint32_t Node, int Moves, int Estimate);
    bool OutOfMemory();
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
    : Limits(TheLimits), Bound(Root),
      Packer(std::clamp<int>(Root.Monsters.Count, 0, TMonsterStk::Capacity), Bound.IdleDirt()),
      Tried(Packer.Size()), Played(Packer.Size()) {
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
                if (Next.Moves() == Nodes[Next.Node].Moves)
                    TryPosition(Next.Node, Next.Slot);
                else
                    FreeSlots.push_back(Next.Slot); // since reached by a shorter way, which is tried instead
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
        Packer.Unpack(Tried.data(), Model.Game);
        PlayKey(Rules, AllSteps[Step]);
        if (Model.Game.Finished)
            return Found(Node, Step);
        Packer.Pack(Model.Game, Played.data());
        if (Played == Tried)
            continue; // a refused step: nothing changed
        const TPositionKey Key = KeyOf(Played.data(), Played.size());
        const std::uint32_t Before = Known(Key);
        if (Before != 0 && Nodes[Before - 1].Moves <= Moves)
            continue;
        const TWalkBound::TEstimate Estimate = Bound.Estimate(Model.Game);
        if (Estimate.Moves == TWalkBound::Lost)
            continue;
        if (Moves > 0xffff) {
            TooDeep = true;
            continue;
        }
        const bool Kept = Before != 0 ? Improve(Before - 1, Node, Step, Moves, Estimate.Moves)
                                      : Keep(Key, Node, Step, Moves, Estimate.Moves);
        if (!Kept)
            return;
    }
}

void TSearch::Found(std::uint32_t Node, std::size_t Step) {
    // Back along the parents to the start: ways found since may have made some parts shorter.
    Result.Outcome = soFound;
    Result.Steps.push_back(AllSteps[Step]);
    for (; Node != 0; Node = Nodes[Node].Parent)
        Result.Steps.push_back(AllSteps[Nodes[Node].Step]);
    std::reverse(Result.Steps.begin(), Result.Steps.end());
    Done = true;
}

bool TSearch::Keep(const TPositionKey& Key, std::uint32_t Parent, std::size_t Step, int Moves, int Estimate) {
    if (!MakeRoom(Nodes, 1) || (2 * (Nodes.size() + 1) > Index.size() && !GrowIndex()))
        return OutOfMemory();
    const auto Node = static_cast<std::uint32_t>(Nodes.size());
    Nodes.push_back({Key, Parent, static_cast<std::uint16_t>(Moves), static_cast<std::uint8_t>(Step)});
    *IndexSlot(Key) = Node + 1;
    return Reach(Node, Moves, Estimate);
}

bool TSearch::Improve(std::uint32_t Node, std::uint32_t Parent, std::size_t Step, int Moves, int Estimate) {
    // A shorter way to a position known: it is tried again, from there (an entry in the heap with the old
    // length is skipped when it comes up).
    TNode& Better = Nodes[Node];
    Better.Parent = Parent;
    Better.Moves = static_cast<std::uint16_t>(Moves);
    Better.Step = static_cast<std::uint8_t>(Step);
    return Reach(Node, Moves, Estimate);
}

bool TSearch::Reach(std::uint32_t Node, int Moves, int Estimate) {
    const bool Fresh = FreeSlots.empty();
    if (!MakeRoom(Open, 1) || (Fresh && (!MakeRoom(Pool, Packer.Size()) || !MakeRoom(FreeSlots, 1))))
        return OutOfMemory();
    std::uint32_t Slot = 0;
    if (Fresh) {
        Slot = static_cast<std::uint32_t>(Pool.size() / Packer.Size());
        Pool.resize(Pool.size() + Packer.Size());
    } else {
        Slot = FreeSlots.back();
        FreeSlots.pop_back();
    }
    std::memcpy(Pool.data() + std::size_t{Slot} * Packer.Size(), Played.data(), Packer.Size());
    Open.push_back({TOpen::RankOf(Moves, Estimate), Node, Slot});
    std::push_heap(Open.begin(), Open.end(), std::greater<>());
    return true;
}

bool TSearch::OutOfMemory() {
    Result.StoppedBy = srMemory;
    Open.clear();
    return false;
}

std::uint32_t TSearch::Known(const TPositionKey& Key) {
    return Index.empty() ? 0 : *IndexSlot(Key);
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

bool FinishesLesson(const TGameRec& Position, std::span<const TStep> Steps) {
    TBoardModel Model;
    Model.Game = Position;
    TQuietView View;
    TGameRules Rules(Model, View);
    for (const TStep& Step : Steps) {
        if (Model.Game.Finished)
            return false; // finished before the last key
        PlayKey(Rules, Step);
    }
    return Model.Game.Finished;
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
