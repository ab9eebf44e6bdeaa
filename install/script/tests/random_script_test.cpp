// Random scripts: any bytes are read to their end or stop with the conversion error, in any piece size.
#include "script/install_script.h"
#include "script_test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace install {

namespace {

// Bytes of every value, weighted towards what the lexer and the statements react to.
std::string RandomNoise(std::mt19937& Random) {
    static const std::vector<std::string> Pieces = {
        "copy",     "mkdir",   "icon",      "del",   "deltree", "run", "none",    "=",
        "defaults", "install", "uninstall", "end",   "$",       "$x",  "$srcdir", "\"",
        "#",        ";",       " ",         "\t",    "\r",      "\n",  "\r\n",    "0",
        "7",        "40000",   "a",         "b.txt", "*.*",     "\\",  "/",
    };
    std::uniform_int_distribution<std::size_t> Length(0, 20);
    std::uniform_int_distribution<int> Choice(0, 199);
    std::uniform_int_distribution<std::size_t> Piece(0, Pieces.size() - 1);
    std::uniform_int_distribution<int> Byte(0, 255);
    std::string Text;
    for (std::size_t N = Length(Random); N > 0; --N) {
        const int C = Choice(Random);
        if (C == 0)
            Text += "99999999999"; // the conversion error
        else if (C < 4)
            Text +=
                std::string(std::uniform_int_distribution<std::size_t>(200, 400)(Random), 'w'); // long line
        else if (C < 120)
            Text += Pieces[Piece(Random)];
        else
            Text += static_cast<char>(Byte(Random));
    }
    return Text;
}

// A line that reads as a statement: a section keyword, an assignment or a command with a few operands.
std::string RandomStatement(std::mt19937& Random) {
    static const std::vector<std::string> Heads = {
        "defaults", "install", "uninstall", "end",     "copy", "mkdir",
        "icon",     "del",     "run",       "deltree", "$x =", "$y=",
    };
    static const std::vector<std::string> Operands = {
        "a", "*.txt", "$x", "$y", "$srcdir", "\"a b\"", "\"", "007", "sub/", "\\c", "#", "end",
    };
    std::uniform_int_distribution<std::size_t> Head(0, Heads.size() - 1);
    std::uniform_int_distribution<std::size_t> Operand(0, Operands.size() - 1);
    std::uniform_int_distribution<int> Count(0, 4);
    std::string Line = Heads[Head(Random)];
    for (int N = Count(Random); N > 0; --N)
        Line += (Operand(Random) % 3 == 0 ? "" : " ") + Operands[Operand(Random)];
    return Line;
}

// Lines of statements and noise, ended by any of the line ends.
std::string RandomScript(std::mt19937& Random) {
    static const std::vector<std::string> Ends = {"\n", "\r\n", "\r", ";", ""};
    std::uniform_int_distribution<int> Lines(0, 12);
    std::uniform_int_distribution<int> Kind(0, 2);
    std::uniform_int_distribution<std::size_t> End(0, Ends.size() - 1);
    std::string Text;
    for (int N = Lines(Random); N > 0; --N)
        Text += (Kind(Random) == 0 ? RandomNoise(Random) : RandomStatement(Random)) + Ends[End(Random)];
    return Text;
}

// Every token delivered, with scanning resumed after each conversion error. Checks that each token is well
// formed and that the count stays within what the bytes can hold (no lexer that stands still).
std::vector<std::string> ScanChecked(std::unique_ptr<TLineSource> Source, std::size_t Bytes) {
    TLexer Lexer;
    Lexer.OpenSource(std::move(Source));
    std::vector<std::string> Tokens;
    const std::size_t Limit = 2 * Bytes + 2;
    TToken Token;
    for (;;) {
        try {
            if (!Lexer.NextToken(Token))
                break;
        } catch (const EScriptConvertError& Error) {
            Tokens.push_back(Error.what());
            continue;
        }
        EXPECT_GE(Token.Kind, tkSpace);
        EXPECT_LE(Token.Kind, tkKeyword);
        if (Token.Kind == tkKeyword) {
            EXPECT_GE(Token.Value, 0);
            EXPECT_LT(Token.Value, KeywordCount);
        }
        if (Token.Kind == tkText || Token.Kind == tkVariable) {
            EXPECT_LE(TextLength(Token.Text), TLineSource::MaxLineLength);
        }
        Tokens.push_back(Notation(Token));
        if (Tokens.size() > Limit) {
            ADD_FAILURE() << "more tokens than the script can hold";
            break;
        }
    }
    EXPECT_FALSE(Lexer.NextToken(Token));
    return Tokens;
}

class TBoundedCommands : public TInstallCommands {
public:
    void CopyFiles(const std::string& Pattern, const std::string& Folder) override {
        Check(Pattern);
        Check(Folder);
    }
    void MakeFolder(const std::string& Path) override { Check(Path); }
    void AddProgramItem(const std::string& CommandLine, const std::string& Name) override {
        Check(CommandLine);
        Check(Name);
    }
    void DeleteFile(const std::string& Path) override { Check(Path); }
    void RunProgram(const std::string& Folder, const std::string& CommandLine) override {
        Check(Folder);
        Check(CommandLine);
    }

private:
    static void Check(const std::string& Operand) { EXPECT_LE(TextLength(Operand), MaxStringLength); }
};

// The two calls of the installer over one lexer; the only errors a script itself can raise are the conversion
// error, a text too long for a command and an install command that the start-up call would skip.
void RunBothPasses(const std::string& Text) {
    TLexer Lexer;
    OpenText(Lexer, Text);
    TVarTab VarTab;
    VarTab.PutVar("srcdir", "/src/");
    TInstallState State;
    TBoundedCommands Commands;
    TInstallScript Script(Lexer, VarTab, State, Commands);
    try {
        Script.ReadConfig(ssDefaults);
        State.InstallDir = "/dst";
        State.MakeIcons = true;
        Script.ReadConfig(ssInstall);
        TToken Token;
        EXPECT_FALSE(Lexer.NextToken(Token)); // the install call reads to the end
    } catch (const EScriptConvertError&) {
    } catch (const ETextTooLong&) {
    } catch (const EInstallSectionSkipped&) {
    }
}

TEST(RandomScripts, AreReadToTheirEndAlikeInAnyPieceSize) {
    std::mt19937 Random(20240611);
    std::uniform_int_distribution<std::size_t> PieceSize(1, 7);
    for (int I = 0; I < 5000; ++I) {
        const std::string Text = RandomScript(Random);
        SCOPED_TRACE("input " + std::to_string(I));
        const auto Whole = ScanChecked(std::make_unique<TStringLineSource>(Text), Text.size());
        const auto Pieces =
            ScanChecked(std::make_unique<TChunkedLineSource>(Text, PieceSize(Random)), Text.size());
        EXPECT_EQ(Whole, Pieces);
        RunBothPasses(Text);
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace

} // namespace install
