// Test fixtures that write lesson files, boards and monster lists as readable text.
#include "board_text.h"

#include <cstddef>

namespace kelvarn {

// Builds lesson files for tests to load and the readable texts they compare boards and monster
// lists with. LessonFile uses FileText twice, for the rows and for the lines after them.
std::string FileText(std::initializer_list<std::string_view> Lines, std::string_view LineEnd) {
    std::string Text;
    for (const std::string_view Line : Lines) {
        Text += Line;
        Text += LineEnd;
    }
    return Text;
}

std::string LessonFile(std::initializer_list<std::string_view> Rows,
                       std::initializer_list<std::string_view> After, std::string_view LineEnd) {
    std::string Text = FileText(Rows, LineEnd);
    // Two rows get eight empty lines. More than BoardHeight rows are written in full, which pushes
    // After further down.
    for (std::size_t Y = Rows.size(); Y < static_cast<std::size_t>(BoardHeight); ++Y)
        Text += LineEnd;
    return Text + FileText(After, LineEnd);
}

std::string BoardPicture(std::initializer_list<std::string_view> Rows) {
    const auto Width = static_cast<std::size_t>(BoardWidth);
    std::string Text;
    auto Row = Rows.begin();
    for (int Y = 1; Y <= BoardHeight; ++Y) {
        // Row only advances while rows are left; rows beyond BoardHeight are ignored.
        std::string Line(Row != Rows.end() ? *Row++ : std::string_view());
        Line.resize(Width, ' ');
        Text += Line.substr(0, Width) + '\n';
    }
    return Text;
}

std::string MonsterListText(const TMonsterStk& List) {
    std::string Text;
    for (int I = 0; I < List.Count; ++I) {
        const TMonsterRec& Rec = List.Items[static_cast<std::size_t>(I)];
        if (!Text.empty())
            Text += ' ';
        Text += '{';
        // Only a mismatch is printed: an entry at position 0 with Index 2 starts "{#2 ".
        if (Rec.Index != I)
            Text += '#' + std::to_string(Rec.Index) + ' ';
        Text += std::to_string(Rec.X) + ',' + std::to_string(Rec.Y) + ' ' + std::to_string(Rec.DX) + ',' +
                std::to_string(Rec.DY) + " '" + CellToChar(Rec.Under) + "'}";
    }
    return Text;
}

} // namespace kelvarn
