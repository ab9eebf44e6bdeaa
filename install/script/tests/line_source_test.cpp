// Line source tests: pieces of any size read alike, and the file source opens, reads and fails as it should.
#include "script/lexer.h"
#include "script/line_source.h"
#include "script_test_support.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace install {

namespace {

std::vector<std::string> Lines(TLineSource& Source) {
    std::vector<std::string> Out;
    while (!Source.AtEnd())
        Out.push_back(Source.ReadLine());
    return Out;
}

std::vector<std::string> LinesOf(const std::string& Text) {
    TStringLineSource Source(Text);
    return Lines(Source);
}

// Line ends, Ctrl-Z and the line limit read the same however the data is cut into pieces.
TEST(LineSource, PieceBoundariesDoNotMatter) {
    const std::vector<std::string> Texts = {
        "a\r\nb\r\n",
        "a\rb\nc\r\n\r\n",
        "\r\n\n\r",
        "ab\x1a\r\ncd",
        std::string(300, 'x') + "\r\ny",
        std::string(254, 'x') + "\r\n\x1a",
    };
    for (const std::string& Text : Texts) {
        for (std::size_t Size = 1; Size <= 5; ++Size) {
            SCOPED_TRACE("piece size " + std::to_string(Size));
            TChunkedLineSource Source(Text, Size);
            EXPECT_EQ(Lines(Source), LinesOf(Text));
        }
    }
}

TEST(LineSource, LinesAndTheirEnds) {
    using TLines = std::vector<std::string>;
    EXPECT_EQ(LinesOf(""), TLines{});
    EXPECT_EQ(LinesOf("a"), TLines{"a"});
    EXPECT_EQ(LinesOf("a\r\n\r\nb\n"), (TLines{"a", "", "b"}));
    EXPECT_EQ(LinesOf("a\n\r"), (TLines{"a", ""}));
    EXPECT_EQ(LinesOf(std::string(255, 'x')), TLines{std::string(254, 'x')});
}

class FileLineSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = std::filesystem::path(::testing::TempDir()) /
              ("script-lines-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    std::string Write(const std::string& Name, const std::string& Bytes) {
        const std::filesystem::path Path = Dir / Name;
        std::ofstream(Path, std::ios::binary) << Bytes;
        return Path.string();
    }

    std::filesystem::path Dir;
};

// More than one block of the file, with a CR ending one block and its LF starting the next.
TEST_F(FileLineSourceTest, ReadsAFileAsItsText) {
    std::string Text;
    for (int I = 0; I < 15; ++I)
        Text += std::string(254, static_cast<char>('a' + I)) + "\r\n";
    Text += std::string(255, 'z'); // cut to 254; its CR is the last byte of the first 4096
    ASSERT_EQ(Text.size(), 4095u);
    Text += "\r\ntail\nend";

    auto Source = TFileLineSource::Open(Write("manifest", Text));
    ASSERT_TRUE(Source);
    const std::vector<std::string> Got = Lines(*Source);
    EXPECT_EQ(Got.size(), 18u);
    EXPECT_EQ(Got, LinesOf(Text));
}

TEST_F(FileLineSourceTest, LexerReadsTheScriptFile) {
    TLexer Lexer;
    Lexer.OpenScript(Write("manifest", "copy a\r\nmkdir b\n"));
    EXPECT_TRUE(Lexer.IsOpened());
    EXPECT_EQ(ScanAll(Lexer), "[copy] _ 'a' ; [mkdir] _ 'b' ;");
}

TEST_F(FileLineSourceTest, MissingFileOrFolderIsNoScript) {
    std::filesystem::create_directory(Dir / "folder");
    for (const std::filesystem::path& Path : {Dir / "missing", Dir / "folder"}) {
        SCOPED_TRACE(Path.string());
        EXPECT_FALSE(TFileLineSource::Open(Path.string()));
        TLexer Lexer;
        Lexer.OpenScript(Path.string());
        EXPECT_FALSE(Lexer.IsOpened());
        TToken Token;
        EXPECT_FALSE(Lexer.NextToken(Token));
    }
}

// The process's own memory file opens but cannot be read at its start: a real read error on an open file.
TEST(FileLineSource, ReadErrorRaisesAClearError) {
    auto Source = TFileLineSource::Open("/proc/self/mem");
    if (!Source)
        GTEST_SKIP() << "no process memory file here";
    try {
        Source->AtEnd();
        FAIL() << "the read error passed unnoticed";
    } catch (const EScriptReadError& Error) {
        EXPECT_STREQ(Error.what(), "Error reading script file \"/proc/self/mem\"");
    }
}

} // namespace

} // namespace install
