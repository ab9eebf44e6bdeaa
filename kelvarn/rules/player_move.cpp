// The player's step: what the target cell does, the move itself, its follow-up, the clock and the creatures.
#include "game_rules.h"
#include "rule_texts.h"

namespace kelvarn {

TGameRules::TGameRules(TBoardModel& TheModel, TTurnView& TheView)
    : Model(TheModel), Game(TheModel.Game), View(TheView) {}

void TGameRules::Die(const char* Killer) {
    Game.Dead = true;
    Game.KilledBy = Killer;
}

void TGameRules::MovePlayer(std::int16_t DX, std::int16_t DY) {
    const TEntry Entry(*this);
    const int PX = Game.PlayerX;
    const int PY = Game.PlayerY;
    int TX = PX + DX;
    int TY = PY + DY;
    if (!InsidePlayfield(TX, TY))
        return;

    // What the target cell does before the player moves; a refused step returns and changes nothing.
    const TCellKind Entered = Kind(TX, TY);
    int TeleporterX = 0;
    int TeleporterY = 0;
    switch (Entered) {
    case ckExit:
        if (Game.MoneyCollected != Game.MoneyTotal || Game.MonstersLeft != 0 || Game.BabiesToCage != 0)
            return;
        Game.Finished = true;
        View.SetSound(SoundTada, true);
        break;
    case ckDirt:
    case ckFunkyDirt:
        View.SetSound(SoundDig, false);
        break;
    case ckStone:
    case ckBalloon:
    case ckLeftArrow:
    case ckRightArrow:
    case ckRug:
        if (!Push(Entered, PX, PY, TX, TY))
            return;
        break;
    case ckMonster:
        Die(KilledByMonster);
        View.SetSound(SoundMons, true);
        break;
    case ckBabyMonster:
        Die(KilledByBabies);
        break;
    case ckTeleporter:
        // Without an arrival spot in the playfield the booth leads nowhere: it is closed like a wall.
        if (!InsidePlayfield(Game.ArrivalX, Game.ArrivalY))
            return;
        Model.ChgPt(TX, TY, ckEmpty); // a teleporter is used up
        View.SetSound(TX % 2 == 0 ? SoundTeleportEven : SoundTeleportOdd, true);
        TeleporterX = TX;
        TeleporterY = TY;
        TX = Game.ArrivalX;
        TY = Game.ArrivalY;
        if (Kind(TX, TY) == ckMonster) {
            RemoveCreatureAt(TX, TY);
            Model.ChgPt(TX, TY, ckArrivalSpot);
            --Game.MonstersLeft;
        } else if (Kind(TX, TY) == ckBabyMonster) {
            Die(KilledByBabies);
        }
        break;
    case ckTimeCapsule:
        if (Game.TimeLeft != -1)
            Game.TimeLeft = Low16(Game.TimeLeft + 250);
        break;
    case ckMoney:
        ++Game.MoneyCollected;
        View.SetSound(SoundChing, false);
        break;
    case ckPoison:
        Die(KilledByPoison);
        break;
    case ckArrivalSpot:
    case ckBomb:
    case ckEmpty:
    case ckPlayer:
        break;
    case ckOutside:
    case ckPlayerStart:
    case ckCage:
    case ckBrickWall:
    case ckStoneWall:
    case ckRightSlider:
    case ckLeftSlider:
    default:
        return;
    }

    // A baby monster covered by the object pushed away, or by an object resting on the arrival spot, is
    // still there: the player meets it as on a visible one. Left alone it would later put the object, which
    // is gone, back over the player when it walks on.
    const TCellKind Landing = Kind(TX, TY);
    if (Landing != ckMonster && Landing != ckBabyMonster && CreaturesAt(TX, TY) != 0) {
        SetUnder(TX, TY, ckEmpty);
        Die(KilledByBabies);
    }

    Model.ChgPt(PX, PY, ckEmpty);
    Model.ChgPt(TX, TY, ckPlayer);
    AfterStep(Entered, PX, PY, TX, TY, DX, DY, TeleporterX, TeleporterY);
    Game.PlayerX = Low16(TX);
    Game.PlayerY = Low16(TY);
    CountDownTime();
    if (!Game.Dead)
        MoveMonsters();
}

bool TGameRules::Push(TCellKind Object, int PX, int PY, int TX, int TY) {
    // B is the cell beyond the pushed object. Stones and balloons move only sideways, arrows only up and
    // down: a step in the other direction names the player's own cell as B, which is never vacant.
    int BX = 0;
    int BY = 0;
    if (Object == ckStone || Object == ckBalloon) {
        if (TX == 1 || TX == BoardWidth)
            return false;
        BX = 2 * TX - PX;
        BY = PY;
    } else if (Object == ckLeftArrow || Object == ckRightArrow) {
        if (TY == 1 || TY == BoardHeight)
            return false;
        BX = PX;
        BY = 2 * TY - PY;
    } else {
        BX = 2 * TX - PX;
        BY = 2 * TY - PY;
        if (!InsidePlayfield(BX, BY))
            return false;
    }

    // A monster beyond the object is crushed, even when the push then fails.
    if (Kind(BX, BY) == ckMonster) {
        Model.ChgPt(BX, BY, UnderAt(BX, BY));
        RemoveCreatureAt(BX, BY);
        --Game.MonstersLeft;
    }
    if (!Vacant(BX, BY))
        return false;
    Model.ChgPt(BX, BY, Object);
    return true;
}

void TGameRules::AfterStep(TCellKind Entered, int PX, int PY, int TX, int TY, int DX, int DY, int TeleporterX,
                           int TeleporterY) {
    // PlayerX/PlayerY still name the vacated cell P, so the objects around it settle.
    switch (Entered) {
    case ckDirt:
    case ckFunkyDirt:
    case ckMoney:
    case ckEmpty:
    case ckArrivalSpot:
    case ckTimeCapsule:
    case ckRug:
        Check(PX, PY, DX, DY);
        break;
    case ckPoison:
        Die(KilledByPoison);
        Check(PX, PY, DX, DY);
        break;
    case ckBomb:
        Check(PX, PY, DX, DY);
        Die(KilledByBomb);
        Bang(TX, TY); // the bomb explodes under the player
        break;
    case ckStone:
        // The pushed stone drops at once; then the cells around the player's old cell settle.
        Fall(2 * TX - PX, PY + 1);
        Fall(2 * PX - TX, PY);
        Fall(PX, PY);
        Fall(PX, PY - 1);
        Fall(PX, PY + 1);
        break;
    case ckBalloon:
        Fall(2 * TX - PX, PY - 1);
        Fall(2 * PX - TX, PY);
        Fall(PX, PY);
        Fall(PX, PY + 1);
        Fall(PX, PY - 1);
        break;
    case ckLeftArrow:
    case ckRightArrow:
        Fall(PX, PY);
        if (TY > PY) {
            Fall(PX - 1, PY);
            Fall(PX + 1, PY);
        } else {
            Fall(PX - 1, PY - 1);
            Fall(PX + 1, PY - 1);
        }
        Fall(PX - 1, 2 * TY - PY);
        Fall(PX + 1, 2 * TY - PY);
        break;
    case ckTeleporter:
        Game.PlayerX = Low16(TX);
        Game.PlayerY = Low16(TY);
        Fall(TX, TY);
        Check(TeleporterX, TeleporterY, DX, DY);
        break;
    case ckMonster:
        Model.ChgPt(TX, TY, ckMonster); // the monster stays; the player is gone from the board
        break;
    case ckBabyMonster:
        Model.ChgPt(TX, TY, ckBabyMonster);
        break;
    default:
        break;
    }
}

void TGameRules::CountDownTime() {
    if (Game.TimeLeft == -1)
        return;
    Game.TimeLeft = Low16(Game.TimeLeft - 1);
    if (Game.TimeLeft == 0)
        Die(KilledByTime);
}

void TGameRules::Check(int X, int Y, int DX, int DY) {
    const TEntry Entry(*this);
    // The cell itself, the cell behind it, the two beside it and the two beside the cell behind it.
    Fall(X, Y);
    Fall(X - DX, Y - DY);
    Fall(X - DY, Y - DX);
    Fall(X + DY, Y + DX);
    Fall(X - DX - DY, Y - DY - DX);
    Fall(X - DX + DY, Y - DY + DX);
}

} // namespace kelvarn
