// The read-ahead of the install pass and the sizes the space check prints.
#include "install_fixture.h"
#include "installer/passes/read_ahead.h"
#include "script/install_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

namespace install {
namespace {

namespace fs = std::filesystem;

// A terminal's one progress line fits its width: the file's name shortened in the middle, the counts kept
// while they fit; wide characters take two columns, control characters show as '?'.
TEST(TerminalProgressLineTest, FitsTheTerminalsWidth) {
    const std::string Japanese = "/home/me/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/kelvarn";
    const std::string Wide =
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // 12 columns
    struct TCase {
        std::string File;
        std::size_t Columns;
        std::string Line;
    };
    const TInstallProgress Half{{}, 20'000'000, 40'000'000, 3, 25};
    const std::vector<TCase> Cases = {
        {"/home/me/kelvarn/tutor/tuttxt.3", 80,
         "50% 3 of 25 files, 20.0 MB of 40.0 MB: /home/me/kelvarn/tutor/tuttxt.3"},
        {"/home/me/.local/share/kelvarn/tutor/tuttxt.3", 60,
         "50% 3 of 25 files, 20.0 MB of 40.0 MB: /home/me.../tuttxt.3"},
        {"/a/b", 20, "50% 3 of... 40.0 MB"},
        {Japanese, 50, "50% 3 of 25 files, 20.0 MB of 40.0 MB: /ho...varn"},
        {Japanese, 60, "50% 3 of 25 files, 20.0 MB of 40.0 MB: /home/me.../kelvarn"},
        {Wide, 50, "50% 3 of 25 files, 20.0 MB of 40.0 MB: \xE6\x97\xA5...\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"/home/line\nend", 80, "50% 3 of 25 files, 20.0 MB of 40.0 MB: /home/line?end"},
        {"/x", 1, ""},
    };
    for (const TCase& Case : Cases) {
        TInstallProgress Step = Half;
        Step.File = Case.File;
        EXPECT_EQ(TerminalProgressLine(Step, Case.Columns), Case.Line) << Case.File << " in " << Case.Columns;
    }
}

TEST(FormatSizeTest, SizesAsAPersonReadsThem) {
    for (const auto& [Bytes, Text] : std::vector<std::pair<std::uint64_t, std::string>>{
             {0, "0 bytes"},
             {1, "1 byte"},
             {999, "999 bytes"},
             {1000, "1.0 kB"},
             {1048576, "1.0 MB"},
             {12'500'000, "12.5 MB"},
             {999'999, "1.0 MB"},
             {3'200'000'000, "3.2 GB"},
         })
        EXPECT_EQ(FormatSize(Bytes), Text) << Bytes;
}

// The read-ahead of the fixture's script, from the end of its defaults, as an install pass into InstallDir
// with icons wanted.
class ReadAheadTest : public TInstallFixture {
protected:
    // Carries out nothing: the start-up pass's assignments are all the read-ahead needs.
    class TNoCommands final : public TInstallCommands {
        void CopyFiles(const std::string& /*Pattern*/, const std::string& /*Folder*/) override {}
        void MakeFolder(const std::string& /*Path*/) override {}
        void AddProgramItem(const std::string& /*CommandLine*/, const std::string& /*Name*/) override {}
        void DeleteFile(const std::string& /*Path*/) override {}
        void RunProgram(const std::string& /*Folder*/, const std::string& /*CommandLine*/) override {}
    };

    TReadAhead ReadAheadOf(const std::string& InstallDir) {
        const std::string Text = ReadFile(Path("src/manifest"));
        TLexer Lexer;
        Lexer.OpenSource(std::make_unique<TStringLineSource>(Text));
        TVarTab VarTab;
        TInstallState State;
        TNoCommands Commands;
        TInstallScript Script(Lexer, VarTab, State, Commands);
        VarTab.PutVar("srcdir", SrcDir());
        Script.ReadConfig(ssDefaults);
        const TLexerMark Mark = Lexer.Mark();
        State.InstallDir = InstallDir;
        State.MakeIcons = true;
        VarTab.PutVar("dstdir", InstallDir);
        const std::string Source = SrcDir();
        return ReadAhead({Text, Mark, VarTab, State, Source});
    }
};

// The read-ahead counts what the install section copies: an SZDD file by its expanded length, a plain file
// by its size; hidden files and copies of other sections count nothing.
TEST_F(ReadAheadTest, CountsTheInstallSectionsCopies) {
    std::string Szdd = "SZDD\x88\xF0\x27\x33"
                       "A";
    Szdd += '\0';
    Szdd += std::string("\x88\x13\x00\x00", 4); // 5000 bytes expanded
    Szdd += "data";
    WriteFile(Path("src/packed.dat"), Szdd);
    WriteFile(Path("src/plain.txt"), "0123456789");
    WriteFile(Path("src/.hidden"), "never copied");
    WriteFile(Path("src/data/one.txt"), "123");
    WriteManifest("defaults\n$sub = data\ncopy plain.txt\nend\n"
                  "install\ncopy packed.dat\ncopy *.*\ncopy $sub/*.txt $dstdir/$sub\nend\n"
                  "uninstall\ncopy plain.txt\nend\n");
    const std::string Dst = Path("dst").string();
    const TCopyEstimate Estimate = ReadAheadOf(Dst).Copies;
    // packed.dat twice (alone and in *.*), plain.txt and manifest in *.*, one.txt into the subfolder.
    const std::uint64_t Manifest = fs::file_size(Path("src/manifest"));
    EXPECT_EQ(Estimate.Bytes, 5000 + 5000 + 10 + Manifest + 3);
    EXPECT_EQ(Estimate.Files, 5u);
    ASSERT_EQ(Estimate.Folders.size(), 2u);
    EXPECT_EQ(Estimate.Folders[0].Path, Dst);
    EXPECT_EQ(Estimate.Folders[1].Path, Dst + "/data");
    EXPECT_EQ(Estimate.Folders[1].Bytes, 3u);
}

// What a statement would fail with is found before the first statement runs; a source a run statement may
// make is looked for only when its copy runs, and the items are counted for the group.
TEST_F(ReadAheadTest, FindsWhatAStatementWouldFailWith) {
    WriteFile(Path("src/here.txt"), "here");
    const std::string Long(250, 'x');
    struct TCase {
        const char* Install;
        const char* Error; // a part of the message; empty: no error
    };
    for (const TCase& Case : {
             TCase{"copy here.txt\ncopy missing.txt\n", "missing.txt\" not found"},
             TCase{"run true\ncopy made-by-run.txt\n", ""},
             TCase{"icon \"Bad [name\" prog\n", "it holds \"[\""},
             TCase{"icon Name \"prog)]x\"\n", "it holds \")]\""},
             TCase{"mkdir $long$long\n", "is longer than 255 characters"},
             TCase{"$n = 99999999999\n", "is not a valid integer value"},
         }) {
        SCOPED_TRACE(Case.Install);
        WriteManifest("defaults\n$long = " + Long + "\nend\ninstall\n" + Case.Install + "end\n");
        if (*Case.Error == '\0') {
            EXPECT_NO_THROW(ReadAheadOf(Path("dst").string()));
            continue;
        }
        EXPECT_THAT([&] { ReadAheadOf(Path("dst").string()); },
                    ::testing::ThrowsMessage<std::runtime_error>(::testing::HasSubstr(Case.Error)));
    }
    WriteManifest("defaults\nend\ninstall\nicon A a\nicon B b\nicon c\nend\n");
    EXPECT_EQ(ReadAheadOf(Path("dst").string()).Items, 2u);
}

} // namespace
} // namespace install
