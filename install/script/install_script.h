// The install script's statements: ReadConfig reads them from the lexer and carries out the sections asked
// for.
#pragma once

#include "script/install_commands.h"
#include "script/lexer.h"
#include "script/var_tab.h"

#include <string>

namespace install {

enum TScriptSection : unsigned {
    ssDefaults = 1,
    ssInstall = 2,
    ssUninstall = 4,
};

// A set of sections, as a bit mask of TScriptSection values.
using TSectionSet = unsigned;

// Carries out script statements over one lexer that is never rewound: the start-up call reads up to the end
// of the first defaults section, and the install call goes on from there. The installer owns it together with
// the lexer, the variable table, the state and the commands it refers to.
class TInstallScript {
public:
    TInstallScript(TLexer& ScriptLexer, TVarTab& Variables, TInstallState& InstallState,
                   TInstallCommands& InstallCommands)
        : Lexer(ScriptLexer), VarTab(Variables), State(InstallState), Commands(InstallCommands) {}

    // Reads statements until the script ends, or until the end of a defaults section when Sections holds
    // ssDefaults. Assignments are carried out wherever they stand; a command only inside a section of
    // Sections. Errors of the lexer and of the commands are not caught. A command carried out whose operand,
    // run command line or icon name or command the 255-character limit would cut raises ETextTooLong before
    // it acts. The start-up call (ssDefaults without ssInstall) raises EInstallSectionSkipped at the first
    // command of an install section that it reads, before reading on: no later call would carry it out.
    void ReadConfig(TSectionSet Sections);

    // Reads a statement's operands into First and Second. Pieces that touch are joined into one operand;
    // white space after the first operand starts the second, white space after the second ends the operands
    // (the rest of the statement is left unread). The end of the statement or a keyword ends them too and is
    // used up.
    void ReadOperands(std::string& First, std::string& Second);

private:
    // ReadOperands without the cut: the operands as their pieces join.
    void ReadWholeOperands(std::string& First, std::string& Second);
    // $name = operands. Any token other than '=' after the name (and its white space) is dropped.
    void ReadAssignment(const std::string& Name);
    // Reads a command's operands and carries it out when it stands in a section asked for.
    void ReadCommand(TKeyword Command, bool Active);
    void CarryOut(TKeyword Command, const std::string& First, const std::string& Second);
    void AddIcon(const std::string& Name, const std::string& CommandLine);

    TLexer& Lexer;
    TVarTab& VarTab;
    TInstallState& State;
    TInstallCommands& Commands;
};

} // namespace install
