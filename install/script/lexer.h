// The install script lexer: tokens, the keyword table and TLexer, which scans a script one line at a time.
#pragma once

#include "script/line_source.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace install {

enum TTokenKind : std::uint8_t {
    tkNone = 0,     // no token: the lexer is not open or the input is used up
    tkSpace = 1,    // a run of white space
    tkEndStmt = 2,  // ';', also the one appended to every line
    tkNumber = 3,   // a run of decimal digits
    tkText = 4,     // a word or a quoted string
    tkVariable = 5, // '$' and the identifier after it
    tkKeyword = 6,  // one of the keywords
};

// ORDER KEYWORDS: Keywords below follows this order. A keyword token's Value is its member.
enum TKeyword : std::int16_t {
    kwNone,
    kwDefaults,
    kwInstall,
    kwUninstall,
    kwEnd,
    kwCopy,
    kwMkdir,
    kwIcon,
    kwDeltree,
    kwDel,
    kwAssign,
    kwRun,
};

inline constexpr int KeywordCount = kwRun + 1;

// ORDER KEYWORDS: indexed by TKeyword. Tried in this order, so "deltree" must stand before "del".
inline constexpr std::string_view Keywords[] = {
    "none", "defaults", "install", "uninstall", "end", "copy", "mkdir", "icon", "deltree", "del", "=", "run",
};
static_assert(std::size(Keywords) == KeywordCount, "Keywords and TKeyword must list the same keywords");

struct TToken {
    TTokenKind Kind = tkNone;
    std::int16_t Value = 0; // the TKeyword of tkKeyword, the value of tkNumber
    std::string Text;       // the text of tkText, the name (without '$') of tkVariable
};

// Where a lexer stands in its script: enough to go on from there with another lexer over the same text.
struct TLexerMark {
    bool Opened = false;
    std::size_t SourcePosition = 0; // the byte of the script the next line starts at
    std::string Line;
    int Pos = 0;
};

// Turns a script into tokens, one per request. It reads forward only: nothing but opening a script resets the
// position, so successive readers continue where the previous one stopped.
class TLexer {
public:
    TLexer() = default;
    TLexer(const TLexer&) = delete;
    TLexer& operator=(const TLexer&) = delete;

    // Closes an open script, then opens the file Path. A file that cannot be opened is not reported: the
    // lexer stays closed and delivers no tokens, as for an empty script.
    void OpenScript(const std::string& Path);
    // Closes an open script, then reads from Source (a null Source leaves the lexer closed).
    void OpenSource(std::unique_ptr<TLineSource> Source);
    void CloseScript();
    bool IsOpened() const { return Opened; }

    // Where the lexer stands now.
    TLexerMark Mark() const;
    // Goes on from Mark: Source holds the same script, positioned at Mark.SourcePosition.
    void OpenSourceAt(std::unique_ptr<TLineSource> Source, const TLexerMark& At);

    // Delivers the next token and returns true; returns false with Token.Kind = tkNone when the lexer is
    // closed or the input is used up. Only the fields of the token's kind are written. Throws
    // EScriptConvertError for a digit run above 2147483647 (the position then stays after the digits) and
    // EScriptReadError when reading fails.
    bool NextToken(TToken& Token);

private:
    // Reads the next line and appends ';'. False at the end of the input.
    bool ReadNextLine();
    int Length() const { return static_cast<int>(Line.size()); }
    // The character at the 1-based position P.
    char At(int P) const { return Line[static_cast<std::size_t>(P - 1)]; }
    // The text from the 1-based position From up to, not including, To.
    std::string Slice(int From, int To) const;
    // Moves Pos past the characters that satisfy Test (never past the appended ';', which none accepts).
    template <typename TTest> void SkipWhile(TTest Test);

    bool TakeKeyword(TToken& Token);
    void TakeNumber(TToken& Token);
    void TakeQuoted(TToken& Token);
    void TakeVariable(TToken& Token);
    void TakeWord(TToken& Token);

    bool Opened = false;
    std::string Line; // the current line with ';' appended; at most 255 characters
    int Pos = 0;      // 1-based position of the next character in Line; 0: a new line must be read first
    std::unique_ptr<TLineSource> ScriptFile;
};

} // namespace install
