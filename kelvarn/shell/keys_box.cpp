// The list of keys.
#include "shell/keys_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <utility>

namespace kelvarn {

namespace {
// Builds a fixed-size window that lists keys and their effects from one constant table. The
// constructor turns each row into a bold label and a plain one in a grid, then adds a Close button
// below them. KeyRows hands out the same table, so its callers see the rows in the order shown.
constexpr std::array<TKeyRow, 15> Rows = {{
    {"arrow keys, h j k l, 4 2 8 6", "move left, down, up, right"},
    {"space, keypad 5", "wait one turn"},
    {"Ctrl+Z, Backspace", "undo the last move (Tutorial / Undo move), back to the lesson's start"},
    {"Ctrl+Shift+Z, Ctrl+Y", "redo the move undone (Tutorial / Redo move)"},
    {"F2", "Hint: make the next move of a way to the exit (Tutorial / Hint)"},
    {"Shift+F2", "Solve: play the rest of the way; any key or click stops it (Tutorial / Solve)"},
    {"Ctrl+R", "Reset: start the lesson again"},
    {"Ctrl+PgDown, Ctrl+PgUp", "Next >>, << Prev"},
    {"F1", "the legend of all cell pictures"},
    {"Ctrl+Q", "quit"},
    {"Alt+T, Alt+H, then an underlined letter", "the Tutorial and Help menus and their items"},
    {"PageUp, PageDown, the mouse wheel over the lesson text",
     "scroll the lesson text (three lines a notch)"},
    {"Left, Right, Up, Down while the player is dead", "scroll the lesson text a line"},
    {"Tab", "move the keyboard focus between the board and the scroll bar"},
    {"Escape", "close the legend or the list of keys"},
}};
} // namespace

// The span points into a constant with static lifetime, so it stays valid after the call.
std::span<const TKeyRow> KeyRows() {
    return Rows;
}

TKeysBox::TKeysBox(TKeyHandler Keys, QWidget* Parent) : TBesideDialog(std::move(Keys), Parent) {
    setObjectName(QStringLiteral("KeysBox"));
    setWindowTitle(QStringLiteral("Quellor Keys"));
    auto* Grid = new QGridLayout(this);
    Grid->setHorizontalSpacing(16);
    int Line = 0;
    for (const TKeyRow& Row : Rows) {
        auto* Key = new QLabel(QString::fromLatin1(Row.Keys), this);
        auto* Action = new QLabel(QString::fromLatin1(Row.Action), this);
        // Plain text keeps Qt from guessing at markup, so the angle brackets in "Next >>, << Prev"
        // appear as written.
        for (QLabel* Label : {Key, Action})
            Label->setTextFormat(Qt::PlainText);
        QFont Bold = Key->font();
        Bold.setBold(true);
        Key->setFont(Bold);
        Grid->addWidget(Key, Line, 0);
        Grid->addWidget(Action, Line, 1);
        ++Line;
    }
    auto* Close = new QPushButton(QStringLiteral("Close"), this);
    Close->setObjectName(QStringLiteral("CloseBtn"));
    Close->setFocusPolicy(Qt::NoFocus); // the keys pressed in the list play
    // Hiding keeps the window and its labels, so ShowBeside can open it again.
    connect(Close, &QPushButton::clicked, this, &QDialog::hide);
    // After the loop Line is 15, the number of rows, so the button lands in the grid row below the
    // last and spans both columns.
    Grid->addWidget(Close, Line, 0, 1, 2, Qt::AlignHCenter);
    // This comes last because the size hint depends on the widgets already in the layout.
    setFixedSize(sizeHint());
}

} // namespace kelvarn
