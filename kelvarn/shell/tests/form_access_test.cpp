// The window for screen readers and the keyboard: every control has a name, the board tells the status line,
// and the keyboard focus starts on the board.
#include "form_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

namespace kelvarn {

namespace {
QString AccessibleText(QObject* Object, QAccessible::Text Which) {
    QAccessibleInterface* Interface = QAccessible::queryAccessibleInterface(Object);
    return Interface != nullptr ? Interface->text(Which) : QString();
}

class TAccessTest : public TFormTest {
protected:
    void OpenWithMoney() {
        Folder.WriteBoard(0, BoardWith({{{3, 3}, '@'}, {{4, 3}, '*'}, {{9, 9}, 'X'}}));
        Folder.WriteNumberedText(0, 12);
        Open();
    }
};
} // namespace

// Every control a user can reach (what can take the focus, every button, the scroll bar) and every menu item
// has a name for screen readers; the board and the scroll bar have theirs.
TEST_F(TAccessTest, EveryControlHasAName) {
    OpenWithMoney();
    std::vector<std::string> Unnamed;
    for (QWidget* Control : Form->findChildren<QWidget*>()) {
        const bool Reachable = Control->focusPolicy() != Qt::NoFocus ||
                               qobject_cast<QAbstractButton*>(Control) || qobject_cast<QScrollBar*>(Control);
        if (Reachable && Control->isVisibleTo(Form.get()) && qobject_cast<QMenu*>(Control) == nullptr &&
            AccessibleText(Control, QAccessible::Name).isEmpty())
            Unnamed.push_back(Control->metaObject()->className() +
                              (" " + Control->objectName().toStdString()));
    }
    for (const QMenu* Menu : Form->findChildren<QMenu*>())
        for (const QAction* Item : Menu->actions())
            if (!Item->isSeparator() && Item->text().isEmpty())
                Unnamed.push_back("menu item " + Item->objectName().toStdString());
    EXPECT_EQ(Unnamed, std::vector<std::string>{});
    EXPECT_EQ(AccessibleText(Board(), QAccessible::Name), "Board");
    EXPECT_EQ(AccessibleText(HlpBar(), QAccessible::Name), "Lesson text");
    EXPECT_EQ(AccessibleText(Form->findChild<QWidget*>(QStringLiteral("PrevBtn")), QAccessible::Name),
              "Previous lesson");
}

// The board's description is the status line, and follows it.
TEST_F(TAccessTest, BoardDescriptionIsTheStatusLine) {
    OpenWithMoney();
    const QLabel* Status = Label("StatusLbl");
    EXPECT_EQ(AccessibleText(Board(), QAccessible::Description), Status->text());
    EXPECT_TRUE(Status->text().contains(QStringLiteral("Money: 0 of 1"))) << Status->text().toStdString();
    Press('l');
    EXPECT_TRUE(Status->text().contains(QStringLiteral("Money: 1 of 1"))) << Status->text().toStdString();
    EXPECT_EQ(AccessibleText(Board(), QAccessible::Description), Status->text());
}

// The focus starts on the board, which lies over the playfield; Tab goes on to the scroll bar and back,
// and the speed buttons never take it.
TEST_F(TAccessTest, FocusStartsOnTheBoardAndTabReachesTheScrollBar) {
    OpenWithMoney();
    EXPECT_EQ(QApplication::focusWidget(), Board());
    EXPECT_EQ(Board()->geometry(),
              TQuelForm::CellRect(1, 1).united(TQuelForm::CellRect(BoardWidth, BoardHeight)));
    QTest::keyClick(Board(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), HlpBar());
    QTest::keyClick(HlpBar(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Board());
    EXPECT_EQ(Game().PlayerX, 3) << "Tab made a move";
}

} // namespace kelvarn
