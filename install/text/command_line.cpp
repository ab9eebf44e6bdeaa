// Splitting a command line into the program and its arguments.
#include "text/command_line.h"

#include "text/path_text.h"

namespace install {

namespace {

// Splitting is one pass over the characters, steered by two flags: inside a word and inside
// quotes. CommandWords first offers the whole trimmed line to the caller's IsExecutable and splits
// only when that says no, then converts the words one by one.
bool IsBlank(char C) {
    return C == ' ' || C == '\t';
}

std::string_view WithoutEdgeBlanks(std::string_view Text) {
    const std::size_t First = Text.find_first_not_of(" \t");
    if (First == std::string_view::npos)
        return {};
    // For " a b " First is 1 and the last non-blank is at 3, so 3 - 1 + 1 = 3 characters stay.
    return Text.substr(First, Text.find_last_not_of(" \t") - First + 1);
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view CommandLine) {
    std::vector<std::string> Words;
    std::string Word;
    bool InWord = false;
    bool InQuotes = false;
    for (const char C : CommandLine) {
        if (C == '"') {
            InQuotes = !InQuotes;
            // A quote starts a word even with nothing in it, so "" gives an empty word; an empty
            // Word alone could not show that.
            InWord = true;
        } else if (IsBlank(C) && !InQuotes) {
            if (InWord) {
                Words.push_back(std::move(Word));
                // A moved-from string has no specified content, so it is emptied before the next
                // word.
                Word.clear();
                InWord = false;
            }
        } else {
            Word += C;
            InWord = true;
        }
    }
    if (InWord)
        Words.push_back(std::move(Word));
    return Words;
}

std::vector<std::string> CommandWords(std::string_view CommandLine,
                                      const std::function<bool(const std::string&)>& IsExecutable) {
    const std::string Whole = FileSystemPath(WithoutEdgeBlanks(CommandLine));
    if (!Whole.empty() && IsExecutable(Whole))
        return {Whole};
    std::vector<std::string> Words = SplitCommandLine(CommandLine);
    for (std::size_t I = 0; I < Words.size(); ++I)
        Words[I] = I == 0 ? FileSystemPath(Words[I]) : RealBackslashes(Words[I]);
    return Words;
}

} // namespace install
