// The command language the manager reads, the command-line split, and the Exec quoting of launchers.
#include "progman/desktop_entry.h"
#include "progman/progman_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace install::progman {

namespace {

using progman::TProgmanCommand;
using progman::TProgmanVerb;
using Strings = std::vector<std::string>;

constexpr auto Create = TProgmanVerb::CreateGroup;
constexpr auto Show = TProgmanVerb::ShowGroup;
constexpr auto Add = TProgmanVerb::AddItem;

// A command's arguments are compared as written, before Unquoted: a quoted argument is expected
// with its quotes, and the blank after a comma stays, as in " b".
TEST(ProgmanCommandsTest, GoodTextsParseIntoTheirCommands) {
    struct TCase {
        const char* Text;
        std::vector<TProgmanCommand> Commands;
    };
    // In "[ShowGroup(Games, Puzzles,8)]" the reader first takes three arguments, checks that the
    // last is a show command, then joins the first two back with their comma. In "Kelvarn
    // (tutorial))]" the first ')' is followed by another ')', not by ']', so it belongs to the
    // name. A quote protects only at the start of an argument, so 12" ruler needs no closing one.
    const TCase Cases[] = {
        {"[CreateGroup(Games)]\r\n", {{Create, {"Games"}}}},
        {"[creategroup(Games)]", {{Create, {"Games"}}}},
        {"[CreateGroup(Games)][ShowGroup(Games,7)]", {{Create, {"Games"}}, {Show, {"Games", "7"}}}},
        {" \t[CreateGroup(a)]\r\n\r\n[AddItem(x,y,z)]\n", {{Create, {"a"}}, {Add, {"x", "y", "z"}}}},
        {"[CreateGroup()]", {{Create, {""}}}},
        {"[ShowGroup(,1)]", {{Show, {"", "1"}}}},
        {"[CreateGroup(Games, Puzzles)]", {{Create, {"Games, Puzzles"}}}},
        {"[ShowGroup(Games, Puzzles,8)]", {{Show, {"Games, Puzzles", "8"}}}},
        {"[AddItem()]", {{Add, {""}}}},
        {"[AddItem(a, b)]", {{Add, {"a", " b"}}}},
        {"[AddItem(a,,c)]", {{Add, {"a", "", "c"}}}},
        {"[AddItem(kelvarn,Kelvarn (tutorial))]", {{Add, {"kelvarn", "Kelvarn (tutorial)"}}}},
        {"[AddItem(x,Say \"hi\")]", {{Add, {"x", "Say \"hi\""}}}},
        {"[AddItem(x,12\" ruler)]", {{Add, {"x", "12\" ruler"}}}},
        {"[AddItem(\"/opt/my app/x\" -a,My App)]", {{Add, {"\"/opt/my app/x\" -a", "My App"}}}},
        {"[CreateGroup(\"a,b)]\")]", {{Create, {"\"a,b)]\""}}}},
        {"[AddItem(x\ty,T\tab)]", {{Add, {"x\ty", "T\tab"}}}},
        {"[AddItem(x,f\xC3\xBCr $HOME 100% ..\\..)]", {{Add, {"x", "f\xC3\xBCr $HOME 100% ..\\.."}}}},
    };
    for (const auto& Case : Cases) {
        const auto Commands = progman::ParseProgmanCommands(Case.Text);
        // This has to be an ASSERT: the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(Commands.has_value()) << Case.Text;
        EXPECT_EQ(*Commands, Case.Commands) << Case.Text;
    }
}

TEST(ProgmanCommandsTest, BadTextsFailAsAWhole) {
    // "[CreateGroup]" has no arguments and falls below the minimum of one, whereas
    // "[CreateGroup()]" passes with one empty argument. "[ShowGroup(a, 1)]" fails because its last
    // argument is two characters, blank included. In the "[Bogus(c)]" text two good commands have
    // already been read, and they are dropped with the rest, so Execute would carry out none.
    const char* const Cases[] = {
        "",
        " \r\n",
        "CreateGroup(a)",
        "[CreateGroup(a)",
        "[CreateGroup(a]",
        "[CreateGroup(a))",
        "[CreateGroup]",
        "[ CreateGroup(a)]",
        "[CreateGroup (a)]",
        "[DeleteGroup(a)]",
        "[ShowGroup(a)]",
        "[ShowGroup(a,0)]",
        "[ShowGroup(a,9)]",
        "[ShowGroup(a,x)]",
        "[ShowGroup(a, 1)]",
        "[AddItem]",
        "[AddItem(a,b,c,d)]",
        "[AddItem(\"a)]",
        "[AddItem(a,b\nc)]",
        "[AddItem(a,b\x01)]",
        "[CreateGroup(a)]junk",
        "[CreateGroup(a)] x [AddItem(b)]",
        "[CreateGroup(a)][AddItem(b)][Bogus(c)]",
        "[AddItem(a long command line cut off at its end",
    };
    for (const char* Text : Cases)
        EXPECT_FALSE(progman::ParseProgmanCommands(Text).has_value()) << '"' << Text << '"';
}

TEST(ProgmanCommandsTest, OnlyAWhollyQuotedArgumentLosesItsQuotes) {
    EXPECT_EQ(progman::Unquoted("\"a,b\""), "a,b");
    EXPECT_EQ(progman::Unquoted("\"\""), "");
    // The stretch opened at index 0 closes at index 2, not at the last index 6, so the argument is
    // not one quoted stretch and stays as written.
    EXPECT_EQ(progman::Unquoted("\"a\" \"b\""), "\"a\" \"b\"");
    EXPECT_EQ(progman::Unquoted("Say \"hi\""), "Say \"hi\"");
    EXPECT_EQ(progman::Unquoted("\""), "\"");
}

// The Exec forms the freedesktop rules give: two levels of escaping, quotes only where needed.
TEST(ExecValueTest, EachArgumentIsQuotedAsTheDesktopEntryRulesRequire) {
    struct TCase {
        Strings Args;
        const char* Exec;
    };
    // The C++ literals add a further level of escaping to read through: the dollar case expects
    // the text "\\$HOME" with two backslashes. A percent sign is doubled but calls for no quotes
    // by itself; in "50% off" the blank does.
    const TCase Cases[] = {
        {{"/usr/bin/kelvarn"}, "/usr/bin/kelvarn"},
        {{"/opt/my app/x", "-a"}, "\"/opt/my app/x\" -a"},
        {{"x", ""}, "x \"\""},
        {{"x", "a\\b"}, "x \"a\\\\\\\\b\""}, // a literal backslash is four
        {{"x", "$HOME"}, "x \"\\\\$HOME\""}, // a literal dollar is \\$
        {{"x", "100%"}, "x 100%%"},
        {{"x", "50% off"}, "x \"50%% off\""},
        {{"x", "it's", "`id`", "a\"b"}, "x \"it's\" \"\\\\`id\\\\`\" \"a\\\\\"b\""},
        {{"x", "a=b", "f\xC3\xBCr", "..", "/"}, "x a=b f\xC3\xBCr .. /"},
        {{"x", "t\tb"}, "x \"t\\tb\""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(progman::ExecValue(Case.Args), Case.Exec) << Case.Exec;
}

TEST(StringValueTest, EdgeBlanksAndControlsAreEscapedAndComeBack) {
    const char* const Values[] = {" lead", "trail  ", "a\\b", "t\tb", "  ", "mid dle", "x\\sy"};
    const char* const Written[] = {"\\slead", "trail\\s\\s", "a\\\\b", "t\\tb",
                                   "\\s\\s",  "mid dle",     "x\\\\sy"};
    // Values sets the bound, so Written needs an entry at the same index for each value. The last
    // pair guards the order of unescaping: x\\sy must give a backslash and an s, not a blank.
    for (std::size_t I = 0; I < std::size(Values); ++I) {
        EXPECT_EQ(progman::EscapeStringValue(Values[I]), Written[I]);
        EXPECT_EQ(progman::UnescapeStringValue(Written[I]), Values[I]);
    }
}

TEST(MenuTextTest, ElementTextsAreReadBackSkippingComments) {
    const std::string Menu =
        "<Menu><!-- <Directory>old.directory</Directory> -->\n"
        "<Directory>\n  a&amp;b&#x41;.directory </Directory><Directory>c</Directory></Menu>";
    // ElementsAre fixes both number and order, so a text taken from the comment would fail. The
    // first result has its surrounding blanks trimmed, with &amp; read as & and &#x41; as A.
    EXPECT_THAT(progman::MenuElementTexts(Menu, "Directory"), ::testing::ElementsAre("a&bA.directory", "c"));
}

} // namespace

} // namespace install::progman
