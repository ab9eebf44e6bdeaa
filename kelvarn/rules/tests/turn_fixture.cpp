// The text boards of the rules tests and a key handler that runs them like the window does.
#include "turn_fixture.h"

#include <algorithm>

namespace kelvarn {

// Searches the kinds in order for the one CellToChar shows as Ch, so the lowest-numbered kind wins
// if two share a character. An unknown character fails the test without stopping it and reads as
// empty.
TCellKind KindOfChar(char Ch) {
    for (int K = 0; K < CellKindCount; ++K)
        if (CellToChar(static_cast<TCellKind>(K)) == Ch)
            return static_cast<TCellKind>(K);
    ADD_FAILURE() << "no cell kind shows as '" << Ch << "'";
    return ckEmpty;
}

bool NoLessonFileHolds(TCellKind Kind) {
    return Kind == ckOutside || Kind == ckPlayerStart;
}

std::string LessonFileOf(const std::vector<std::string>& Lines, int TimeLimit) {
    std::string File;
    for (int Y = 1; Y <= BoardHeight; ++Y) {
        // Rows past the end of Lines still get their line end, so the time limit always follows
        // exactly BoardHeight rows.
        if (Y <= static_cast<int>(Lines.size()))
            for (const char Ch : Lines[static_cast<std::size_t>(Y - 1)])
                File += NoLessonFileHolds(KindOfChar(Ch)) ? ' ' : Ch;
        File += "\r\n";
    }
    return File + std::to_string(TimeLimit) + "\r\n";
}

void TurnFixture::SetBoard(const std::vector<std::string>& Lines, int TimeLimit) {
    // Assigning into Model keeps the object in place, so the reference Game stays bound to the new
    // board.
    Model = StartedLesson(LessonFileOf(Lines, TimeLimit));
    Height = static_cast<int>(Lines.size());
    Width = 0;
    for (int Y = 1; Y <= Height; ++Y) {
        const std::string& Line = Lines[static_cast<std::size_t>(Y - 1)];
        // The longest row sets the width Shown() prints: rows of 2 and 5 characters both come out
        // 5 wide, so expected rows need their trailing blanks.
        Width = std::max(Width, static_cast<int>(Line.size()));
        // Second pass for the cells LessonFileOf blanked; they go straight into the grid, after
        // the lesson has started.
        for (int X = 1; X <= static_cast<int>(Line.size()); ++X)
            if (const TCellKind Kind = KindOfChar(Line[static_cast<std::size_t>(X - 1)]);
                NoLessonFileHolds(Kind))
                Game.At(X, Y) = Kind;
    }
    Log.Clear();
}

void TurnFixture::AddCreature(int X, int Y, TCellKind Under, int DX, int DY) {
    const auto S = [](int V) { return static_cast<std::int16_t>(V); };
    Game.Monsters.Add(S(X), S(Y), S(DX), S(DY));
    // Add takes no Under, so it is set afterwards on the last entry.
    Game.Monsters.Items[static_cast<std::size_t>(Game.Monsters.Count - 1)].Under = Under;
}

void TurnFixture::Press(char Key) {
    Rules.PlayTurn(CharacterKeyStep(Key));
    // The drawing belongs to the turn: it begins with the arrival-spot step, which can change the
    // record.
    Rules.DrawBoard(false);
}

void TurnFixture::Keys(std::string_view Pressed) {
    for (char Key : Pressed) {
        Press(Key);
        if (Game.Finished)
            break;
    }
}

std::string TurnFixture::Shown() const {
    return Shown(Width, Height);
}

std::string TurnFixture::Shown(int W, int H) const {
    std::string Text;
    for (int Y = 1; Y <= H; ++Y) {
        // Line ends go only between rows, matching what Rows builds for the comparison.
        if (Y > 1)
            Text += '\n';
        for (int X = 1; X <= W; ++X)
            Text += CellToChar(Game.At(X, Y));
    }
    return Text;
}

std::string TurnFixture::Sounds() const {
    std::string Text;
    for (const auto& Request : Log.Sounds) {
        if (!Text.empty())
            Text += ", ";
        Text += Request.Name + (Request.Replace ? " 1" : " 0");
    }
    return Text;
}

std::string Rows(const std::vector<std::string>& Lines) {
    std::string Text;
    for (std::size_t I = 0; I < Lines.size(); ++I)
        Text += (I > 0 ? "\n" : "") + Lines[I];
    return Text;
}

std::string TurnFixture::Bangs() const {
    std::string Text;
    for (const auto& Bang : Log.Explosions) {
        if (!Text.empty())
            Text += ", ";
        // Explosions at (3, 4) and then (5, 4) give "3 4, 5 4".
        Text += std::to_string(Bang.X) + " " + std::to_string(Bang.Y);
    }
    return Text;
}

// GoogleTest finds this by argument-dependent lookup and prints the case by name.
void PrintTo(const TTurnCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

void TurnTable::Run() {
    const TTurnCase& Case = GetParam();
    SetBoard(Case.Before, Case.TimeLimit);
    Keys(Case.Keys);
    EXPECT_EQ(Shown(), Rows(Case.After));
    EXPECT_EQ(Game.Dead, !Case.KilledBy.empty());
    // The text is compared only for a death, since the record can hold a KilledBy text while the
    // player lives.
    if (!Case.KilledBy.empty()) {
        EXPECT_EQ(Game.KilledBy, Case.KilledBy);
    }
    EXPECT_EQ(Sounds(), Case.Sounds);
    EXPECT_EQ(Bangs(), Case.Bangs);
}

} // namespace kelvarn
