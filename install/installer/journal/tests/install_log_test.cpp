// The install log's text.
#include "installer/journal/install_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace install {
namespace {

// A file entry with fixed size, mode and digest, so that tests differ in the path alone. The
// digest is 64 characters long and made of a hex digit, as ParseInstallLog demands.
TWrittenFile Written(const std::string& Path) {
    return TWrittenFile{Path, 12, 0755, std::string(64, 'a')};
}

// Writes a log, checks parts of the text itself, then parses it and compares. Checking the text as
// well matters: an escaping mistake made alike in writing and reading would pass a plain round
// trip.
TEST(InstallLogTest, ReadsBackWhatItWroteWithPathsOfEveryKind) {
    TInstallLog Log;
    Log.Product = "Odd \"Product\"";
    Log.Time = "2026-12-21 13:00:00 +0000";
    Log.Folder = "/home/u/My Apps";
    Log.DstDir = "~/My Apps";
    Log.Group = "Games";
    // The backslash in the second folder has to be doubled in the text, or reading it back would
    // meet the unknown escape "\s".
    Log.FoldersMade = {"/home/u/My Apps", "/home/u/My Apps/back\\slash"};
    // These paths try what could upset a line format: two blanks in a row, bytes that are not
    // UTF-8, letters of two bytes each, and a name starting with "#".
    Log.Files = {Written("/home/u/My Apps/two  blanks"), Written("/home/u/My Apps/\xff\xfe not UTF-8"),
                 Written("/home/u/My Apps/gr\xc3\xbc\xc3\x9f"), Written("/home/u/My Apps/#not a comment")};
    Log.MenuFiles = {Written("/home/u/.local/share/applications/install-games-x.desktop")};

    const std::string Text = InstallLogText(Log);
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 14); // a header, 13 records
    // The path stands last in its record, so its two blanks are kept as they are and need no
    // escape.
    EXPECT_THAT(Text, ::testing::HasSubstr("file 0755 12 " + std::string(64, 'a') +
                                           " /home/u/My Apps/two  blanks\n"));
    // Each bad byte becomes four plain characters, while the valid UTF-8 in the next check is
    // written unchanged.
    EXPECT_THAT(Text, ::testing::HasSubstr("/home/u/My Apps/\\xff\\xfe not UTF-8\n"));
    EXPECT_THAT(Text, ::testing::HasSubstr("/home/u/My Apps/gr\xc3\xbc\xc3\x9f\n"));

    const auto Back = ParseInstallLog(Text);
    ASSERT_TRUE(Back.has_value());
    EXPECT_EQ(Back->Product, Log.Product);
    EXPECT_EQ(Back->Folder, Log.Folder);
    EXPECT_EQ(Back->DstDir, Log.DstDir);
    EXPECT_EQ(Back->Group, Log.Group);
    EXPECT_EQ(Back->FoldersMade, Log.FoldersMade);
    // An ASSERT, since the loop below indexes both lists and would read past the end of a shorter
    // one.
    ASSERT_EQ(Back->Files.size(), Log.Files.size());
    for (std::size_t I = 0; I < Log.Files.size(); ++I) {
        EXPECT_EQ(Back->Files[I].Path, Log.Files[I].Path);
        EXPECT_EQ(Back->Files[I].Mode, 0755u);
        EXPECT_EQ(Back->Files[I].Size, 12u);
    }
    ASSERT_EQ(Back->MenuFiles.size(), 1u);
    EXPECT_EQ(Back->MenuFiles[0].Path, Log.MenuFiles[0].Path);
}

