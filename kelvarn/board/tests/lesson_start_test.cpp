// Starting a loaded lesson: the playing half, the counters, and what the window is asked to do and when.
#include "board/board_file.h"
#include "board_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

// Records the calls and what the board looks like when the drawing is asked for.
class TRecordingView : public TLessonView {
public:
    // Watched must be the same model that goes to StartLesson, and must outlive the view, because
    // only a reference is kept.
    explicit TRecordingView(const TBoardModel& Watched) : Model(Watched) {}

    void HideDeathLabels() override { Calls.push_back("HideDeathLabels"); }
    void SetDeadText(const std::string& Text) override { Calls.push_back("SetDeadText " + Text); }
    // The board goes on changing after the drawing, so its state is copied as text here, while
    // StartLesson is still running.
    void DrawWholeBoard() override {
        Calls.push_back("DrawWholeBoard");
        BoardAtDraw = BoardToText(Model.Game.Board);
        MonstersAtDraw = MonsterListText(Model.Game.Monsters);
        DeadAtDraw = Model.Game.Dead;
    }

    std::vector<std::string> Calls;
    std::string BoardAtDraw;
    std::string MonstersAtDraw;
    // Starts as true, so the check for false fails both when nothing was drawn and when Dead was
    // still set at that moment.
    bool DeadAtDraw = true;

private:
    const TBoardModel& Model;
};

// Every marked cell of the matrix, "X,Y" each.
std::vector<std::string> Marked(const TBitVect& Bits) {
    std::vector<std::string> Cells;
    // Columns form the outer loop, so the cells are listed by X and then by Y.
    for (int X = 0; X < TBitVect::Columns; ++X)
        for (int Y = 0; Y < TBitVect::Rows; ++Y)
            if (Bits.GetBit(X, Y))
                Cells.push_back(std::to_string(X) + ',' + std::to_string(Y));
    return Cells;
}

TEST(StartLesson, CallsTheViewInOrderAndDrawsTheCopiedBoardBeforeTheScan) {
    TBoardModel Model;
    // "0" is the time limit line, and the record "A 5 5" puts an arrival spot at column 5, row 5.
    // That is why the expected pictures have an A after four spaces in their fifth row.
    LoadBoardFromBytes(LessonFile({"@ M", "  *"}, {"0", "A 5 5"}), Model.Game);
    // Leftovers of an earlier game: the dead flag, a monster at 9,9 and a mark at 9,9. None of
    // them may survive the start.
    Model.Game.Dead = true;
    Model.Game.Monsters.Add(9, 9, 0, 0);
    Model.ChangedCells.SetBit(9, 9);

    TRecordingView View(Model);
    StartLesson(Model, View);

    EXPECT_EQ(View.Calls, (std::vector<std::string>{"HideDeathLabels", "DrawWholeBoard",
                                                    "SetDeadText you are not dead."}));
    EXPECT_FALSE(View.DeadAtDraw);
    // The list already holds the monster of the new board at drawing time, and the one added at
    // 9,9 is gone.
    EXPECT_EQ(View.MonstersAtDraw, "{3,1 0,0 ' '}");
    // The start cell is still a start cell; the arrival-spot step has already shown the spot.
    EXPECT_EQ(View.BoardAtDraw, BoardPicture({"& M", "  *", "", "", "    A"}));
    // The scan has turned the start cell into a player. BoardToText writes a player as '@' and a
    // start cell as '&', although '@' stands for a start in a lesson file.
    EXPECT_EQ(BoardToText(Model.Game.Board), BoardPicture({"@ M", "  *", "", "", "    A"}));
    // The drawing emptied the marks; the scan then marked the player.
    EXPECT_EQ(Marked(Model.ChangedCells), std::vector<std::string>{"1,1"});
}

