// Drawing the board: every kind's picture in its place, the explosion picture that stays until the timer has
// run and the next drawing, and the whole board painted again on a resize.
#include "form_fixture.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

namespace kelvarn {

namespace {
QTimer* ExplosionTimer(const TQuelForm& Form) {
    return Form.findChild<QTimer*>(QStringLiteral("Timer"));
}
} // namespace

// The cells sit 16 x 20 pixels apart from (30, 180); an explosion covers the 3 x 3 cells around its bomb.
TEST(WindowLayout, CellsAndExplosionsLieWhereTheWindowDrawsThem) {
    EXPECT_EQ(TQuelForm::CellRect(1, 1), QRect(30, 180, 16, 20));
    EXPECT_EQ(TQuelForm::CellRect(2, 1), QRect(46, 180, 16, 20));
    EXPECT_EQ(TQuelForm::CellRect(30, 10), QRect(494, 360, 16, 20));
    EXPECT_EQ(TQuelForm::ExplosionRect(1, 1), QRect(14, 160, 48, 60));
    EXPECT_EQ(TQuelForm::ExplosionRect(30, 10), QRect(478, 340, 48, 60));
}

// Every lesson-file character shows its kind's picture in the cell's place, the start cell as the player.
TEST_F(TFormTest, EveryKindShowsItsPicture) {
    const std::string Kinds = "@X:O<>MS+=#^TA/\\C*!~B -_z";
    std::vector<std::pair<std::pair<int, int>, char>> Cells;
    for (std::size_t I = 0; I < Kinds.size(); ++I)
        Cells.push_back({{static_cast<int>(I) + 3, I % 2 == 0 ? 2 : 9}, Kinds[I]});
    Folder.WriteBoard(0, BoardWith(Cells));
    Open();

    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    const QImage Shot = Screen();
    EXPECT_TRUE(ShowsTile(Shot, 3, 2, ckPlayer));
    EXPECT_TRUE(ShowsTile(Shot, 4, 9, ckExit));
    EXPECT_TRUE(ShowsTile(Shot, 1, 1, ckEmpty));
    EXPECT_TRUE(ShowsTile(Shot, 27, 2, ckFunkyDirt));
}

// The player steps onto a bomb. The explosion picture covers the 3 x 3 block; the drawing at the end of a key
// press leaves the block alone until the timer has run, and only the drawing after that shows the cleared
// cells.
TEST_F(TFormTest, ExplosionStaysUntilTheTimerAndTheNextKey) {
    Folder.WriteBoard(0, BoardWith({{{10, 5}, '@'}, {{11, 5}, 'B'}, {{12, 4}, ':'}, {{12, 6}, '*'}}));
    Open();

    Press('l');
    ASSERT_TRUE(Game().Dead);
    EXPECT_EQ(Label("DeadLbl")->text(), "a bomb.");
    EXPECT_TRUE(ShowsExplosion(Screen(), 11, 5));
    EXPECT_EQ(Game().At(12, 4), ckEmpty);

    Press('h'); // before the timer has run: the block still shows the explosion
    EXPECT_TRUE(ShowsExplosion(Screen(), 11, 5));

    ASSERT_TRUE(WaitUntil([this] { return !ExplosionTimer(*Form)->isActive(); }));
    EXPECT_TRUE(ShowsExplosion(Screen(), 11, 5)) << "the timer paints nothing itself";
    Press(Qt::Key_Left); // an arrow key of a dead player draws nothing either
    EXPECT_TRUE(ShowsExplosion(Screen(), 11, 5));

    Press('h'); // a character key draws the cells the timer released
    EXPECT_FALSE(ShowsExplosion(Screen(), 11, 5));
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

// Only marked cells are painted after a move; a resize paints the whole board, explosion included.
TEST_F(TFormTest, ResizePaintsTheWholeBoard) {
    Folder.WriteBoard(0, BoardWith({{{10, 5}, '@'}, {{11, 5}, 'B'}}));
    Open();
    Press('l');
    ASSERT_TRUE(ShowsExplosion(Screen(), 11, 5));

    Form->resize(Form->width() + 40, Form->height() + 30);
    QCoreApplication::processEvents();

    EXPECT_FALSE(ShowsExplosion(Screen(), 11, 5));
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

// A bomb at the edge: the part of its picture beside the playfield goes together with the cells it held back.
TEST_F(TFormTest, ExplosionAtTheEdgeLeavesNothingBesideTheBoard) {
    Folder.WriteBoard(0, BoardWith({{{2, 5}, '@'}, {{1, 5}, 'B'}}));
    Open();
    const QImage Before = Screen();
    const QRect Beside(TQuelForm::ExplosionRect(1, 5).left(), TQuelForm::ExplosionRect(1, 5).top(), TileWidth,
                       ExplosionFrameHeight);

    Press('h');
    EXPECT_TRUE(ShowsExplosion(Screen(), 1, 5));
    ASSERT_TRUE(WaitUntil([this] { return !ExplosionTimer(*Form)->isActive(); }));
    EXPECT_TRUE(ShowsExplosion(Screen(), 1, 5));

    Press(' ');
    EXPECT_EQ(Screen().copy(Beside), Before.copy(Beside));
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

} // namespace kelvarn