// Text that is not a log of this format, strictly, is no log at all: uninstall then removes nothing. The
// problem names the line.
TEST(InstallLogTest, TextThatIsNoCompleteLogIsRefused) {
    const std::string Sha(64, 'b');
    const std::string Start = "format 1\nfolder /x\n";
    const std::string Good = Start + "file 0644 3 " + Sha + " /x/a\n";
    // The unchanged text must parse first; otherwise the cases derived from it could be refused
    // for a reason they all share.
    ASSERT_TRUE(ParseInstallLog(Good).has_value());
    struct TCase {
        std::string Text;
        std::string Problem;
    };
    // Most cases spoil one thing in a good log. The values sit just past a limit: "g" follows the
    // last hex digit, 0999 has digits that octal lacks, 10000 is one more than 7777. Signs are
    // refused even on numbers that would otherwise fit. The control characters are written as
    // valid escapes, so they show that the path is judged by what it unescapes to, not by its text
    // in the file.
    for (const TCase& Case : std::vector<TCase>{
             {"", "it has no \"format 1\" line"},
             {"format 2\nfolder /x\n", "line 1: it is not \"format 1\""},
             {"folder /x\n", "line 1: it is not \"format 1\""},
             {"format 1\n", "it names no folder"},
             {Good.substr(0, Good.size() - 1), "line 3: it has no line end"},
             {Start + "file 0644 3 abc /x/a\n", "line 3: its digest is not 64 hex digits"},
             {Start + "file 0644 3 " + std::string(64, 'g') + " /x/a\n",
              "line 3: its digest is not 64 hex digits"},
             {Start + "file 0999 3 " + Sha + " /x/a\n", "line 3: its mode is not 0 to 7777 in octal"},
             {Start + "file -644 3 " + Sha + " /x/a\n", "line 3: its mode is not 0 to 7777 in octal"},
             {Start + "file 10000 3 " + Sha + " /x/a\n", "line 3: its mode is not 0 to 7777 in octal"},
             {Start + "file 0644 -3 " + Sha + " /x/a\n", "line 3: its size is not a number of bytes"},
             {Start + "file 0644 +3 " + Sha + " /x/a\n", "line 3: its size is not a number of bytes"},
             {Start + "file 0644 3 " + Sha + "\n", "line 3: it is not \"mode size sha256 path\""},
             {Start + "file 0644 3 " + Sha + " /x/thesis.txt\\x00.menu\n",
              "line 3: its path holds a control character"},
             {Start + "menu 0644 3 " + Sha + " /x/a\\nb\n", "line 3: its path holds a control character"},
             {Start + "mkdir /x/\\x1b\n", "line 3: its path holds a control character"},
             {Start + "replaced \n", "line 3: its path is empty"},
             {"format 1\nfolder /x\\q\n", "line 2: it holds an escape that is not \\\\, \\n, \\r or \\xHH"},
         }) {
        // Made anew for each case, so a message left by the case before cannot satisfy the
        // comparison.
        std::string Problem;
        EXPECT_FALSE(ParseInstallLog(Case.Text, &Problem).has_value()) << Case.Text;
        EXPECT_EQ(Problem, Case.Problem) << Case.Text;
    }
}

// Both logs list "/a/both", and each also has a file of its own, which covers the three ways a
// path can occur in a merge.
TEST(InstallLogTest, AnUpdateKeepsWhatTheOlderInstallMadeAndTheNewOneDidNotTouch) {
    TInstallLog Older, Newer;
    Older.FoldersMade = {"/a", "/a/old"};
    Older.Files = {Written("/a/kept"), Written("/a/both")};
    Newer.FoldersMade = {"/a/new"};
    Newer.Files = {Written("/a/both"), Written("/a/new/file")};
    // A size other than the 12 that Written gives tells the newer entry for "/a/both" from the
    // older one.
    Newer.Files[0].Size = 99;
    const TInstallLog Merged = MergeInstallLogs(Older, Newer);
    // The older folders come first, which keeps "/a" ahead of "/a/new", its child from the newer
    // log.
    EXPECT_THAT(Merged.FoldersMade, ::testing::ElementsAre("/a", "/a/old", "/a/new"));
    // Three entries from four: the shared path is listed once, with the newer size, after the file
    // that the older log alone has.
    ASSERT_EQ(Merged.Files.size(), 3u);
    EXPECT_EQ(Merged.Files[0].Path, "/a/kept");
    EXPECT_EQ(Merged.Files[1].Path, "/a/both");
    EXPECT_EQ(Merged.Files[1].Size, 99u);
    EXPECT_EQ(Merged.Files[2].Path, "/a/new/file");
}

} // namespace
} // namespace install
