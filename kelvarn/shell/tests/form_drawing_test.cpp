// Drawing the board: every kind's picture in its place, the explosion picture that stays until the timer has
// run and the next drawing, and the whole board painted again on a resize.
#include "form_fixture.h"
#include "shell/main_widgets.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <ostream>

namespace kelvarn {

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

    ASSERT_TRUE(Tick());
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

// The window shrinks no further than its whole client area: the board and the death labels stay in view.
TEST_F(TFormTest, WindowDoesNotShrinkBelowTheClientArea) {
    Folder.WriteBoard(0, BoardWith({{{30, 10}, '@'}}));
    Open();
    const auto* Client = Form->findChild<QWidget*>(QStringLiteral("ClientArea"));
    ASSERT_NE(Client, nullptr);
    const QRect Needed = TQuelForm::CellRect(30, 10).united(Label("DeadLbl")->geometry());

    Form->resize(200, 150);
    QCoreApplication::processEvents();

    EXPECT_TRUE(Client->rect().contains(Needed)) << Client->width() << " x " << Client->height();
    EXPECT_GE(Client->width(), 640);
    EXPECT_GE(Client->height(), 404);
    EXPECT_TRUE(ShowsTile(Screen(), 30, 10, ckPlayer));
}

namespace {
struct TGrowCase {
    const char* Name;
    QSize Client; // the client area's size
    int Scale;
    QPoint Origin;
};

void PrintTo(const TGrowCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

const TGrowCase GrowCases[] = {
    {"AsDesigned", {640, 404}, 1, {0, 0}},       {"WiderStillOnce", {1279, 807}, 1, {319, 201}},
    {"Twice", {1280, 808}, 2, {0, 0}},           {"TwiceCentred", {1400, 900}, 2, {60, 46}},
    {"TallOnlyOnce", {700, 1500}, 1, {30, 548}}, {"ThreeTimes", {1920, 1250}, 3, {0, 19}},
};

class TGrowTest : public TFormTest, public ::testing::WithParamInterface<TGrowCase> {};
} // namespace

// A larger window shows the whole client area grown by the largest whole factor that fits, centred: every
// cell's picture with square pixels, the controls where the design puts them at that factor, the texts at the
// larger size. Back at its least size, everything is as designed.
TEST_P(TGrowTest, ShowsTheClientAreaByTheLargestWholeFactor) {
    const TGrowCase& Case = GetParam();
    Folder.WriteBoard(0, BoardWith({{{10, 5}, '@'}, {{11, 5}, '*'}, {{20, 8}, 'O'}}));
    Folder.WriteNumberedText(0, 12);
    Open();
    const QRect DesignedButton = Form->findChild<QWidget*>(QStringLiteral("ResetBtn"))->geometry();
    const QRect DesignedLine = Label("HlpLbl0")->geometry();
    const int DesignedFont = Label("HlpLbl0")->font().pixelSize();
    const QSize Frame = Form->size() - Form->centralWidget()->size();

    Form->resize(Case.Client + Frame);
    QCoreApplication::processEvents();

    ASSERT_EQ(Form->centralWidget()->size(), Case.Client);
    EXPECT_EQ(Client().Scale(), Case.Scale);
    EXPECT_EQ(Client().Origin(), Case.Origin);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    const QRect Button = Form->findChild<QWidget*>(QStringLiteral("ResetBtn"))->geometry();
    EXPECT_EQ(Button,
              QRect(Case.Origin + DesignedButton.topLeft() * Case.Scale, DesignedButton.size() * Case.Scale));
    EXPECT_EQ(Label("HlpLbl0")->pos(), Case.Origin + DesignedLine.topLeft() * Case.Scale);
    EXPECT_EQ(Label("HlpLbl0")->height(), DesignedLine.height() * Case.Scale);
    EXPECT_EQ(Label("HlpLbl0")->font().pixelSize(), DesignedFont * Case.Scale);
    EXPECT_EQ(Board()->geometry().topLeft(), Case.Origin + TQuelForm::CellRect(1, 1).topLeft() * Case.Scale);
    Press('l'); // a move paints its cells at the factor
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
    Wheel(Form->centralWidget(), Case.Origin + QPoint(100, 250) * Case.Scale, -120); // over the board
    EXPECT_EQ(HlpBar()->value(), 0);
    Wheel(Form->centralWidget(), Case.Origin + QPoint(400, 60) * Case.Scale, -120); // beside the text's lines
    EXPECT_EQ(HlpBar()->value(), 3);

    Form->resize(Frame + QSize(640, 404));
    QCoreApplication::processEvents();
    EXPECT_EQ(Client().Scale(), 1);
    EXPECT_EQ(Form->findChild<QWidget*>(QStringLiteral("ResetBtn"))->geometry(), DesignedButton);
    EXPECT_EQ(Label("HlpLbl0")->geometry(), DesignedLine);
    EXPECT_EQ(Label("HlpLbl0")->font().pixelSize(), DesignedFont);
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Sizes, TGrowTest, ::testing::ValuesIn(GrowCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// A bomb at the edge: the part of its picture beside the playfield goes together with the cells it held back.
TEST_F(TFormTest, ExplosionAtTheEdgeLeavesNothingBesideTheBoard) {
    Folder.WriteBoard(0, BoardWith({{{2, 5}, '@'}, {{1, 5}, 'B'}}));
    Open();
    const QImage Before = Screen();
    const QRect Beside(TQuelForm::ExplosionRect(1, 5).left(), TQuelForm::ExplosionRect(1, 5).top(), TileWidth,
                       ExplosionFrameHeight);

    Press('h');
    EXPECT_TRUE(ShowsExplosion(Screen(), 1, 5));
    ASSERT_TRUE(Tick());
    EXPECT_TRUE(ShowsExplosion(Screen(), 1, 5));

    Press(' ');
    EXPECT_EQ(Screen().copy(Beside), Before.copy(Beside));
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

// A bomb goes off beside cells that the blast leaves as they were. Once the timer has run, the next drawing
// repaints every cell that the explosion picture covered, those too.
struct TLeftoverCase {
    const char* Name;
    std::vector<std::pair<std::pair<int, int>, char>> Cells;
    char Key;
    int BombX, BombY; // the bomb whose picture shows whole after the key
    int KeptX, KeptY; // a cell under a picture that the blast left as it was
    TCellKind Kept;
};

void PrintTo(const TLeftoverCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class TExplosionLeftoverTest : public TFormTest, public testing::WithParamInterface<TLeftoverCase> {};

TEST_P(TExplosionLeftoverTest, NextDrawingAfterTheTimerRepaintsTheWholeBlock) {
    const TLeftoverCase& Case = GetParam();
    Folder.WriteBoard(0, BoardWith(Case.Cells));
    Open();

    Press(Case.Key);
    ASSERT_TRUE(ShowsExplosion(Screen(), Case.BombX, Case.BombY));
    ASSERT_EQ(Game().At(Case.KeptX, Case.KeptY), Case.Kept);
    EXPECT_FALSE(ShowsTile(Screen(), Case.KeptX, Case.KeptY, Case.Kept)) << "the picture covers it";
    ASSERT_TRUE(Tick());

    Press(' ');
    EXPECT_TRUE(ShowsTile(Screen(), Case.KeptX, Case.KeptY, Case.Kept));
    EXPECT_EQ(CellsDifferingFromBoard(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Blasts, TExplosionLeftoverTest,
    testing::Values(
        // The player steps right; the stone above falls onto the bomb, which kills the player beside it.
        TLeftoverCase{"PlayerBesideTheBomb",
                      {{{12, 4}, '@'}, {{12, 3}, 'O'}, {{12, 5}, 'B'}},
                      'l',
                      12,
                      5,
                      13,
                      4,
                      ckPlayer},
        TLeftoverCase{"StoneWallInTheBlast",
                      {{{10, 5}, '@'}, {{11, 5}, 'B'}, {{12, 6}, '#'}},
                      'l',
                      11,
                      5,
                      12,
                      6,
                      ckStoneWall},
        TLeftoverCase{
            "CageInTheBlast", {{{10, 5}, '@'}, {{11, 5}, 'B'}, {{12, 4}, '+'}}, 'l', 11, 5, 12, 4, ckCage},
        TLeftoverCase{"BabyMonsterInTheBlast",
                      {{{10, 5}, '@'}, {{11, 5}, 'B'}, {{12, 6}, 'S'}},
                      'l',
                      11,
                      5,
                      12,
                      6,
                      ckBabyMonster},
        // The first bomb sets off the second, whose picture lies over part of the first; the player beside
        // the first bomb dies.
        TLeftoverCase{"PlayerBesideAChainOfBombs",
                      {{{12, 4}, '@'}, {{12, 3}, 'O'}, {{12, 5}, 'B'}, {{11, 5}, 'B'}},
                      'l',
                      11,
                      5,
                      13,
                      4,
                      ckPlayer},
        // A bomb in the top row, the stone wall beside it.
        TLeftoverCase{"StoneWallAtTheEdge",
                      {{{3, 2}, '@'}, {{3, 1}, 'B'}, {{4, 1}, '#'}},
                      'k',
                      3,
                      1,
                      4,
                      1,
                      ckStoneWall}),
    [](const auto& Info) { return std::string(Info.param.Name); });
} // namespace kelvarn
