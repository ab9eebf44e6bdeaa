// The in-memory text file: line ends, Ctrl-Z, the line length limit, single characters and tokens.
#include "board/line_source.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

std::vector<std::string> AllLines(std::string_view Bytes) {
    TLineSource Source(Bytes);
    std::vector<std::string> Lines;
    while (!Source.AtEnd())
        Lines.push_back(Source.ReadLine());
    return Lines;
}

TEST(LineSource, LinesWhateverTheLineEnds) {
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    const TCase Cases[] = {
        {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"LF", "ab\ncd\n", {"ab", "cd"}},
        {"CR", "ab\rcd\r", {"ab", "cd"}},
        {"no end on the last line", "ab\r\ncd", {"ab", "cd"}},
        {"CR then CR LF", "ab\r\r\ncd", {"ab", "", "cd"}},
        {"LF then CR is two ends", "ab\n\rcd", {"ab", "", "cd"}},
        {"empty lines", "\n\r\n\r", {"", "", ""}},
        {"empty file", "", {}},
        {"Ctrl-Z ends the text", "ab\r\ncd\x1a\r\nef\r\n", {"ab", "cd"}},
        {"Ctrl-Z first",
         std::string("\x1a"
                     "ab"),
         {}},
        {"NUL is an ordinary character", std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
        {"255 characters kept, the rest skipped",
         std::string(300, 'x') + "\nyz",
         {std::string(255, 'x'), "yz"}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(AllLines(C.Bytes), C.Lines) << C.Name;
}

TEST(LineSource, ACharacterReadAtALineEndIsItsCrAndTheLineReadThenStartsWithTheLf) {
    for (const std::string Bytes : {"\r\nab\r\ncd", "\nab\ncd", "\rab\rcd"}) {
        TLineSource Source(Bytes);
        EXPECT_EQ(Source.ReadChar(), '\r');
        EXPECT_EQ(Source.ReadLine(), "\nab");
        EXPECT_EQ(Source.ReadLine(), "cd");
        EXPECT_TRUE(Source.AtEnd());
        EXPECT_EQ(Source.ReadChar(), '\x1a');
        EXPECT_EQ(Source.ReadLine(), "");
    }
}

TEST(LineSource, TheLfCountsTowardsTheLineLimit) {
    TLineSource Source("\r\n" + std::string(254, 'x') + "yz\r\nnext");
    Source.ReadChar();
    EXPECT_EQ(Source.ReadLine(), "\n" + std::string(254, 'x'));
    EXPECT_EQ(Source.ReadLine(), "next");
}

TEST(LineSource, TokensSkipBlanksAndControlCharacters) {
    TLineSource Source(" \t\r\n\r\n\x01 -12x\x7f\x80 rest\r\nnext");
    EXPECT_EQ(Source.ReadToken(), "-12x\x7f\x80");
    Source.SkipLine();
    EXPECT_EQ(Source.ReadLine(), "next");
    EXPECT_EQ(Source.ReadToken(), "");
    EXPECT_TRUE(Source.AtEnd());

    TLineSource Cut("  12\x1a"
                    "5");
    EXPECT_EQ(Cut.ReadToken(), "12");
    EXPECT_TRUE(Cut.AtEnd());
}

} // namespace

} // namespace kelvarn
