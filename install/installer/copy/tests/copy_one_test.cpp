// CopyOne's paths and clean-up, and the copy command's folder search with its wildcards and subfolders.
#include "installer/copy/copy.h"
#include "installer/copy/folder_search.h"
#include "script/script_text.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace install {

namespace {

// Each test gets a fresh source and destination folder. The source holds ordinary files beside
// entries that a copy must skip: a hidden name, a folder and a pipe. The tests call CopyOne and
// then judge it by what the two folders hold. "manifest" and "MANIFEST" must be two files, so the
// temporary folder needs a case-sensitive file system.
class CopyOneTest : public ::testing::Test {
protected:
    TTempFolder Src;
    TTempFolder Dst;
    // Must stay below Src: members are initialised in the order of declaration, and this one reads
    // Src.Path().
    std::string SrcDir = Src.Path() + "/"; // as the installer's own folder is written: with its final '/'

    void SetUp() override {
        WriteFile(Src / "a.txt", "alpha");
        WriteFile(Src / "manifest", "script");
        WriteFile(Src / "MANIFEST", "SCRIPT");
        WriteFile(Src / ".hidden", "hidden");
        std::filesystem::create_directory(Src / "folder");
        ::mkfifo((Src / "pipe").c_str(), 0600);
    }
};

TEST_F(CopyOneTest, DestinationPathWithOrWithoutFinalSeparator) {
    for (const std::string& DstDir :
         {Dst.Path(), Dst.Path() + "/", Dst.Path() + "\\", Dst.Path() + "\\sub\\"}) {
        SCOPED_TRACE(DstDir);
        // Emptied for each spelling, so that a.txt from the round before cannot satisfy the check;
        // create_directories then makes both Dst and its "sub" again.
        std::filesystem::remove_all(Dst.Path());
        std::filesystem::create_directories(Dst / "sub");
        CopyOne(DstDir, SrcDir, "a.txt");
        // Only the fourth spelling ends in "sub\", and there the file must land inside the
        // subfolder. To Linux a backslash is an ordinary character in a name, so this works only
        // if CopyOne treats it as a separator.
        const std::string Expected = DstDir.ends_with("sub\\") ? Dst / "sub/a.txt" : Dst / "a.txt";
        EXPECT_EQ(ReadFile(Expected), "alpha");
    }
}

TEST_F(CopyOneTest, SourceFolderWithBackslashes) {
    std::filesystem::create_directory(Src / "data");
    WriteFile(Src / "data/b.txt", "beta");
    CopyOne(Dst.Path(), SrcDir + "data\\", "b.txt");
    EXPECT_EQ(ReadFile(Dst / "b.txt"), "beta");
}

TEST_F(CopyOneTest, CleanupDeletesTheSourceButNeverTheScript) {
    // The first member asks for the source to be deleted after the copy, the second is the
    // progress hook, here none.
    const TCopyOptions Cleanup{true, {}};
    for (const char* Name : {"a.txt", "manifest", "MANIFEST"}) {
        CopyOne(Dst.Path(), SrcDir, Name, Cleanup);
    }
    // All three files arrive: the exception for the script concerns the deletion alone, not the
    // copy.
    EXPECT_EQ(Listing(Dst.Path()), (std::set<std::string>{"a.txt", "manifest", "MANIFEST"}));
    EXPECT_FALSE(Exists(Src / "a.txt"));
    EXPECT_EQ(ReadFile(Src / "manifest"), "script");
    EXPECT_EQ(ReadFile(Src / "MANIFEST"), "SCRIPT");
}

TEST_F(CopyOneTest, WithoutCleanupTheSourceStays) {
    CopyOne(Dst.Path(), SrcDir, "a.txt");
    EXPECT_EQ(ReadFile(Src / "a.txt"), "alpha");
}

TEST_F(CopyOneTest, NothingIsCopiedOntoItself) {
    const TCopyOptions Cleanup{true, {}};
    // Clean-up is on, so a copy onto itself that went on to delete its source would lose the only
    // file there is.
    CopyOne(SrcDir, SrcDir, "a.txt", Cleanup);
    // The same folder spelt without its final '/', and through a link: still the same file, so nothing is
    // lost.
    CopyOne(Src.Path(), SrcDir, "a.txt", Cleanup);
    // Through the link the two paths differ as text yet lead to one file, so comparing the path
    // strings would not be enough.
    std::filesystem::create_directory_symlink(Src.Path(), Dst / "link");
    CopyOne(Dst / "link", SrcDir, "a.txt", Cleanup);
    EXPECT_EQ(ReadFile(Src / "a.txt"), "alpha");
}

TEST_F(CopyOneTest, OnlyOrdinaryFilesAreCopied) {
    const TCopyOptions Cleanup{true, {}};
    // An exception from one of these calls would fail the test, so each name must be passed over
    // quietly, the missing one too. Reading the pipe like a file could hang, because a blocking
    // open waits for a writer.
    for (const char* Name : {"missing.txt", ".hidden", "folder", "pipe"}) {
        CopyOne(Dst.Path(), SrcDir, Name, Cleanup);
    }
    EXPECT_TRUE(Listing(Dst.Path()).empty());
    // Clean-up was asked for, but an entry that was not copied must not be deleted either.
    EXPECT_TRUE(Exists(Src / ".hidden"));
    EXPECT_TRUE(Exists(Src / "folder"));
}

TEST_F(CopyOneTest, FailedCopyKeepsTheSource) {
    const TCopyOptions Cleanup{true, {}};
    // The deletion may come only after a copy that succeeded; here the destination folder does not
    // exist.
    EXPECT_THROW(CopyOne(Dst / "no-such-folder", SrcDir, "a.txt", Cleanup), ECopyError);
    EXPECT_EQ(ReadFile(Src / "a.txt"), "alpha");
}

// --- wildcards
// ----------------------------------------------------------------------------------------------

// Text in quotes, bytes outside printable ASCII as \xNN.
std::string Printable(std::string_view Text) {
    std::string Result = "\"";
    for (const char C : Text) {
        // Where char is signed, a byte such as 0xC9 is negative and would give a wrong index into
        // Hex below. As unsigned, 0xC9 gives Hex[12] and Hex[9], so the text becomes \xC9.
        const auto Byte = static_cast<unsigned char>(C);
        if (Byte >= 0x20 && Byte < 0x7F) {
            Result += C;
        } else {
            constexpr char Hex[] = "0123456789ABCDEF";
            Result += "\\x";
            Result += Hex[Byte >> 4];
            Result += Hex[Byte & 0xF];
        }
    }
    return Result + "\"";
}

struct TWildcardCase {
    const char* Pattern;
    const char* Name;
    bool Matches;
    // GoogleTest finds this function through the argument's type and uses it to show the case.
    friend void PrintTo(const TWildcardCase& Case, std::ostream* Out) {
        *Out << Printable(Case.Pattern) << " against " << Printable(Case.Name);
    }
};

class WildcardTest : public ::testing::TestWithParam<TWildcardCase> {};

TEST_P(WildcardTest, Matches) {
    EXPECT_EQ(MatchesWildcard(GetParam().Pattern, GetParam().Name), GetParam().Matches)
        << GetParam().Pattern << " against " << GetParam().Name;
}

// Some rows guard special points. The pattern with many stars makes a matcher that tries every
// split do a great deal of work before it can say no. "readme.*" takes "README" but not "readmes",
// so only the ".*" may be absent. In the last row the bytes C9 and E9 must differ, so letter case
// is ignored for ASCII only.
INSTANTIATE_TEST_SUITE_P(
    Table, WildcardTest,
    ::testing::Values(
        // literal names, letters in any case
        TWildcardCase{"readme.txt", "readme.txt", true}, TWildcardCase{"README.TXT", "readme.txt", true},
        TWildcardCase{"readme.txt", "readme.txt2", false}, TWildcardCase{"readme.txt", "readme.tx", false},
        TWildcardCase{"", "", true}, TWildcardCase{"", "a", false},
        // '*' takes any run, also none
        TWildcardCase{"*", "anything.at.all", true}, TWildcardCase{"*.txt", "a.TXT", true},
        TWildcardCase{"*.txt", ".txt", true}, TWildcardCase{"*.txt", "a.txt.bak", false},
        TWildcardCase{"a*b*c", "aXXbYYbZc", true}, TWildcardCase{"a*b*c", "aXXcYYb", false},
        TWildcardCase{"**x", "x", true},
        TWildcardCase{"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        // '?' takes exactly one character
        TWildcardCase{"?.txt", "a.txt", true}, TWildcardCase{"?.txt", ".txt", false},
        TWildcardCase{"tutor.?", "tutor.7", true}, TWildcardCase{"tutor.?", "tutor.10", false},
        // a pattern ending in ".*" also matches a name with no dot
        TWildcardCase{"*.*", "kelvarn", true}, TWildcardCase{"*.*", "a.b", true},
        TWildcardCase{"readme.*", "README", true}, TWildcardCase{"readme.*", "readme.md", true},
        TWildcardCase{"readme.*", "readmes", false}, TWildcardCase{"tut*.*", "tutor", true},
        // hidden names are found like any other
        TWildcardCase{"*", ".hidden", true}, TWildcardCase{"*.*", ".hidden", true},
        // other bytes compare exactly
        TWildcardCase{"\xC9t\xE9", "\xC9t\xE9", true}, TWildcardCase{"\xC9t\xE9", "\xE9t\xE9", false}));

// --- the copy command
// ---------------------------------------------------------------------------------------

class CopyFilesTest : public CopyOneTest {
protected:
    void SetUp() override {
        // GoogleTest calls only the most derived SetUp, so the files of the base fixture have to
        // be asked for here.
        CopyOneTest::SetUp();
        WriteFile(Src / "b.TXT", "bravo");
        WriteFile(Src / "kelvarn", "program");
        std::filesystem::create_directory(Src / "data");
        WriteFile(Src / "data/a.txt", "data alpha");
        WriteFile(Src / "data/c.txt", "data charlie");
        WriteFile(Src / "data/d.bin", "data delta");
        // A folder whose real name contains a star; as a wildcard the same text would also match
        // "data".
        std::filesystem::create_directory(Src / "d*");
        WriteFile(Src / "d*/e.txt", "literal folder");
    }

    // The names CopyFiles copies, in the order it copies them, and what Dst then holds.
    std::vector<std::string> Copied(const std::string& Pattern, bool Cleanup = false) {
        std::vector<std::string> Sources;
        const TCopyOptions Options{Cleanup, [&](const TCopyProgress& Step) {
                                       // The first report for a file has BytesDone 0, so each file
                                       // is listed once, however many blocks follow.
                                       if (Step.BytesDone == 0) {
                                           // Cuts off the source folder and leaves the name with
                                           // its subfolder, such as "data/a.txt".
                                           Sources.emplace_back(Step.SrcPath.substr(SrcDir.size()));
                                       }
                                   }};
        CopyFiles(SrcDir, Pattern, Dst.Path(), Options);
        return Sources;
    }
};

using Names = std::vector<std::string>;

TEST_F(CopyFilesTest, StarDotStarCopiesEveryOrdinaryFileInNameOrder) {
    // The order is that of the byte values, so "MANIFEST" comes before "a.txt". The wildcard
    // itself matches ".hidden", as the table above shows, so it is the copy command that leaves
    // hidden files out.
    EXPECT_EQ(Copied("*.*"), (Names{"MANIFEST", "a.txt", "b.TXT", "kelvarn", "manifest"}));
    EXPECT_EQ(Listing(Dst.Path()),
              (std::set<std::string>{"MANIFEST", "a.txt", "b.TXT", "kelvarn", "manifest"}));
}

TEST_F(CopyFilesTest, PatternLettersIgnoreCase) {
    EXPECT_EQ(Copied("*.txt"), (Names{"a.txt", "b.TXT"}));
    EXPECT_EQ(Copied("A.TXT"), (Names{"a.txt"}));
}

TEST_F(CopyFilesTest, SubfolderPatternCopiesFromThatFolder) {
    for (const std::string Pattern : {"data/*.txt", "data\\*.txt"}) {
        SCOPED_TRACE(Pattern);
        std::filesystem::remove_all(Dst.Path());
        std::filesystem::create_directory(Dst.Path());
        // The character after "data": the reported source path keeps the separator that the
        // pattern used.
        const std::string Sep = Pattern.substr(4, 1);
        EXPECT_EQ(Copied(Pattern), (Names{"data" + Sep + "a.txt", "data" + Sep + "c.txt"}));
        EXPECT_EQ(Listing(Dst.Path()), (std::set<std::string>{"a.txt", "c.txt"}));
        // The source folder has an a.txt of its own, so only the content shows which of the two
        // was copied.
        EXPECT_EQ(ReadFile(Dst / "a.txt"), "data alpha");
    }
}

TEST_F(CopyFilesTest, FolderPartIsAPathAsWritten) {
    EXPECT_TRUE(Copied("DATA/*.txt").empty());
    // Were the star in the folder part expanded, the text files of "data" would be listed too.
    EXPECT_EQ(Copied("d*/*.txt"), (Names{"d*/e.txt"}));
    EXPECT_EQ(Listing(Dst.Path()), (std::set<std::string>{"e.txt"}));
}

TEST_F(CopyFilesTest, CleanupDeletesFromTheSubfolder) {
    Copied("data/a.txt", true);
    EXPECT_FALSE(Exists(Src / "data/a.txt"));
    EXPECT_EQ(ReadFile(Src / "a.txt"), "alpha");
}

TEST_F(CopyFilesTest, NoMatchOrNoFolderCopiesNothing) {
    EXPECT_TRUE(Copied("*.doc").empty());
    EXPECT_TRUE(Copied("nowhere/*.*").empty());
    EXPECT_TRUE(Copied("").empty());
    EXPECT_TRUE(Listing(Dst.Path()).empty());
}

// A path the 255-character limit would cut names another file: the copy is refused before anything is
// written, and a path of exactly 255 characters is copied.
TEST(CopyOneLimitTest, PathsLongerThan255CharactersAreRefused) {
    TTempFolder Src;
    TTempFolder Dst;
    WriteFile(Src / "a.txt", "alpha");
    std::string Folder = Dst.Path();
    // Brings the path to exactly 240 characters with no name over 100. From 20 characters the
    // rounds give 121, 222 and 240, the last one adding a "/" and 17 letters.
    while (Folder.size() < 240)
        Folder += "/" + std::string(std::min<std::size_t>(100, 239 - Folder.size()), 'd');
    std::filesystem::create_directories(Folder);
    // The 6 stands for "/a.txt". 255 - 240 - 6 leaves 9 letters, so the folder has 249 characters
    // and the file's path 255; Long makes it 256.
    const std::string Fits = Folder + std::string(255 - Folder.size() - 6, 'f');
    const std::string Long = Fits + "g";
    std::filesystem::create_directories(Fits);
    // The folder exists, so the refusal can only come from the length of the path.
    std::filesystem::create_directories(Long);
    EXPECT_NO_THROW(CopyOne(Fits, Src.Path(), "a.txt"));
    EXPECT_EQ(ReadFile(Fits + "/a.txt"), "alpha");
    EXPECT_THROW(CopyOne(Long, Src.Path(), "a.txt"), ETextTooLong);
    EXPECT_TRUE(Listing(Long).empty());
}

} // namespace

} // namespace install
