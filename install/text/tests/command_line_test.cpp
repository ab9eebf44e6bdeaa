// Command lines as both the run statement and the menu's launchers take them apart.
#include "text/command_line.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace install {

namespace {

using Words = std::vector<std::string>;

struct TSplitCase {
    const char* CommandLine;
    Words Expected;
    friend void PrintTo(const TSplitCase& Case, std::ostream* Out) { *Out << '"' << Case.CommandLine << '"'; }
};

class SplitCommandLineTest : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitCommandLineTest, BlanksSeparateAndQuotesGroup) {
    EXPECT_EQ(SplitCommandLine(GetParam().CommandLine), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SplitCommandLineTest,
                         ::testing::Values(TSplitCase{"", {}}, TSplitCase{" \t ", {}},
                                           TSplitCase{"prog", {"prog"}},
                                           TSplitCase{"  prog \t a   b ", {"prog", "a", "b"}},
                                           TSplitCase{"\"my prog\" \"two words\"", {"my prog", "two words"}},
                                           TSplitCase{"\"/opt/my app/x\" -a", {"/opt/my app/x", "-a"}},
                                           TSplitCase{"prog a\"b c\"d", {"prog", "ab cd"}},
                                           TSplitCase{"prog \"\" x", {"prog", "", "x"}},
                                           TSplitCase{"prog \"open to the end", {"prog", "open to the end"}},
                                           TSplitCase{"prog, with a comma", {"prog,", "with", "a", "comma"}},
                                           TSplitCase{"prog 'single' back\\slash $HOME 100%",
                                                      {"prog", "'single'", "back\\slash", "$HOME", "100%"}}));

// The program name is a path ('\' becomes '/'), the arguments stay as written; a command line that names an
// executable file as a whole is that program alone, blanks and commas included. A typed backslash
// (TypedBackslash) is a '\' wherever it stands.
TEST(CommandWordsTest, WholeProgramOrSplitWithTheProgramAsAPath) {
    const std::set<std::string> Executables = {"/opt/My Games, old/prog", "/bin/run me",
                                               "/opt/My Games, old\\/prog"};
    const auto IsExecutable = [&](const std::string& Path) { return Executables.contains(Path); };
    struct TCase {
        const char* CommandLine;
        Words Expected;
    };
    for (const TCase& Case : {
             TCase{"C:\\APP\\prog.exe C:\\data", {"C:/APP/prog.exe", "C:\\data"}},
             TCase{"  /opt/My Games, old/prog ", {"/opt/My Games, old/prog"}},
             TCase{"\\opt\\My Games, old\\prog", {"/opt/My Games, old/prog"}},
             TCase{"/bin/run me", {"/bin/run me"}},
             TCase{"/bin/run me too", {"/bin/run", "me", "too"}},
             TCase{"\"/bin/run me\" now", {"/bin/run me", "now"}},
             TCase{" ", {}},
             // A '\' typed into a folder stays one, in the program and in the arguments.
             TCase{"/home/a\xEF\xB7\x90"
                   "b\\x/prog \"/home/a\xEF\xB7\x90"
                   "b\"",
                   {"/home/a\\b/x/prog", "/home/a\\b"}},
             TCase{"/opt/My Games, old\xEF\xB7\x90/prog", {"/opt/My Games, old\\/prog"}},
         }) {
        EXPECT_EQ(CommandWords(Case.CommandLine, IsExecutable), Case.Expected) << Case.CommandLine;
    }
}

} // namespace

} // namespace install