TEST(StartLesson, ResetsThePlayState) {
    TBoardModel Model;
    TGameRec& Game = Model.Game;
    LoadBoardFromBytes(LessonFile({"@"}, {"30"}), Game);
    // Each field gets a value that differs from the expected one, so a field the start forgets to
    // reset is noticed.
    Game.Dead = true;
    Game.Finished = true;
    Game.KilledBy = "a monster";
    Game.MoneyCollected = 5;
    Game.TimeLeft = 3;
    TNullLessonView View;
    StartLesson(Model, View);
    EXPECT_FALSE(Game.Dead);
    EXPECT_FALSE(Game.Finished);
    EXPECT_EQ(Game.KilledBy, "you are not dead.");
    EXPECT_EQ(Game.MoneyCollected, 0);
    // The time comes from the limit of 30 in the file, not from the 3 that was left.
    EXPECT_EQ(Game.TimeLeft, 30);
}

// Board is the expected picture after the start, in BoardToText characters. The positions count
// from 1, and 0,0 means that no player or arrival spot was found.
struct TStartCase {
    const char* Name;
    std::string File;
    std::string Board;
    std::int16_t PlayerX, PlayerY;
    std::int16_t MoneyTotal, MonstersLeft, BabiesToCage, TimeLeft;
    std::int16_t ArrivalX, ArrivalY;
};

TEST(StartLesson, Counters) {
    // BabiesToCage is the smaller of the numbers of baby monsters and cages: three babies with one
    // cage give 1, and two babies with three cages give 2. Baby monsters are not counted in
    // MonstersLeft. A time limit of 0 is stored as -1, and 65536 ends up the same way because its
    // low 16 bits are 0. Of several starts or visible arrival spots the last one counts, reading
    // row by row.
    const TStartCase Cases[] = {
        {"several starts: a player on each, the last one counts", LessonFile({"@  @", " @"}),
         BoardPicture({"@  @", " @"}), 2, 2, 0, 0, 0, -1, 0, 0},
        {"money, monsters, baby monsters and cages", LessonFile({"**M S+", "*  SS  M"}, {"0"}),
         BoardPicture({"**M S+", "*  SS  M"}), 0, 0, 3, 2, 1, -1, 0, 0},
        {"baby monsters without cages", LessonFile({"SS"}), BoardPicture({"SS"}), 0, 0, 0, 0, 0, -1, 0, 0},
        {"cages without baby monsters", LessonFile({"++"}), BoardPicture({"++"}), 0, 0, 0, 0, 0, -1, 0, 0},
        {"more cages than baby monsters", LessonFile({"+S+S+"}), BoardPicture({"+S+S+"}), 0, 0, 0, 0, 2, -1,
         0, 0},
        {"a time limit", LessonFile({}, {"25"}), BoardPicture({}), 0, 0, 0, 0, 0, 25, 0, 0},
        {"a negative time limit", LessonFile({}, {"-5"}), BoardPicture({}), 0, 0, 0, 0, 0, -5, 0, 0},
        {"a time limit cut to 0 is none", LessonFile({}, {"65536"}), BoardPicture({}), 0, 0, 0, 0, 0, -1, 0,
         0},
        {"the last visible arrival spot", LessonFile({"A", "   A"}), BoardPicture({"A", "   A"}), 0, 0, 0, 0,
         0, -1, 4, 2},
        {"an arrival spot under a monster", LessonFile({"M"}, {"0", "A 1 1"}), BoardPicture({"M"}), 0, 0, 0,
         1, 0, -1, 1, 1},
        {"an arrival spot on an empty cell is shown", LessonFile({}, {"0", "A 7 3"}),
         BoardPicture({"", "", "      A"}), 0, 0, 0, 0, 0, -1, 7, 3},
        {"a visible spot later in reading order wins", LessonFile({"", "", "", "A"}, {"0", "A 7 3"}),
         BoardPicture({"", "", "      A", "A"}), 0, 0, 0, 0, 0, -1, 1, 4},
        {"an arrival spot record on a covered cell", LessonFile({"", "", "      #", "A"}, {"0", "A 7 3"}),
         BoardPicture({"", "", "      #", "A"}), 0, 0, 0, 0, 0, -1, 1, 4},
    };
    for (const TStartCase& C : Cases) {
        // The rows without a start expect the player at 0,0, which holds only for a new model: a
        // used one would keep its last position.
        TBoardModel Model;
        StartBoard(Model, C.File);
        const TGameRec& Game = Model.Game;
        EXPECT_EQ(BoardToText(Game.Board), C.Board) << C.Name;
        EXPECT_EQ(Game.PlayerX, C.PlayerX) << C.Name;
        EXPECT_EQ(Game.PlayerY, C.PlayerY) << C.Name;
        EXPECT_EQ(Game.MoneyTotal, C.MoneyTotal) << C.Name;
        EXPECT_EQ(Game.MonstersLeft, C.MonstersLeft) << C.Name;
        EXPECT_EQ(Game.BabiesToCage, C.BabiesToCage) << C.Name;
        EXPECT_EQ(Game.TimeLeft, C.TimeLeft) << C.Name;
        EXPECT_EQ(Game.ArrivalX, C.ArrivalX) << C.Name;
        EXPECT_EQ(Game.ArrivalY, C.ArrivalY) << C.Name;
    }
}

