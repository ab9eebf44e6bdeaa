// The script lexer: keywords first, then one case per lexical rule on the character at the position.
#include "script/lexer.h"

#include "script/script_text.h"

#include <cstdint>
#include <limits>

namespace install {

namespace {

bool IsWhiteSpace(char C) {
    return C == ' ' || C == '\t' || C == '\v' || C == '\f';
}

bool IsDigit(char C) {
    return C >= '0' && C <= '9';
}

bool IsIdentChar(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || IsDigit(C) || C == '_';
}

bool IsWordDelimiter(char C) {
    switch (C) {
    case '#':
    case '=':
    case '$':
    case ';':
    case '"':
    case '\n':
    case '\r':
        return true;
    default:
        return IsWhiteSpace(C);
    }
}

bool IsWordChar(char C) {
    return !IsWordDelimiter(C);
}

} // namespace

void TLexer::OpenScript(const std::string& Path) {
    OpenSource(TFileLineSource::Open(Path));
}

void TLexer::OpenSource(std::unique_ptr<TLineSource> Source) {
    CloseScript();
    if (!Source)
        return;
    ScriptFile = std::move(Source);
    Line.clear();
    Pos = 0;
    Opened = true;
}

TLexerMark TLexer::Mark() const {
    return TLexerMark{Opened, Opened ? ScriptFile->Position() : 0, Line, Pos};
}

void TLexer::OpenSourceAt(std::unique_ptr<TLineSource> Source, const TLexerMark& At) {
    OpenSource(At.Opened ? std::move(Source) : nullptr);
    if (!Opened)
        return;
    Line = At.Line;
    Pos = At.Pos;
}

void TLexer::CloseScript() {
    if (!Opened)
        return;
    ScriptFile.reset();
    Opened = false;
}

bool TLexer::ReadNextLine() {
    if (ScriptFile->AtEnd())
        return false;
    Line = ScriptFile->ReadLine();
    Line.push_back(';');
    Pos = 1;
    return true;
}

std::string TLexer::Slice(int From, int To) const {
    return Line.substr(static_cast<std::size_t>(From - 1), static_cast<std::size_t>(To - From));
}

template <typename TTest> void TLexer::SkipWhile(TTest Test) {
    while (Pos <= Length() && Test(At(Pos)))
        ++Pos;
}

// A keyword is taken wherever its text stands, whatever follows it: "copyfile" is copy and then file.
bool TLexer::TakeKeyword(TToken& Token) {
    const std::string_view Rest = std::string_view(Line).substr(static_cast<std::size_t>(Pos - 1));
    for (int K = 0; K < KeywordCount; ++K) {
        if (Rest.starts_with(Keywords[K])) {
            Token.Kind = tkKeyword;
            Token.Value = static_cast<std::int16_t>(K);
            Pos += static_cast<int>(Keywords[K].size());
            return true;
        }
    }
    return false;
}

// The digits are converted as a 32-bit signed integer and cut to their low 16 bits: 40000 gives -25536.
void TLexer::TakeNumber(TToken& Token) {
    const int Start = Pos;
    SkipWhile(IsDigit);
    std::int64_t Value = 0;
    for (int P = Start; P < Pos; ++P) {
        Value = Value * 10 + (At(P) - '0');
        if (Value > std::numeric_limits<std::int32_t>::max())
            throw EScriptConvertError(Slice(Start, Pos));
    }
    Token.Kind = tkNumber;
    Token.Value = static_cast<std::int16_t>(static_cast<std::int32_t>(Value));
}

// A string without its closing quote runs to the end of the line and takes the line's end of statement with
// it.
void TLexer::TakeQuoted(TToken& Token) {
    const int Start = Pos + 1;
    const std::size_t Close = Line.find('"', static_cast<std::size_t>(Start - 1));
    Token.Kind = tkText;
    if (Close == std::string::npos) {
        Token.Text = Slice(Start, Length());
        Pos = Length() + 1;
    } else {
        const int ClosePos = static_cast<int>(Close) + 1;
        Token.Text = Slice(Start, ClosePos);
        Pos = ClosePos + 1;
    }
}

void TLexer::TakeVariable(TToken& Token) {
    ++Pos;
    const int Start = Pos;
    SkipWhile(IsIdentChar);
    Token.Kind = tkVariable;
    Token.Text = Slice(Start, Pos);
}

// Keywords are not looked for inside a word: "xcopy" is one word.
void TLexer::TakeWord(TToken& Token) {
    const int Start = Pos;
    SkipWhile(IsWordChar);
    Token.Kind = tkText;
    Token.Text = Slice(Start, Pos);
}

bool TLexer::NextToken(TToken& Token) {
    Token.Kind = tkNone;
    if (!Opened)
        return false;
    for (;;) {
        // End of input is reported only here, once every token of the last line has been delivered.
        if ((Pos == 0 || Pos > Length()) && !ReadNextLine())
            return false;
        if (TakeKeyword(Token))
            return true;
        switch (At(Pos)) {
        case '#': // comment: the rest of the line goes, its end of statement included
            Pos = 0;
            continue;
        case ';': // end of statement: whatever follows on the line goes too
            Token.Kind = tkEndStmt;
            Pos = 0;
            return true;
        case ' ':
        case '\t':
        case '\v':
        case '\f':
            Token.Kind = tkSpace;
            SkipWhile(IsWhiteSpace);
            return true;
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            TakeNumber(Token);
            return true;
        case '"':
            TakeQuoted(Token);
            return true;
        case '$':
            TakeVariable(Token);
            return true;
        default:
            TakeWord(Token);
            return true;
        }
    }
}

} // namespace install
