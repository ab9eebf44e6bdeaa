// The in-memory text file: line ends, Ctrl-Z, the line length limit, single characters and tokens.
#include "board/line_source.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace kelvarn {

namespace {

// Checks how TLineSource splits bytes into lines, characters and tokens. The first tests use fixed
// texts with known results, where AllLines collects lines until AtEnd. The last one makes random
// texts and has ReadAll run the same random series of calls on the whole text and on the text cut
// into pieces, expecting equal logs. Calls share one reading position, so each read starts where
// the previous one stopped.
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
    // "\n\r\n\r" holds three ends: LF, CR LF and CR. Ctrl-Z ends the text even within a line, so
    // "cd" is the last line. Its literal is split because "\x1aab" would be read as one long hex
    // escape, and the NUL text gives its length of 4 because it would otherwise stop at the NUL.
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
    // All three kinds of line end must behave alike: a lone LF or a lone CR also gives '\r' to
    // ReadChar and leaves a '\n' for the line.
    for (const std::string Bytes : {"\r\nab\r\ncd", "\nab\ncd", "\rab\rcd"}) {
        TLineSource Source(Bytes);
        EXPECT_EQ(Source.ReadChar(), '\r');
        EXPECT_EQ(Source.ReadLine(), "\nab");
        EXPECT_EQ(Source.ReadLine(), "cd");
        EXPECT_TRUE(Source.AtEnd());
        // Reading past the end does not fail: a character is Ctrl-Z and a line is empty.
        EXPECT_EQ(Source.ReadChar(), '\x1a');
        EXPECT_EQ(Source.ReadLine(), "");
    }
}

TEST(LineSource, TheLfCountsTowardsTheLineLimit) {
    // The LF and 254 x make up the 255 characters kept; "yz" is dropped with the rest of the line.
    TLineSource Source("\r\n" + std::string(254, 'x') + "yz\r\nnext");
    Source.ReadChar();
    EXPECT_EQ(Source.ReadLine(), "\n" + std::string(254, 'x'));
    EXPECT_EQ(Source.ReadLine(), "next");
}

TEST(LineSource, TokensSkipBlanksAndControlCharacters) {
    // Line ends and the character 1 are skipped like blanks, but 0x7f and 0x80 belong to the
    // token, which ends at the next space.
    TLineSource Source(" \t\r\n\r\n\x01 -12x\x7f\x80 rest\r\nnext");
    EXPECT_EQ(Source.ReadToken(), "-12x\x7f\x80");
    // Drops " rest" together with its line end, so the next read starts at "next".
    Source.SkipLine();
    EXPECT_EQ(Source.ReadLine(), "next");
    EXPECT_EQ(Source.ReadToken(), "");
    EXPECT_TRUE(Source.AtEnd());

    // Ctrl-Z ends both the token and the text, so the 5 after it is not read.
    TLineSource Cut("  12\x1a"
                    "5");
    EXPECT_EQ(Cut.ReadToken(), "12");
    EXPECT_TRUE(Cut.AtEnd());
}

TEST(LineSource, TokensKeepTheirFirst255Characters) {
    // A token of exactly 255 characters is whole; the last one has 301, of which 255 are kept and
    // TokenCut tells of the loss.
    TLineSource Source(" " + std::string(255, '7') + " 12 " + std::string(300, '8') + "9\r\nnext");
    EXPECT_EQ(Source.ReadToken(), std::string(255, '7'));
    EXPECT_FALSE(Source.TokenCut());
    EXPECT_EQ(Source.ReadToken(), "12");
    EXPECT_EQ(Source.ReadToken(), std::string(255, '8'));
    EXPECT_TRUE(Source.TokenCut());
    Source.SkipLine();
    EXPECT_EQ(Source.ReadLine(), "next");
}

// What a run of reads gives, as text: the same calls on any source of the same bytes must give the same.
std::string ReadAll(TLineSource& Source, unsigned Seed) {
    // Equal seeds give equal series of calls, so two logs differ only if the sources behave
    // differently.
    std::mt19937 Random(Seed);
    std::string Log;
    for (int Step = 0; Step < 400 && !Source.AtEnd(); ++Step) {
        switch (Random() % 4) {
        case 0:
            Log += "c" + std::string(1, Source.ReadChar());
            break;
        case 1:
            Log += "l" + Source.ReadLine();
            break;
        case 2:
            Source.SkipLine();
            Log += "s";
            break;
        default:
            Log += "t" + Source.ReadToken() + (Source.TokenCut() ? "+" : "");
            break;
        }
        Log += '|';
    }
    // Tells a text read to its end from one that stopped at the limit of 400 steps.
    return Log + (Source.AtEnd() ? "end" : "more");
}

// The bytes come in pieces of any size, split anywhere (between the CR and the LF of a line end, too): the
// text reads the same as from one piece.
TEST(LineSource, PiecesOfAnySizeReadAsOne) {
    // The fixed seed makes the same texts on each run, so a failure can be repeated.
    std::mt19937 Random(20261221);
    constexpr std::string_view Alphabet = "ab 1-\r\n\r\n\t\x1a\x80";
    for (int Text = 0; Text < 300; ++Text) {
        std::string Bytes;
        const int Length = static_cast<int>(Random() % 700);
        // About one step in 40 adds 200 to 399 x, which takes some lines and tokens past the limit
        // of 255.
        for (int I = 0; I < Length; ++I)
            Bytes += Random() % 40 == 0 ? std::string(200 + Random() % 200, 'x')
                                        : std::string(1, Alphabet[Random() % Alphabet.size()]);
        const auto Seed = static_cast<unsigned>(Random());
        TLineSource Whole(Bytes);
        const std::string Expected = ReadAll(Whole, Seed);
        // Pieces of one byte split every CR LF pair.
        for (const std::size_t Size :
             {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{256}}) {
            std::size_t Pos = 0;
            TLineSource Pieces([&Bytes, &Pos, Size] {
                // Pos can pass the end, as with size 7 on a text of 10 bytes, where it reaches 14.
                // The min keeps substr from throwing and gives an empty piece instead.
                const std::string_view Piece =
                    std::string_view(Bytes).substr(std::min(Pos, Bytes.size()), Size);
                Pos += Size;
                return Piece;
            });
            EXPECT_EQ(ReadAll(Pieces, Seed), Expected) << "text " << Text << ", pieces of " << Size;
        }
    }
}

} // namespace

} // namespace kelvarn
