// The statement loop of the install script, its operand reader and its commands.
#include "script/install_script.h"

#include "script/script_text.h"

namespace install {

namespace {

// deltree, none and '=' read their operands and do nothing.
bool Acts(TKeyword Command) {
    return Command != kwDeltree && Command != kwNone && Command != kwAssign;
}

} // namespace

void TInstallScript::ReadConfig(TSectionSet Sections) {
    TSectionSet Current = 0; // the open section, or 0 outside any; not kept between calls
    TToken Token;
    while (Lexer.NextToken(Token)) {
        if (Token.Kind == tkVariable) {
            ReadAssignment(Token.Text);
            continue;
        }
        if (Token.Kind != tkKeyword)
            continue; // words, numbers, strings, spaces and statement ends outside a statement
        const auto Keyword = static_cast<TKeyword>(Token.Value);
        switch (Keyword) {
        case kwDefaults: // defaults
            Current = ssDefaults;
            break;
        case kwInstall: // install
            Current = ssInstall;
            break;
        case kwUninstall: // uninstall
            Current = ssUninstall;
            break;
        case kwEnd: // end: the start-up call stops at the end of its defaults section
            if (Current == ssDefaults && (Sections & ssDefaults) != 0)
                return;
            Current = 0;
            break;
        default: // command operands
            if (Current == ssInstall && (Sections & (ssDefaults | ssInstall)) == ssDefaults && Acts(Keyword))
                throw EInstallSectionSkipped();
            ReadCommand(Keyword, (Current & Sections) != 0);
            break;
        }
    }
}

void TInstallScript::ReadOperands(std::string& First, std::string& Second) {
    ReadWholeOperands(First, Second);
    First = CutText(First);
    Second = CutText(Second);
}

void TInstallScript::ReadWholeOperands(std::string& First, std::string& Second) {
    First.clear();
    Second.clear();
    std::string* Slot = &First;
    bool TextSeen = false;
    TToken Token;
    while (Lexer.NextToken(Token)) {
        switch (Token.Kind) {
        case tkEndStmt:
        case tkKeyword:
            return;
        case tkSpace:
            if (!TextSeen)
                break; // white space before an operand
            if (Slot == &Second)
                return;
            Slot = &Second;
            TextSeen = false;
            break;
        case tkNumber: // as its 16-bit value: 007 gives 7
            *Slot += std::to_string(Token.Value);
            TextSeen = true;
            break;
        case tkText:
            *Slot += Token.Text;
            TextSeen = true;
            break;
        case tkVariable: { // an undefined variable adds nothing but still counts as a piece
            std::string Value;
            if (VarTab.GetVar(Token.Text, Value))
                *Slot += Value;
            TextSeen = true;
            break;
        }
        case tkNone:
            return;
        }
    }
}

void TInstallScript::ReadAssignment(const std::string& Name) {
    TToken Token;
    do {
        if (!Lexer.NextToken(Token))
            return;
    } while (Token.Kind == tkSpace);
    if (Token.Kind != tkKeyword || Token.Value != kwAssign)
        return; // "$x install" drops the keyword with the statement
    std::string First, Second;
    ReadOperands(First, Second);
    VarTab.PutVar(Name, First);
}

void TInstallScript::ReadCommand(TKeyword Command, bool Active) {
    std::string First, Second;
    ReadWholeOperands(First, Second);
    if (Active)
        CarryOut(Command, First, Second);
}

// The operands arrive whole: a command whose operand the 255-character limit would cut would act on another
// file, folder or program than the one written, so it stops the install instead (ETextTooLong).
void TInstallScript::CarryOut(TKeyword Command, const std::string& First, const std::string& Second) {
    switch (Command) {
    case kwCopy: // copy pattern [folder]
        RequireUncut(First);
        RequireUncut(Second);
        Commands.CopyFiles(First, Second.empty() ? State.InstallDir : Second);
        break;
    case kwMkdir: // mkdir path
        RequireUncut(First);
        Commands.MakeFolder(First);
        break;
    case kwIcon: // icon name command
        AddIcon(First, Second);
        break;
    case kwDel: // del path
        RequireUncut(First);
        Commands.DeleteFile(First);
        break;
    case kwRun: { // run program [arguments]
        // Only a cut that reaches the program or its arguments matters, not one of the trailing blank.
        RequireUncut(Second.empty() ? First : First + " " + Second);
        std::string CommandLine = First;
        AppendCut(CommandLine, " ");
        AppendCut(CommandLine, Second);
        Commands.RunProgram(State.InstallDir, CommandLine);
        break;
    }
    default: // deltree ..., none ..., = ...: operands read and dropped
        break;
    }
}

// The statement names the item first and its command second; the program group takes the command first.
void TInstallScript::AddIcon(const std::string& Name, const std::string& CommandLine) {
    if (!State.MakeIcons || CommandLine.empty())
        return;
    RequireUncut(Name);
    RequireUncut(CommandLine);
    Commands.AddProgramItem(CommandLine, Name);
    State.IconCount = static_cast<std::int16_t>(State.IconCount + 1);
}

} // namespace install
