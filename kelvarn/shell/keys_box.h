// The list of keys, Help / Keys: every key of the window and what it does.
#pragma once

#include "shell/beside_dialog.h"

#include <span>

namespace kelvarn {

// One row of the list: the keys, and what they do.
struct TKeyRow {
    const char* Keys;
    const char* Action;
};

// Every key of the window, in the order the list shows them (the README's key table says the same).
std::span<const TKeyRow> KeyRows();

// Modeless, like the legend: it opens beside the main window, and the keys pressed in it play. Built at its
// first use and kept until the main window goes.
class TKeysBox : public TBesideDialog {
    Q_OBJECT

public:
    explicit TKeysBox(TKeyHandler Keys = {}, QWidget* Parent = nullptr);
};

} // namespace kelvarn
