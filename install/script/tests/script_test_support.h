// Test helpers: a compact notation for tokens, scanning a whole script, and line sources that deliver odd
// pieces.
#pragma once

#include "script/lexer.h"
#include "script/line_source.h"
#include "script/script_text.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace install {

// One token as a short string: _ space, ; end of statement, #7 number, 'abc' text, $x variable, [copy]
// keyword.
inline std::string Notation(const TToken& Token) {
    switch (Token.Kind) {
    case tkSpace:
        return "_";
    case tkEndStmt:
        return ";";
    case tkNumber:
        return "#" + std::to_string(Token.Value);
    case tkText:
        return "'" + Token.Text + "'";
    case tkVariable:
        return "$" + Token.Text;
    case tkKeyword:
        if (Token.Value >= 0 && Token.Value < KeywordCount)
            return "[" + std::string(Keywords[Token.Value]) + "]";
        return "[?" + std::to_string(Token.Value) + "]";
    case tkNone:
        break;
    }
    return "<none>";
}

// Delivers a string in pieces of ChunkSize bytes, so that line ends and Ctrl-Z fall across piece boundaries.
class TChunkedLineSource : public TLineSource {
public:
    TChunkedLineSource(std::string Script, std::size_t Size) : Text(std::move(Script)), ChunkSize(Size) {}

protected:
    std::string_view NextChunk() override {
        const std::string_view Piece = std::string_view(Text).substr(Offset, ChunkSize);
        Offset += Piece.size();
        return Piece;
    }

private:
    std::string Text;
    std::size_t ChunkSize;
    std::size_t Offset = 0;
};

// Delivers Good and then fails as a broken disk would.
class TFailingLineSource : public TLineSource {
public:
    explicit TFailingLineSource(std::string Before) : Good(std::move(Before)) {}

protected:
    std::string_view NextChunk() override {
        if (Delivered)
            throw EScriptReadError("manifest");
        Delivered = true;
        return Good;
    }

private:
    std::string Good;
    bool Delivered = false;
};

inline void OpenText(TLexer& Lexer, std::string Text) {
    Lexer.OpenSource(std::make_unique<TStringLineSource>(std::move(Text)));
}

// Every token the lexer delivers up to the end of its input, in notation, separated by single blanks. Stops
// with a marker after far more tokens than the input can hold, so a lexer that makes no progress fails
// instead of hanging.
inline std::string ScanAll(TLexer& Lexer, std::size_t MaxTokens = 100000) {
    std::string Out;
    TToken Token;
    for (std::size_t N = 0; Lexer.NextToken(Token); ++N) {
        if (N == MaxTokens)
            return Out + " <no progress>";
        if (!Out.empty())
            Out += ' ';
        Out += Notation(Token);
    }
    return Out;
}

inline std::string Scan(std::string Script) {
    TLexer Lexer;
    OpenText(Lexer, std::move(Script));
    return ScanAll(Lexer);
}

} // namespace install
