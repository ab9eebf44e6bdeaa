// A view that paints nothing and records what the rules asked: for the replay tool, tests, benchmarks.
#pragma once

#include "turn_view.h"

#include <string>
#include <vector>

namespace kelvarn {

class TTurnLog : public TTurnView {
public:
    struct TSoundRequest {
        std::string Name;
        bool Replace = false;
    };
    struct TCellPos {
        int X = 0;
        int Y = 0;
    };

    std::vector<TSoundRequest> Sounds; // every SetSound call, in call order
    std::vector<TCellPos> Explosions;  // every explosion picture shown, in call order: one per Bang
    int CellsDrawn = 0;
    int SoundsStarted = 0; // PlaySound calls
    int EventRounds = 0;   // ProcessPendingEvents calls
    int TimerStarts = 0;   // EnableTimer calls
    bool DeathLabelsShown = false;

    // Forgets everything recorded so far.
    void Clear();

    void DrawCell(int X, int Y, TCellKind Kind) override;
    void ShowExplosion(int X, int Y) override;
    void UpdateLabels() override {}
    void ShowDeathLabels() override { DeathLabelsShown = true; }
    void HideDeathLabels() override { DeathLabelsShown = false; }
    void SetDeadText(const std::string&) override {}
    void SetSound(const std::string& Name, bool Replace) override;
    void PlaySound() override { ++SoundsStarted; }
    void ProcessPendingEvents() override { ++EventRounds; }
    void EnableTimer() override { ++TimerStarts; }
};

} // namespace kelvarn
