// Statement tests: small scripts run through ReadConfig with a stand-in that records the commands.
#include "script/install_script.h"
#include "script_test_support.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace install {

namespace {

// Records every command as name(operand|operand).
class TRecordingCommands : public TInstallCommands {
public:
    std::vector<std::string> Calls;
    std::string FailOnCopy; // a copy of this pattern throws, as a failed copy does

    void CopyFiles(const std::string& Pattern, const std::string& Folder) override {
        if (!FailOnCopy.empty() && Pattern == FailOnCopy)
            throw std::runtime_error("Error opening source file \"" + Pattern + "\"");
        Calls.push_back("copy(" + Pattern + "|" + Folder + ")");
    }
    void MakeFolder(const std::string& Path) override { Calls.push_back("mkdir(" + Path + ")"); }
    void AddProgramItem(const std::string& CommandLine, const std::string& Name) override {
        Calls.push_back("item(" + CommandLine + "," + Name + ")");
    }
    void DeleteFile(const std::string& Path) override { Calls.push_back("del(" + Path + ")"); }
    void RunProgram(const std::string& Folder, const std::string& CommandLine) override {
        Calls.push_back("run(" + Folder + "|" + CommandLine + ")");
    }

    // The calls recorded since the last Take, separated by blanks.
    std::string Take() {
        std::string Out;
        for (const std::string& Call : Calls)
            Out += (Out.empty() ? "" : " ") + Call;
        Calls.clear();
        return Out;
    }
};

class ReadConfigTest : public ::testing::Test {
protected:
    void SetUp() override { VarTab.PutVar("srcdir", "/src/"); }

    // The state after OK: a destination folder and icons wanted.
    void PressOk() {
        State.InstallDir = "/dst";
        State.MakeIcons = true;
    }

    std::string Run(const std::string& Text, TSectionSet Sections) {
        OpenText(Lexer, Text);
        return Continue(Sections);
    }
    std::string Continue(TSectionSet Sections) {
        Script.ReadConfig(Sections);
        return Commands.Take();
    }
    std::string Var(const std::string& Name) const {
        std::string Value = "<unset>";
        VarTab.GetVar(Name, Value);
        return Value;
    }

