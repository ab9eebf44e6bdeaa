// The install log's text, the read-ahead of the install pass and the sizes the space check prints.
#include "install_fixture.h"
#include "installer/install_estimate.h"
#include "installer/install_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace install {
namespace {

namespace fs = std::filesystem;

// Checks three pieces of the installer that need no installed program. The log tests build a
// TInstallLog in memory, turn it into text, parse it back and merge two of them, with the helper
// below giving each file record the same size, mode and 64-digit digest, so that records differ by
// path unless a test changes one. The size test is a plain table. The estimate test needs real
// files and a script, which it writes under the fixture's temporary root before it calls
// EstimateCopies.
TWrittenFile Written(const std::string& Path) {
    return TWrittenFile{Path, 12, 0755, std::string(64, 'a')};
}

TEST(InstallLogTest, ReadsBackWhatItWroteWithPathsOfEveryKind) {
    TInstallLog Log;
    Log.Product = "Odd \"Product\"";
    Log.Time = "2026-12-21 13:00:00 +0000";
    Log.Folder = "/home/u/My Apps";
    Log.DstDir = "~/My Apps";
    Log.Group = "Games";
    // A backslash in a path has to be escaped too, or it would read back as the start of an
    // escape.
    Log.FoldersMade = {"/home/u/My Apps", "/home/u/My Apps/back\\slash"};
    Log.Files = {Written("/home/u/My Apps/two\nlines"), Written("/home/u/My Apps/\xff\xfe not UTF-8"),
                 Written("/home/u/My Apps/gr\xc3\xbc\xc3\x9f"), Written("/home/u/My Apps/tab\there")};
    Log.MenuFiles = {Written("/home/u/.local/share/applications/install-games-x.desktop")};

    const std::string Text = InstallLogText(Log);
    // Records end at a newline, so the one inside the first file's path must be written as an
    // escape and add nothing to this count.
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 14); // a header, 13 records
    EXPECT_THAT(Text, ::testing::HasSubstr("file 0755 12 " + std::string(64, 'a') +
                                           " /home/u/My Apps/two\\nlines\n"));
    // Bytes that are not valid UTF-8 become hex escapes, while the valid two-byte letters of the
    // next check stay as they are.
    EXPECT_THAT(Text, ::testing::HasSubstr("/home/u/My Apps/\\xff\\xfe not UTF-8\n"));
    EXPECT_THAT(Text, ::testing::HasSubstr("/home/u/My Apps/gr\xc3\xbc\xc3\x9f\n"));

    const auto Back = ParseInstallLog(Text);
    ASSERT_TRUE(Back.has_value());
    EXPECT_EQ(Back->Product, Log.Product);
    EXPECT_EQ(Back->Folder, Log.Folder);
    EXPECT_EQ(Back->DstDir, Log.DstDir);
    EXPECT_EQ(Back->Group, Log.Group);
    EXPECT_EQ(Back->FoldersMade, Log.FoldersMade);
    // Stops the test on a wrong count, since the loop indexes both lists.
    ASSERT_EQ(Back->Files.size(), Log.Files.size());
    for (std::size_t I = 0; I < Log.Files.size(); ++I) {
        EXPECT_EQ(Back->Files[I].Path, Log.Files[I].Path);
        EXPECT_EQ(Back->Files[I].Mode, 0755u);
        EXPECT_EQ(Back->Files[I].Size, 12u);
    }
    ASSERT_EQ(Back->MenuFiles.size(), 1u);
    EXPECT_EQ(Back->MenuFiles[0].Path, Log.MenuFiles[0].Path);
}