TEST(StartLesson, ABoardWithoutAStartLeavesThePlayerWhereItWas) {
    TBoardModel Model;
    StartBoard(Model, LessonFile({"   @"}));
    // The second board has no '@', so the position 4,1 from the first board stays, but no player
    // is drawn there.
    StartBoard(Model, LessonFile({"#"}));
    EXPECT_EQ(Model.Game.PlayerX, 4);
    EXPECT_EQ(Model.Game.PlayerY, 1);
    EXPECT_EQ(BoardToText(Model.Game.Board), BoardPicture({"#"}));
}

TEST(StartLesson, CopiesOnlyThePlayfield) {
    TBoardModel Model;
    // These three cells lie just left of, right of and below the playfield. The first index is the
    // column and the second the row.
    Model.Game.LoadedBoard[0][1] = ckStone;
    Model.Game.LoadedBoard[31][10] = ckStone;
    Model.Game.LoadedBoard[5][11] = ckStone;
    StartBoard(Model, LessonFile({"#"}));
    EXPECT_EQ(Model.Game.Board[0][1], ckOutside);
    EXPECT_EQ(Model.Game.Board[31][10], ckOutside);
    EXPECT_EQ(Model.Game.Board[5][11], ckOutside);
}

// In a new model the loaded half is all ckOutside, which BoardToText writes as '.', and starting
// it must work without a file.
TEST(StartLesson, WithoutAnyLessonFileTheBoardIsAllOutside) {
    TBoardModel Model;
    TNullLessonView View;
    StartLesson(Model, View);
    std::string AllOutside;
    for (int Y = 1; Y <= BoardHeight; ++Y)
        AllOutside += std::string(BoardWidth, '.') + '\n';
    EXPECT_EQ(BoardToText(Model.Game.Board), AllOutside);
    EXPECT_EQ(Model.Game.PlayerX, 0);
    EXPECT_EQ(Model.Game.TimeLeft, -1);
}

TEST(StartLesson, RestartsFromTheLoadedHalf) {
    TBoardModel Model;
    StartBoard(Model, LessonFile({"@ M  *", " S"}, {"0", "d 2 2 1 0"}));
    const std::string Board = BoardToText(Model.Game.Board);
    const std::string Monsters = MonsterListText(Model.Game.Monsters);

    // Plays a little: the player moves from 1,1 onto the money at 6,1, the first monster goes, and
    // the other one gets money under it. Starting again must undo all of this from the loaded
    // half.
    Model.ChgPt(1, 1, ckEmpty);
    Model.ChgPt(6, 1, ckPlayer);
    Model.Game.Monsters.Delete(0);
    Model.Game.Monsters.SetUnder(3, 1, ckMoney);
    TNullLessonView View;
    StartLesson(Model, View);
    EXPECT_EQ(BoardToText(Model.Game.Board), Board);
    EXPECT_EQ(MonsterListText(Model.Game.Monsters), Monsters);
    // Comparing the two lists would also succeed if both were wrong in the same way, so the text
    // itself is checked too. The direction 1,0 comes from the record "d 2 2 1 0".
    EXPECT_EQ(Monsters, "{2,2 1,0 ' '} {3,1 0,0 ' '}");
}

} // namespace

} // namespace kelvarn
