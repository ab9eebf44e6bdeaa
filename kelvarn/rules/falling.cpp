// Falling, rolling and flying objects: Fall settles one cell and follows whatever moves into it.
#include "game_rules.h"
#include "rule_texts.h"

#include <algorithm>

namespace kelvarn {

namespace {
// The kinds of cell that an object may come into (a bomb only while a stone or arrow is already moving).
bool TakesPart(TCellKind Kind, bool InFlight) {
    switch (Kind) {
    case ckStone:
    case ckMonster:
    case ckBabyMonster:
    case ckBalloon:
    case ckArrivalSpot:
    case ckRightSlider:
    case ckLeftSlider:
    case ckEmpty:
    case ckPlayer:
        return true;
    case ckBomb:
        return InFlight;
    default:
        return false;
    }
}
} // namespace

void TGameRules::Fall(int X, int Y) {
    // Callers pass border cells freely; only playfield cells settle.
    if (!InsidePlayfield(X, Y))
        return;
    // The window's sound output may throw out of a turn. Leaving the outermost Fall, whichever way, a stone
    // or arrow is no longer in flight, so that a later turn cannot mistake a resting stone for a moving one.
    struct TDepthGuard {
        TGameRules& Rules;
        ~TDepthGuard() {
            if (--Rules.FallDepth == 0)
                Rules.InFlight = false;
        }
    };
    const TEntry Entry(*this);
    ++FallDepth;
    DeepestFallDepth = std::max(DeepestFallDepth, FallDepth);
    const TDepthGuard Guard{*this};
    FallSettle(X, Y);
}

void TGameRules::FallSettle(int X, int Y) {
    // A rug passes the call on to its vacant neighbours, so that whatever lies on it can shove it there.
    if (Kind(X, Y) == ckRug) {
        if (Vacant(X, Y - 1))
            Fall(X, Y - 1);
        if (Vacant(X, Y + 1))
            Fall(X, Y + 1);
        if (Vacant(X - 1, Y))
            Fall(X - 1, Y);
        if (Vacant(X + 1, Y))
            Fall(X + 1, Y);
        return;
    }
    if (!TakesPart(Kind(X, Y), InFlight))
        return;

    // Objects come in only from a neighbour that holds one moving this way. With none there, no step below
    // changes the board, so none of the later ones finds one either: only a rug shove is left to try.
    if (Kind(X, Y - 1) == ckStone || Kind(X + 1, Y) == ckLeftArrow || Kind(X - 1, Y) == ckRightArrow ||
        Kind(X, Y + 1) == ckBalloon) {
        // The landing places are worked out once; each step tests its landing cell again when its turn
        // comes, because an earlier step may have filled it.
        const TLanding Land = Landing(X, Y);
        if (StoneFromAbove(X, Y, Land.SX))
            return;
        if (ArrowFromSide(X, Y, Land.LY, ckLeftArrow))
            return;
        if (ArrowFromSide(X, Y, Land.RY, ckRightArrow))
            return;
        BalloonFromBelow(X, Y, Land.BX);
    }
    ShoveRug(X, Y);
}

TGameRules::TLanding TGameRules::Landing(int X, int Y) const {
    switch (Kind(X, Y)) {
    case ckStone:
        // Objects glance off a stone, trying the left (stones, balloons) or upper (arrows) side first; both
        // the cell beside the object and the landing cell must be vacant.
        return {
            Vacant(X - 1, Y) && Vacant(X - 1, Y - 1)   ? X - 1
            : Vacant(X + 1, Y) && Vacant(X + 1, Y - 1) ? X + 1
                                                       : 0,
            Vacant(X - 1, Y) && Vacant(X - 1, Y + 1)   ? X - 1
            : Vacant(X + 1, Y) && Vacant(X + 1, Y + 1) ? X + 1
                                                       : 0,
            Vacant(X, Y - 1) && Vacant(X + 1, Y - 1)   ? Y - 1
            : Vacant(X, Y + 1) && Vacant(X + 1, Y + 1) ? Y + 1
                                                       : 0,
            Vacant(X, Y - 1) && Vacant(X - 1, Y - 1)   ? Y - 1
            : Vacant(X, Y + 1) && Vacant(X - 1, Y + 1) ? Y + 1
                                                       : 0,
        };
    case ckRightSlider: // '/': stones go down to the left, balloons up to the right, arrows turn along it
        return {
            Vacant(X - 1, Y - 1) ? X - 1 : 0,
            Vacant(X + 1, Y + 1) ? X + 1 : 0,
            Vacant(X + 1, Y + 1) ? Y + 1 : 0,
            Vacant(X - 1, Y - 1) ? Y - 1 : 0,
        };
    case ckLeftSlider: // '\': the mirror image
        return {
            Vacant(X + 1, Y - 1) ? X + 1 : 0,
            Vacant(X - 1, Y + 1) ? X - 1 : 0,
            Vacant(X + 1, Y - 1) ? Y - 1 : 0,
            Vacant(X - 1, Y + 1) ? Y + 1 : 0,
        };
    default:
        return {X, X, Y, Y};
    }
}

bool TGameRules::CanLand(int LX, int LY, TCellKind Object) const {
    const TCellKind Target = Kind(LX, LY);
    // A baby monster is covered by the object, unless it stands on dirt: then it blocks.
    if (Target == ckBabyMonster)
        return UnderAt(LX, LY) != ckDirt;
    if (Vacant(LX, LY))
        return true;
    switch (Object) {
    case ckStone:
        return Target == ckMonster || Target == ckBomb;
    case ckLeftArrow:
    case ckRightArrow:
        return Target == ckMonster || Target == ckBomb || Target == ckBalloon;
    default:
        return false;
    }
}

bool TGameRules::StoneFromAbove(int X, int Y, int SX) {
    // The landing test last: it looks through the creature list for a baby monster there.
    if (Kind(X, Y - 1) != ckStone || SX <= 0 || Y <= 1 || !CanLand(SX, Y, ckStone))
        return false;

    InFlight = true;
    Vacate(X, Y - 1);
    switch (Kind(SX, Y)) {
    case ckMonster:
        KillMonster(SX, Y);
        View.SetSound(SoundThud, false);
        break;
    case ckBabyMonster:
        SetUnder(SX, Y, ckStone); // the stone covers it
        break;
    case ckBomb:
        Bang(SX, Y); // the stone is gone with the bomb
        InFlight = false;
        return true;
    default:
        break;
    }
    Model.ChgPt(SX, Y, ckStone);
    Update(SX, Y);
    Fall(SX, Y + 1); // the stone falls on
    InFlight = false;
    Check(X, Y - 1, 0, 1);

    // Where the stone came to rest: it stops on the player, and crushes a monster.
    const TCellKind Below = Kind(SX, Y + 1);
    if (Below == ckPlayer) {
        Die(KilledByBoulder);
        View.SetSound(SoundThud, false);
        return true;
    }
    if (Below == ckMonster) {
        KillMonster(SX, Y + 1);
        View.SetSound(SoundThud, false);
    }
    return false;
}

bool TGameRules::ArrowFromSide(int X, int Y, int Row, TCellKind Arrow) {
    // A left arrow comes from the right-hand neighbour and flies on to the left; a right arrow the mirror
    // image.
    const int From = Arrow == ckLeftArrow ? 1 : -1;
    if (Kind(X + From, Y) != Arrow || Row <= 0 || !InsidePlayfield(X + From, Y) || !CanLand(X, Row, Arrow))
        return false;

    InFlight = true;
    Vacate(X + From, Y);
    switch (Kind(X, Row)) {
    case ckMonster:
        KillMonster(X, Row);
        View.SetSound(SoundPop, false);
        break;
    case ckBabyMonster:
        SetUnder(X, Row, Arrow);
        break;
    case ckBomb:
        Bang(X, Row);
        InFlight = false;
        return true;
    case ckBalloon:
        View.SetSound(SoundPop, false); // the arrow takes the balloon's place
        break;
    default:
        break;
    }
    Model.ChgPt(X, Row, Arrow);
    Update(X, Row);
    Fall(X - From, Row); // the arrow flies on
    InFlight = false;
    Check(X + From, Y, -From, 0);

    const TCellKind Ahead = Kind(X - From, Row);
    if (Ahead == ckPlayer) {
        Die(KilledByArrow);
        return true;
    }
    if (Ahead == ckMonster) {
        KillMonster(X - From, Row);
        View.SetSound(SoundPop, false);
    }
    return false;
}

void TGameRules::BalloonFromBelow(int X, int Y, int BX) {
    // A balloon rises; it never sets anything off, kills nothing and makes no sound.
    const TCellKind Here = Kind(X, Y);
    if (Kind(X, Y + 1) != ckBalloon || BX <= 0 || Y >= BoardHeight || Here == ckBalloon || Here == ckBomb ||
        !CanLand(BX, Y, ckBalloon))
        return;

    Vacate(X, Y + 1);
    if (Kind(BX, Y) == ckBabyMonster)
        SetUnder(BX, Y, ckBalloon);
    Model.ChgPt(BX, Y, ckBalloon);
    Update(BX, Y);
    Fall(BX, Y - 1);
    Check(X, Y + 1, 0, -1);
}

void TGameRules::ShoveRug(int X, int Y) {
    // A rug next to the vacant cell (X, Y) moves into it when the object behind it pushes in its own
    // direction. The bounds are those of the game: a left arrow in the last column or a balloon in the last
    // row cannot shove a rug.
    if (!Vacant(X, Y))
        return;
    int RX = X;
    int RY = Y;
    if (Y > 2 && Kind(X, Y - 1) == ckRug && Kind(X, Y - 2) == ckStone)
        RY = Y - 1;
    else if (X > 2 && Kind(X - 1, Y) == ckRug && Kind(X - 2, Y) == ckRightArrow)
        RX = X - 1;
    else if (X < BoardWidth - 2 && Kind(X + 1, Y) == ckRug && Kind(X + 2, Y) == ckLeftArrow)
        RX = X + 1;
    else if (Y < BoardHeight - 2 && Kind(X, Y + 1) == ckRug && Kind(X, Y + 2) == ckBalloon)
        RY = Y + 1;
    else
        return;

    const int QX = 2 * RX - X; // the pushing object
    const int QY = 2 * RY - Y;
    Model.ChgPt(X, Y, ckRug);
    Model.ChgPt(RX, RY, Kind(QX, QY));
    Model.ChgPt(QX, QY, ckEmpty);
    Update(RX, RY);
    Fall(2 * X - RX, 2 * Y - RY);
    Check(QX, QY, RX - X, RY - Y);
}

void TGameRules::Vacate(int X, int Y) {
    // A baby monster hidden under the leaving object shows again.
    if (CreaturesAt(X, Y) != 0) {
        Model.ChgPt(X, Y, ckBabyMonster);
        SetUnder(X, Y, ckEmpty);
    } else {
        Model.ChgPt(X, Y, ckEmpty);
    }
}

void TGameRules::KillMonster(int X, int Y) {
    RemoveCreatureAt(X, Y);
    --Game.MonstersLeft;
    Model.ChgPt(X, Y, ckEmpty);
}

} // namespace kelvarn
