// Lexer tests: script text in, token list out, one table per lexical rule.
#include "script/lexer.h"
#include "script_test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace install {

namespace {

// Feeds short scripts to the lexer and compares the tokens it delivers, written out as one line of
// text, with the line expected. In that notation quotes hold a word or quoted string, brackets a
// keyword, # a number and $ a variable, while _ is a run of white space and ; the end of a
// statement. The table tests scan each script from its start; the later lifecycle tests drive a
// lexer by hand, where what was opened, closed or read before matters.
struct TScanCase {
    std::string Script;
    std::string Tokens;
};

void ExpectScans(const std::vector<TScanCase>& Cases) {
    for (const TScanCase& Case : Cases) {
        SCOPED_TRACE("script: " + Case.Script);
        EXPECT_EQ(Scan(Case.Script), Case.Tokens);
    }
}

std::string Repeat(char C, std::size_t N) {
    return std::string(N, C);
}

TEST(LexerKeywords, AreTakenWhereverTheirTextStands) {
    // A keyword is matched as a prefix at the start of a token, in lower case only, and what
    // follows it becomes a token of its own. Quoting keeps a name such as install.txt whole.
    ExpectScans({
        {"a=b", "'a' [=] 'b' ;"},
        {"$x=1", "$x [=] #1 ;"},
        {"INSTALL", "'INSTALL' ;"},
        {"install.txt", "[install] '.txt' ;"},
        {"\"install.txt\"", "'install.txt' ;"},
        {"copyfile", "[copy] 'file' ;"},
        {"endgame.txt", "[end] 'game.txt' ;"},
        {"nonesuch", "[none] 'such' ;"},
        {"=copy=", "[=] [copy] [=] ;"},
        {"uninstall defaults", "[uninstall] _ [defaults] ;"},
        {"1run", "#1 [run] ;"},
    });
}

TEST(LexerKeywords, DeltreeStandsBeforeDel) {
    // Were del tried first, "deltree" would scan as [del] 'tree'.
    ExpectScans({
        {"deltree", "[deltree] ;"},
        {"del", "[del] ;"},
        {"delete", "[del] 'ete' ;"},
        {"deltreex", "[deltree] 'x' ;"},
    });
}

TEST(LexerKeywords, AreNotLookedForInsideWordsOrVariables) {
    ExpectScans({
        {"xcopy", "'xcopy' ;"},
        {"a.install", "'a.install' ;"},
        {"$end", "$end ;"},
        {"$copy.txt", "$copy '.txt' ;"},
    });
}

TEST(LexerStatementEnds, EveryLineEndsItsStatement) {
    ExpectScans({
        {"", ""},
        {"\n", ";"},
        {"\n\n", "; ;"},
        {"a", "'a' ;"},
        {"a\n", "'a' ;"},
        {"a\nb", "'a' ; 'b' ;"},
    });
}

TEST(LexerStatementEnds, SemicolonDropsTheRestOfItsLine) {
    // The second semicolon of ";;" belongs to the dropped rest, so the line yields one end, not
    // two.
    ExpectScans({
        {"copy a;mkdir b", "[copy] _ 'a' ;"},
        {";;\nx", "; 'x' ;"},
        {"a ; b\nc", "'a' _ ; 'c' ;"},
    });
}

TEST(LexerComments, SwallowTheLineAndItsEnd) {
    // With its line end gone, a commented line runs on into the next: "a#b\nc" is a single
    // statement.
    ExpectScans({
        {"copy a #note\nmkdir", "[copy] _ 'a' _ [mkdir] ;"},
        {"# only a comment", ""},
        {"#x\n\n", ";"},
        {"a#b\nc", "'a' 'c' ;"},
        {"\"a#b\"", "'a#b' ;"},
    });
}

TEST(LexerSpaces, ARunIsOneToken) {
    ExpectScans({
        {" \t\v\f a", "_ 'a' ;"},
        {"a  b", "'a' _ 'b' ;"},
        {"a ", "'a' _ ;"},
    });
}

TEST(LexerNumbers, KeepTheLow16BitsOfTheirValue) {
    // The low 16 bits are read as signed: 40000 - 65536 = -25536, 70000 - 65536 = 4464, and
    // 2147483647 ends in sixteen one bits, which is -1. Leading zeros do not count towards
    // overflow.
    ExpectScans({
        {"007", "#7 ;"},
        {"40000", "#-25536 ;"},
        {"70000", "#4464 ;"},
        {"32767", "#32767 ;"},
        {"2147483647", "#-1 ;"},
        {"0000000000002147483647", "#-1 ;"},
        {"12ab", "#12 'ab' ;"},
        {"a12", "'a12' ;"},
    });
}

TEST(LexerNumbers, TooLargeForAnIntegerRaiseTheConversionErrorAndScanningGoesOnAfterTheDigits) {
    TLexer Lexer;
    OpenText(Lexer, "copy 2147483648x");
    // 2147483648 is one above the largest 32-bit signed value. The first two calls take the
    // keyword and the blank, so the third meets the digits.
    TToken Token;
    ASSERT_TRUE(Lexer.NextToken(Token));
    ASSERT_TRUE(Lexer.NextToken(Token));
    try {
        Lexer.NextToken(Token);
        FAIL() << "no conversion error";
    } catch (const EScriptConvertError& Error) {
        EXPECT_STREQ(Error.what(), "'2147483648' is not a valid integer value");
    }
    EXPECT_EQ(ScanAll(Lexer), "'x' ;");
}

TEST(LexerQuotedStrings, RunToTheNextQuoteWithoutEscapes) {
    ExpectScans({
        {"\"\"", "'' ;"},
        {"\"a b\"c", "'a b' 'c' ;"},
        {"\"a;#$=b\"", "'a;#$=b' ;"},
        {"\"a\\\"b", "'a\\' 'b' ;"},
        {"a\"b\"", "'a' 'b' ;"},
    });
}

TEST(LexerQuotedStrings, WithoutClosingQuoteAbsorbTheLineEnd) {
    // The end-of-statement character becomes part of the open string and is lost, so the next line
    // continues the same statement.
    ExpectScans({
        {"\"abc", "'abc'"},
        {"\"abc\nx", "'abc' 'x' ;"},
        {"\"", "''"},
        {"copy \"a b;c\nmkdir", "[copy] _ 'a b;c' [mkdir] ;"},
    });
}

TEST(LexerVariables, TakeIdentifierCharactersAfterTheDollar) {
    ExpectScans({
        {"$a_B9.txt", "$a_B9 '.txt' ;"},
        {"$ x", "$ _ 'x' ;"},
        {"$", "$ ;"},
        {"$$x", "$ $x ;"},
        {"$=", "$ [=] ;"},
        {"a$b", "'a' $b ;"},
        {"$srcdir\"data\"", "$srcdir 'data' ;"},
    });
}

TEST(LexerWords, EndAtTheirDelimiters) {
    // The explicit lengths keep the zero byte in the script and in the expected text; a plain
    // literal would stop there.
    ExpectScans({
        {"C:\\app\\x.exe", "'C:\\app\\x.exe' ;"},
        {"a=b$c#d", "'a' [=] 'b' $c"},
        {"*.txt", "'*.txt' ;"},
        {std::string("a\0b\xff", 4), std::string("'a\0b\xff' ;", 8)},
    });
}

// Scripts written on Linux end their lines with LF alone, DOS ones with CR LF; both read alike.
TEST(LexerLineEnds, CrLfAndLoneLfEachEndOneLine) {
    // Only CR directly followed by LF counts as one end; LF CR makes two, with an empty line
    // between.
    ExpectScans({
        {"a\rb", "'a' ; 'b' ;"},
        {"a\nb", "'a' ; 'b' ;"},
        {"a\r\nb", "'a' ; 'b' ;"},
        {"a\r\n", "'a' ;"},
        {"a\n\rb", "'a' ; ; 'b' ;"},
        {"a\r\r\nb", "'a' ; ; 'b' ;"},
        {"copy\na", "[copy] ; 'a' ;"},
    });
}

TEST(LexerLineEnds, CtrlZEndsTheInput) {
    // The last literal is split because "cd" would otherwise be read as more hex digits of the
    // escape.
    ExpectScans({
        {"\x1a", ""},
        {"a\x1a b", "'a' ;"},
        {"a\nb\x1a\nc", "'a' ; 'b' ;"},
        {"\"ab\x1a"
         "cd\"",
         "'ab'"},
    });
}

// A line keeps its first 254 characters so that its end of statement still fits.
TEST(LexerLongLines, KeepTheirFirst254CharactersAndTheirEnd) {
    const std::string X254 = Repeat('x', 254);
    // 250 blanks, the quote and "abc" fill the 254 characters, so the closing quote is cut off and
    // the open string takes the line's end. After 253 blanks only the 1 of 12345 is left.
    ExpectScans({
        {X254 + "\nb", "'" + X254 + "' ; 'b' ;"},
        {X254 + "y\nb", "'" + X254 + "' ; 'b' ;"},
        {Repeat('x', 1000) + "\nb", "'" + X254 + "' ; 'b' ;"},
        {Repeat(' ', 250) + "\"abcdef\"\nb", "_ 'abc' 'b' ;"},
        {Repeat(' ', 253) + "12345\nb", "_ #1 ; 'b' ;"},
        {X254 + "y\x1a\nb", "'" + X254 + "' ;"},
    });
}

TEST(LexerLifecycle, ClosedLexerDeliversNothing) {
    TLexer Lexer;
    TToken Token;
    // A kind other than tkNone beforehand shows that a failed call resets the token.
    Token.Kind = tkText;
    EXPECT_FALSE(Lexer.NextToken(Token));
    EXPECT_EQ(Token.Kind, tkNone);

    OpenText(Lexer, "a");
    Lexer.CloseScript();
    EXPECT_FALSE(Lexer.IsOpened());
    EXPECT_FALSE(Lexer.NextToken(Token));
}

TEST(LexerLifecycle, EndOfInputLasts) {
    TLexer Lexer;
    OpenText(Lexer, "a");
    EXPECT_EQ(ScanAll(Lexer), "'a' ;");
    TToken Token;
    for (int I = 0; I < 3; ++I) {
        EXPECT_FALSE(Lexer.NextToken(Token));
        EXPECT_EQ(Token.Kind, tkNone);
    }
}

TEST(LexerLifecycle, OpeningAgainStartsTheNewScript) {
    TLexer Lexer;
    OpenText(Lexer, "a b\nc");
    TToken Token;
    ASSERT_TRUE(Lexer.NextToken(Token));
    // The first script still has " b\nc" unread here; none of it may reach the new scan.
    OpenText(Lexer, "d");
    EXPECT_EQ(ScanAll(Lexer), "'d' ;");
}

TEST(LexerLifecycle, ReadErrorIsRaisedNotTakenForTheEnd) {
    TLexer Lexer;
    Lexer.OpenSource(std::make_unique<TFailingLineSource>("copy a\n"));
    TToken Token;
    std::string Got;
    try {
        // The tokens of the line read before the failure still arrive; the error then leaves
        // NextToken as an exception, not as a false that would look like a normal end.
        while (Lexer.NextToken(Token))
            Got += Notation(Token) + " ";
        FAIL() << "the read error passed as the end of the script";
    } catch (const EScriptReadError& Error) {
        EXPECT_STREQ(Error.what(), "Error reading script file \"manifest\"");
    }
    EXPECT_EQ(Got, "[copy] _ 'a' ; ");
}

} // namespace

} // namespace install
