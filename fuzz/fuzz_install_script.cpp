// Fuzz target: any bytes as an install script, through the lexer and both passes of ReadConfig.
//
// The input is read three times: token by token with every token checked, and twice as the installer reads
// it (the start-up pass, then the install pass, then on to the end), once as one string and once delivered
// in small pieces. The commands are recorded by a stand-in; both readings must record the same commands, so
// that the line splitting does not depend on where the data is cut.
#include "script/install_script.h"
#include "script/lexer.h"
#include "script/line_source.h"
#include "script/script_text.h"
#include "script/var_tab.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

using namespace install;

namespace {

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "fuzz_install_script: %s\n", What);
    std::abort();
}

void Require(bool Condition, const char* What) {
    if (!Condition)
        Fail(What);
}

// Delivers the data in pieces of PieceSize bytes, so that CR LF pairs and Ctrl-Z fall across pieces.
class TPieceLineSource : public TLineSource {
public:
    TPieceLineSource(std::string_view Data, std::size_t Size) : Text(Data), PieceSize(Size) {}

protected:
    std::string_view NextChunk() override {
        const std::string_view Piece = std::string_view(Text).substr(Offset, PieceSize);
        Offset += Piece.size();
        return Piece;
    }

private:
    std::string Text;
    std::size_t PieceSize;
    std::size_t Offset = 0;
};

// Records each command with its operands and checks what ReadConfig promises about them.
class TRecordingCommands : public TInstallCommands {
public:
    explicit TRecordingCommands(const TInstallState& InstallState) : State(InstallState) {}

    void CopyFiles(const std::string& Pattern, const std::string& Folder) override {
        Record("copy", Pattern, Folder);
    }
    void MakeFolder(const std::string& Path) override { Record("mkdir", Path); }
    void AddProgramItem(const std::string& CommandLine, const std::string& Name) override {
        Require(State.MakeIcons, "a program item was added before icons were asked for");
        ++Items;
        Record("icon", CommandLine, Name);
    }
    void DeleteFile(const std::string& Path) override { Record("del", Path); }
    void RunProgram(const std::string& Folder, const std::string& CommandLine) override {
        Require(Folder == State.InstallDir, "a program runs outside the install folder");
        Record("run", Folder, CommandLine);
    }

    void Note(std::string_view Text) {
        Log += Text;
        Log += '\n';
    }

    std::string Log;
    int Items = 0;

private:
    void Record(std::string_view Command, std::string_view First, std::string_view Second = {}) {
        Require(TextLength(First) <= MaxStringLength && TextLength(Second) <= MaxStringLength,
                "an operand longer than 255 characters");
        Log += Command;
        Log += '|';
        Log += First;
        Log += '|';
        Log += Second;
        Log += '\n';
    }

    const TInstallState& State;
};

// Every token is well formed, and the lexer makes progress: each token uses up a character, apart from the
// end of statement added to each line.
void ScanTokens(std::string_view Data) {
    TLexer Lexer;
    Lexer.OpenSource(std::make_unique<TStringLineSource>(std::string(Data)));
    const std::size_t Limit = 2 * Data.size() + 2;
    std::size_t Count = 0;
    TToken Token;
    for (;;) {
        try {
            if (!Lexer.NextToken(Token))
                break;
        } catch (const EScriptConvertError&) {
            Require(++Count <= Limit, "the lexer repeats a conversion error");
            continue;
        }
        Require(++Count <= Limit, "the lexer delivers more tokens than its input holds");
        switch (Token.Kind) {
        case tkKeyword:
            Require(Token.Value >= 0 && Token.Value < KeywordCount, "a keyword token outside the table");
            break;
        case tkText:
        case tkVariable:
            Require(TextLength(Token.Text) <= MaxStringLength, "a token text longer than 255 characters");
            break;
        case tkSpace:
        case tkEndStmt:
        case tkNumber:
            break;
        case tkNone:
            Fail("a token of kind none with true");
        }
    }
    Require(Token.Kind == tkNone, "the end of input without kind none");
    Require(!Lexer.NextToken(Token), "a token after the end of input");
}

// Each variable sits in the bucket of its name's hash, once, with a name and value of at most 255
// characters.
void CheckVariables(const TVarTab& VarTab) {
    for (std::size_t B = 0; B < TVarTab::BucketCount; ++B) {
        for (const VTabEnt* Entry = VarTab.FirstInBucket(B); Entry; Entry = Entry->Next.get()) {
            Require(Entry->Hash == HashName(Entry->Name), "a variable with a stale hash");
            Require(Entry->Hash % TVarTab::BucketCount == B, "a variable in the wrong bucket");
            Require(TextLength(Entry->Name) <= MaxStringLength && TextLength(Entry->Value) <= MaxStringLength,
                    "a variable longer than 255 characters");
            for (const VTabEnt* Other = Entry->Next.get(); Other; Other = Other->Next.get())
                Require(Other->Name != Entry->Name, "a variable held twice");
        }
    }
}

// One call of ReadConfig; a conversion error, a text too long or an install command that the start-up call
// would skip is noted in the log as the installer would show it.
bool Pass(TInstallScript& Script, TSectionSet Sections, TRecordingCommands& Commands) {
    try {
        Script.ReadConfig(Sections);
        return true;
    } catch (const EScriptConvertError& Error) {
        Commands.Note(Error.what());
        return false;
    } catch (const ETextTooLong& Error) {
        Commands.Note(Error.what());
        return false;
    } catch (const EInstallSectionSkipped& Error) {
        Commands.Note(Error.what());
        return false;
    }
}

// The installer's reading: the start-up pass, the install pass with a folder and icons, then every further
// section to the end, going on after each error. Returns the command log.
std::string Install(std::unique_ptr<TLineSource> Source, std::size_t Bytes) {
    TLexer Lexer;
    Lexer.OpenSource(std::move(Source));
    TVarTab VarTab;
    TInstallState State;
    TRecordingCommands Commands(State);
    TInstallScript Script(Lexer, VarTab, State, Commands);

    Pass(Script, ssDefaults, Commands);
    CheckVariables(VarTab);
    Commands.Note("-- OK");
    State.InstallDir = "dest";
    State.MakeIcons = true;
    Pass(Script, ssInstall, Commands);
    Commands.Note("-- rest");
    // Each conversion error uses up a run of at least eleven digits, each text too long a line of at least
    // four bytes.
    for (std::size_t Errors = 0; !Pass(Script, ssInstall | ssUninstall, Commands); ++Errors)
        Require(Errors <= Bytes / 4, "ReadConfig repeats an error");

    Require(State.IconCount == static_cast<std::int16_t>(Commands.Items), "IconCount differs from the items");
    CheckVariables(VarTab);
    return Commands.Log;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Script(reinterpret_cast<const char*>(Data), Size);
    ScanTokens(Script);
    const std::string Whole = Install(std::make_unique<TStringLineSource>(std::string(Script)), Size);
    const std::size_t PieceSize = 1 + Size % 5;
    const std::string Pieces = Install(std::make_unique<TPieceLineSource>(Script, PieceSize), Size);
    Require(Whole == Pieces, "the commands depend on how the script is cut into pieces");
    return 0;
}