    TLexer Lexer;
    TVarTab VarTab;
    TInstallState State;
    TRecordingCommands Commands;
    TInstallScript Script{Lexer, VarTab, State, Commands};
};

struct TStatementCase {
    std::string Script; // carried out by the install call after OK
    std::string Calls;
};

class StatementTest : public ReadConfigTest {
protected:
    void ExpectInstallCalls(const std::vector<TStatementCase>& Cases) {
        PressOk();
        for (const TStatementCase& Case : Cases) {
            SCOPED_TRACE("script: " + Case.Script);
            EXPECT_EQ(Run("install\n" + Case.Script, ssInstall), Case.Calls);
        }
    }
};

TEST_F(StatementTest, OperandsArePiecesJoinedUntilWhiteSpace) {
    VarTab.PutVar("x", "dir");
    ExpectInstallCalls({
        {"copy a b c", "copy(a|b)"},
        {"copy   a \t b   ", "copy(a|b)"},
        {"copy a", "copy(a|/dst)"},
        {"copy a$x.txt $srcdir\"data\"", "copy(adir.txt|/src/data)"},
        {"copy a$undefined.txt", "copy(a.txt|/dst)"},
        {"copy $undefined b", "copy(|b)"},
        {"copy \"a b\" \"c d\"", "copy(a b|c d)"},
        {"mkdir 007", "mkdir(7)"},
        {"mkdir 40000x", "mkdir(-25536x)"},
        {"copy a;b", "copy(a|/dst)"},
        {"copy", "copy(|/dst)"},
    });
}

// A value is cut to 255 characters; an operand that a command would act on in cut form stops the script
// before the command, naming the whole text, since the cut one names another file, folder or program.
TEST_F(StatementTest, OperandsThatTheLimitWouldCutAreErrors) {
    VarTab.PutVar("v", std::string(200, 'v'));
    const std::string Long(400, 'v');
    ExpectInstallCalls({
        {"$w = $v$v\nmkdir $w", "mkdir(" + std::string(255, 'v') + ")"},
        {"mkdir $vtail", "mkdir()"},
        {"mkdir $v\"" + std::string(55, 'v') + "\" ignored$v$v", "mkdir(" + std::string(255, 'v') + ")"},
    });
    // Characters count, not bytes: 255 two-byte letters fit.
    const std::string Letters = [] {
        std::string Text;
        for (int I = 0; I < 255; ++I)
            Text += "\xC3\xA9";
        return Text;
    }();
    VarTab.PutVar("e", Letters + "\xC3\xA9");
    EXPECT_EQ(Var("e"), Letters);
    EXPECT_EQ(Run("install\ndel $e", ssInstall), "del(" + Letters + ")");
    for (const char* Text : {"copy $v$v", "copy a $v$v", "mkdir $v$v", "del $v$v", "icon $v$v x",
                             "icon x $v$v", "run $v$v", "run $v $v"}) {
        SCOPED_TRACE(Text);
        EXPECT_THROW(
            {
                try {
                    Run(std::string("install\n") + Text, ssInstall);
                } catch (const ETextTooLong& Error) {
                    EXPECT_NE(std::string(Error.what()).find(std::string(200, 'v')), std::string::npos);
                    throw;
                }
            },
            ETextTooLong);
        EXPECT_EQ(Commands.Take(), "");
    }
    // The name and the command of an icon are two texts, each within the limit; the command text they make
    // together is the program group's to check.
    const std::string V(200, 'v');
    EXPECT_EQ(Run("install\nicon $v $v", ssInstall), "item(" + V + "," + V + ")");
    // Nothing acts on the operands of a command outside the sections asked for, nor on an icon not wanted.
    State.MakeIcons = false;
    EXPECT_EQ(Run("uninstall\nmkdir $v$v\ninstall\nicon $v$v x", ssInstall), "");
}

// A keyword ends the operands and is used up with them: it neither starts a statement nor changes the
// section.
TEST_F(StatementTest, KeywordInOperandsEndsThemAndIsUsedUp) {
    ExpectInstallCalls({
        {"copy a end\ncopy b", "copy(a|/dst) copy(b|/dst)"},
        {"copy endgame.txt", "copy(|/dst)"},
        {"copy \"endgame.txt\"", "copy(endgame.txt|/dst)"},
        {"mkdir a mkdir", "mkdir(a)"},
    });
}

TEST_F(StatementTest, CommentSwallowsTheEndOfItsLine) {
    ExpectInstallCalls({
        {"copy a #comment\nmydir", "copy(a|mydir)"},
        {"copy a# comment\nmydir", "copy(amydir|/dst)"},
        {"# copy a\ncopy b", "copy(b|/dst)"},
    });
}

TEST_F(StatementTest, EachCommandGetsItsOperands) {
    ExpectInstallCalls({
        {"mkdir $srcdir\\sub", "mkdir(/src/\\sub)"},
        {"del old.txt", "del(old.txt)"},
        {"run setup.exe /q", "run(/dst|setup.exe /q)"},
        {"run setup.exe", "run(/dst|setup.exe )"},
        {"icon \"My Program\" prog.exe", "item(prog.exe,My Program)"},
        {"deltree x\nnone y\n= z", ""},
    });
}

TEST_F(ReadConfigTest, RunCommandLineOf255CharactersIsKept) {
    PressOk();
    VarTab.PutVar("p", std::string(200, 'p'));
    const std::string Args(54, 'a');
    EXPECT_EQ(Run("install\nrun $p " + Args, ssInstall),
              "run(/dst|" + std::string(200, 'p') + " " + Args + ")");
    // A program of 255 characters alone: only the blank after it is cut.
    VarTab.PutVar("q", std::string(255, 'q'));
    EXPECT_EQ(Run("install\nrun $q", ssInstall), "run(/dst|" + std::string(255, 'q') + ")");
}

TEST_F(ReadConfigTest, IconNeedsACommandAndIconsWanted) {
    EXPECT_EQ(Run("install\nicon A a.exe", ssInstall), "");
    EXPECT_EQ(State.IconCount, 0);

    PressOk();
    EXPECT_EQ(Run("install\nicon A a.exe\nicon b.exe\nicon \"C\" $srcdir\"c.exe\"", ssInstall),
              "item(a.exe,A) item(/src/c.exe,C)");
    EXPECT_EQ(State.IconCount, 2);
}

TEST_F(ReadConfigTest, AssignmentTakesTheFirstOperand) {
    struct {
        const char* Script;
        const char* Value;
    } const Cases[] = {
        {"$x = a b", "a"},         {"$x = \"a b\"", "a b"}, {"$x=1", "1"},
        {"$x = $y", ""},           {"$x   =   v", "v"},     {"$x = $srcdir\"data\"", "/src/data"},
        {"$x install", "<unset>"}, {"$x\n= 5", "<unset>"},  {"$x y = 5", "<unset>"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Script);
        VarTab.RemoveVar("x");
        EXPECT_EQ(Run(Case.Script, ssInstall), "");
        EXPECT_EQ(Var("x"), Case.Value);
    }
}

// "$x install" drops the keyword with the broken assignment, so no install section opens.
TEST_F(ReadConfigTest, BrokenAssignmentDropsAKeywordAfterTheName) {
    PressOk();
    EXPECT_EQ(Run("$x install\ncopy a\ninstall\ncopy b", ssInstall), "copy(b|/dst)");
}

TEST_F(ReadConfigTest, AssignmentsCountEverywhereCommandsOnlyInSectionsAskedFor) {
    PressOk();
    EXPECT_EQ(Run("$a=1\ncopy out\ninstall\n$b=2\ncopy in\nend\nuninstall\n$c=3\ndel u\nend\ndefaults\n$d=4\n"
                  "copy d\n",
                  ssInstall),
              "copy(in|/dst)");
    EXPECT_EQ(Var("a") + Var("b") + Var("c") + Var("d"), "1234");
}

TEST_F(ReadConfigTest, SectionsEndAtEndOrAtTheNextSection) {
    PressOk();
    EXPECT_EQ(
        Run("install\ncopy a\nend\ncopy b\ninstall\ncopy c\ndefaults\ncopy d\ninstall\ncopy e", ssInstall),
        "copy(a|/dst) copy(c|/dst) copy(e|/dst)");
}

TEST_F(ReadConfigTest, UninstallSectionIsSkippedUnlessAskedFor) {
    const std::string Text = "uninstall\ndel x\nend\ninstall\ncopy y\nend";
    PressOk();
    EXPECT_EQ(Run(Text, ssInstall), "copy(y|/dst)");
    EXPECT_EQ(Run(Text, ssUninstall), "del(x)");
    EXPECT_EQ(Run(Text, ssInstall | ssUninstall), "del(x) copy(y|/dst)");
}

// The start-up call stops at the end of the first defaults section; the install call goes on from there.
TEST_F(ReadConfigTest, TwoPassesOverOneScript) {
    const std::string Text = "$name = Demo\n"
                             "defaults\n"
                             "$dstdir = /opt/demo\n"
                             "copy d.txt\n"
                             "icon Early early.exe\n"
                             "end\n"
                             "$late = yes\n"
                             "install\n"
                             "copy *.txt\n"
                             "icon \"My Program\" prog.exe\n"
                             "mkdir $dstdir/data\n"
                             "end\n"
                             "uninstall\n"
                             "del x\n"
                             "end\n"
                             "defaults\n"
                             "copy again.txt\n"
                             "end\n"
                             "install\n"
                             "run tail.exe $late\n"
                             "end\n";
    EXPECT_EQ(Run(Text, ssDefaults), "copy(d.txt|)");
    EXPECT_EQ(Var("name"), "Demo");
    EXPECT_EQ(Var("dstdir"), "/opt/demo");
    EXPECT_EQ(Var("late"), "<unset>");
    EXPECT_EQ(State.IconCount, 0);

    State.InstallDir = Var("dstdir");
    State.MakeIcons = true;
    EXPECT_EQ(
        Continue(ssInstall),
        "copy(*.txt|/opt/demo) item(prog.exe,My Program) mkdir(/opt/demo/data) run(/opt/demo|tail.exe yes)");
    EXPECT_EQ(Var("late"), "yes");
    EXPECT_EQ(State.IconCount, 1);

    EXPECT_EQ(Continue(ssInstall), "");
}

// A command of an install section that the start-up call reads would never be carried out: the install call
// goes on from where the start-up call stopped. The start-up call stops at it, before reading on.
TEST_F(ReadConfigTest, StartUpCallStopsAtAnInstallCommandItWouldSkip) {
    for (const char* Shape : {
             "$a=1\ninstall\ncopy x\nend\n$b=2",                    // no defaults section
             "$a=1\ninstall\nmkdir m\nend\ndefaults\nmkdir d\nend", // the install section first
             "$a=1\ndefaults\ninstall\nrun p\nend\n$b=2",           // a defaults section never ended
             "$a=1\ninstall\nicon A a.exe\nend\n$b=2",
             "$a=1\ninstall\ndel x\nend\n$b=2",
         }) {
        SCOPED_TRACE(Shape);
        EXPECT_THROW(Run(Shape, ssDefaults), EInstallSectionSkipped);
        EXPECT_EQ(Commands.Take(), "");
        EXPECT_EQ(Var("a") + Var("b"), "1<unset>"); // nothing after the command was read
    }
}

// An install section above the defaults that holds no command, or only commands that do nothing, loses
// nothing; nor does an uninstall section, which no install carries out.
TEST_F(ReadConfigTest, StartUpCallPassesInstallSectionsThatLoseNothing) {
    for (const char* Shape : {
             "install\nend\ndefaults\nmkdir d\nend",
             "install\n$x = 1\nnone a\ndeltree b\n= c\nend\ndefaults\nmkdir d\nend",
             "uninstall\ndel x\nend\ndefaults\nmkdir d\nend",
         }) {
        SCOPED_TRACE(Shape);
        EXPECT_EQ(Run(Shape, ssDefaults), "mkdir(d)");
    }
    EXPECT_EQ(Var("x"), "1");
}

TEST_F(ReadConfigTest, EndOutsideDefaultsDoesNotStopTheStartUpCall) {
    EXPECT_EQ(Run("end\ninstall\nend\ndefaults\nmkdir m\nend\n$after=1", ssDefaults), "mkdir(m)");
    EXPECT_EQ(Var("after"), "<unset>");
}

TEST_F(ReadConfigTest, NoScriptCarriesOutNothing) {
    Lexer.OpenScript("");
    EXPECT_EQ(Continue(ssDefaults), "");
    EXPECT_EQ(Continue(ssInstall), "");
}

TEST_F(ReadConfigTest, ErrorsLeaveAtOnce) {
    PressOk();
    try {
        Run("install\ncopy a\ncopy 99999999999\ncopy b", ssInstall);
        FAIL() << "no conversion error";
    } catch (const EScriptConvertError& Error) {
        EXPECT_STREQ(Error.what(), "'99999999999' is not a valid integer value");
    }
    EXPECT_EQ(Commands.Take(), "copy(a|/dst)");

    Commands.FailOnCopy = "bad";
    EXPECT_THROW(Run("install\ncopy bad\ncopy b", ssInstall), std::runtime_error);
    EXPECT_EQ(Commands.Take(), "");
}

} // namespace

} // namespace install
