// The install log's text.
#include "installer/journal/install_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace install {
namespace {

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
    Log.FoldersMade = {"/home/u/My Apps", "/home/u/My Apps/back\\slash"};
    Log.Files = {Written("/home/u/My Apps/two\nlines"), Written("/home/u/My Apps/\xff\xfe not UTF-8"),
                 Written("/home/u/My Apps/gr\xc3\xbc\xc3\x9f"), Written("/home/u/My Apps/tab\there")};
    Log.MenuFiles = {Written("/home/u/.local/share/applications/install-games-x.desktop")};

    const std::string Text = InstallLogText(Log);
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 14); // a header, 13 records
    EXPECT_THAT(Text, ::testing::HasSubstr("file 0755 12 " + std::string(64, 'a') +
                                           " /home/u/My Apps/two\\nlines\n"));
    EXPECT_THAT(Text, ::testing::HasSubstr("/home/u/My Apps/\\xff\\xfe not UTF-8\n"));
    EXPECT_THAT(Text, ::testing::HasSubstr("/home/u/My Apps/gr\xc3\xbc\xc3\x9f\n"));

    const auto Back = ParseInstallLog(Text);
    ASSERT_TRUE(Back.has_value());
    EXPECT_EQ(Back->Product, Log.Product);
    EXPECT_EQ(Back->Folder, Log.Folder);
    EXPECT_EQ(Back->DstDir, Log.DstDir);
    EXPECT_EQ(Back->Group, Log.Group);
    EXPECT_EQ(Back->FoldersMade, Log.FoldersMade);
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
    Newer.Files[0].Size = 99;
    const TInstallLog Merged = MergeInstallLogs(Older, Newer);
    EXPECT_THAT(Merged.FoldersMade, ::testing::ElementsAre("/a", "/a/old", "/a/new"));
    ASSERT_EQ(Merged.Files.size(), 3u);
    EXPECT_EQ(Merged.Files[0].Path, "/a/kept");
    EXPECT_EQ(Merged.Files[1].Path, "/a/both");
    EXPECT_EQ(Merged.Files[1].Size, 99u);
    EXPECT_EQ(Merged.Files[2].Path, "/a/new/file");
}

} // namespace
} // namespace install