TEST(InstallLogTest, TextThatIsNoCompleteLogIsRefused) {
    const std::string Sha(64, 'b');
    const std::string Good = "format 1\nfolder /x\nfile 0644 3 " + Sha + " /x/a\n";
    // The base text must parse, so that a refusal below comes from the one change made to it.
    ASSERT_TRUE(ParseInstallLog(Good).has_value());
    for (const std::string& Text : std::vector<std::string>{
             "", "format 2\nfolder /x\n", "folder /x\n",
             "format 1\n",                                          // no folder
             Good.substr(0, Good.size() - 1),                       // last record cut short
             "format 1\nfolder /x\nfile 0644 3 abc /x/a\n",         // digest too short
             "format 1\nfolder /x\nfile 0999 3 " + Sha + " /x/a\n", // not an octal mode
             "format 1\nfolder /x\nfile 0644 3 " + Sha + "\n",      // no path
             "format 1\nfolder /x\\q\n",                            // unknown escape
         })
        EXPECT_FALSE(ParseInstallLog(Text).has_value()) << Text;
}

TEST(InstallLogTest, AnUpdateKeepsWhatTheOlderInstallMadeAndTheNewOneDidNotTouch) {
    TInstallLog Older, Newer;
    Older.FoldersMade = {"/a", "/a/old"};
    Older.Files = {Written("/a/kept"), Written("/a/both")};
    Newer.FoldersMade = {"/a/new"};
    Newer.Files = {Written("/a/both"), Written("/a/new/file")};
    // Differs from the 12 of the older record, so the merged size tells which of the two records
    // for /a/both won.
    Newer.Files[0].Size = 99;
    const TInstallLog Merged = MergeInstallLogs(Older, Newer);
    EXPECT_THAT(Merged.FoldersMade, ::testing::ElementsAre("/a", "/a/old", "/a/new"));
    ASSERT_EQ(Merged.Files.size(), 3u);
    EXPECT_EQ(Merged.Files[0].Path, "/a/kept");
    EXPECT_EQ(Merged.Files[1].Path, "/a/both");
    EXPECT_EQ(Merged.Files[1].Size, 99u);
    EXPECT_EQ(Merged.Files[2].Path, "/a/new/file");
}

TEST(FormatSizeTest, SizesAsAPersonReadsThem) {
    // Units step by 1000, not 1024: 1048576 is 1.048 million and prints as 1.0 MB. 999'999 would
    // round to 1000.0 kB, so it has to move up to the next unit.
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

class EstimateTest : public TInstallFixture {};

// The read-ahead counts what the install section copies: an SZDD file by its expanded length, a plain file
// by its size; hidden files and copies of other sections count nothing.
TEST_F(EstimateTest, CountsTheInstallSectionsCopies) {
    // The literal is split because A is a hex digit and would otherwise be read as part of the
    // \x33 escape.
    std::string Szdd = "SZDD\x88\xF0\x27\x33"
                       "A";
    // Added as a character, since a zero byte inside a plain literal would end the string there.
    Szdd += '\0';
    // The length argument keeps the two zero bytes. Low byte first, 88 13 is 0x1388, or 5000; the
    // four bytes of data that follow could not expand to that, so the estimate must take it from
    // the header.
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
    const TCopyEstimate Estimate = EstimateCopies(SrcDir() + "manifest", {SrcDir(), "/home", Dst, "G"});
    // packed.dat twice (alone and in *.*), plain.txt and manifest in *.*, one.txt into the subfolder.
    const std::uint64_t Manifest = fs::file_size(Path("src/manifest"));
    // Counting the copy lines of the defaults or uninstall section would add 10 bytes each, and
    // .hidden another 12.
    EXPECT_EQ(Estimate.Bytes, 5000 + 5000 + 10 + Manifest + 3);
    EXPECT_EQ(Estimate.Files, 5u);
    ASSERT_EQ(Estimate.Folders.size(), 2u);
    EXPECT_EQ(Estimate.Folders[0].Path, Dst);
    EXPECT_EQ(Estimate.Folders[1].Path, Dst + "/data");
    EXPECT_EQ(Estimate.Folders[1].Bytes, 3u);
}

} // namespace
} // namespace install
