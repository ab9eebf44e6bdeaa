// A view that paints and plays nothing: for replaying moves, and for benchmarks that time the rules alone.
#pragma once

#include "turn_view.h"

#include <string>

namespace kelvarn {

class TQuietView : public TTurnView {
public:
    void DrawCell(int, int, TCellKind) override {}
    void ShowExplosion(int, int) override {}
    void UpdateLabels() override {}
    void ShowDeathLabels() override {}
    void SetSound(const std::string&, bool) override {}
    void PlaySound() override {}
    void ProcessPendingEvents() override {}
    void EnableTimer() override {}
    void HideDeathLabels() override {}
    void SetDeadText(const std::string&) override {}
};

} // namespace kelvarn
