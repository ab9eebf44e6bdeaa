// The distribution's list of files: its text, and the check of a folder against it.
#include "dist/distribution_check.h"
#include "temp_folder.h"

#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The SHA-256 of the three bytes "abc". The text tests use it merely as a well-formed digest; the
// folder test compares it with one computed from a real file.
const std::string DigestOfAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// A distribution folder of the test's own.
class TDistFolder : public TTempFolder {
public:
    // The folder, ending in '/'.
    std::string Root() const { return Path() + "/"; }
    void Write(const std::string& Name, const std::string& Bytes) const {
        // Makes the parent folders first, so that a name such as "tutor/tutor.0" can be written
        // into an empty folder.
        fs::create_directories(fs::path(Root() + Name).parent_path());
        WriteFile(Root() + Name, Bytes);
    }
};

TEST(ContentsTextTest, ReadsWhatItWrites) {
    // The second entry covers a size of 0, blanks inside a path and bytes outside ASCII, which
    // must survive the round trip unchanged.
    const std::vector<TContentsEntry> Entries = {{3, DigestOfAbc, "install"},
                                                 {0, DigestOfAbc, "a folder/with blanks/and ünïcode.txt"}};
    const std::string Text = ContentsText(Entries);
    // The leading line end shows that the record follows another line, the comment that heads the
    // list.
    EXPECT_THAT(Text, HasSubstr("\n3 " + DigestOfAbc + " install\n"));
    EXPECT_EQ(ParseContents(Text), Entries);
    EXPECT_EQ(ParseContents("# a comment\n# another\n"), std::vector<TContentsEntry>{});
}

TEST(ContentsTextTest, LinesThatAreNoRecordsAreRefusedWithTheirNumber) {
    // The digest with a blank on either side, so that "3" + D + "a" is a complete record and each
    // case can spoil one part of it.
    const std::string D = " " + DigestOfAbc + " ";
    struct TCase {
        std::string Line;
        const char* Why;
    };
    // The cases follow the parser's order: size, digest, path. The long row of nines does not fit
    // into 64 bits. The digest cut to 63 digits pulls the following blank into the 64 characters
    // examined. "3" + D alone is a sound size and digest with an empty path, so it is the path
    // that is refused.
    for (const TCase& Case : std::vector<TCase>{
             {"", "no size"},
             {"3" + D, "a path that does not name a file inside the folder"},
             {"-3" + D + "a", "no size"},
             {"+3" + D + "a", "no size"},
             {"99999999999999999999999" + D + "a", "no size"},
             {"3 " + DigestOfAbc + "a", "no SHA-256"},
             {"3 " + DigestOfAbc.substr(1) + " a", "no SHA-256"},
             {"3 BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD a", "no SHA-256"},
             {"3" + D + "/etc/passwd", "a path that does not name a file inside the folder"},
             {"3" + D + "../outside", "a path that does not name a file inside the folder"},
             {"3" + D + "tutor/../../outside", "a path that does not name a file inside the folder"},
             {"3" + D + "tutor//tutor.0", "a path that does not name a file inside the folder"},
             {"3" + D + "tutor/", "a path that does not name a file inside the folder"},
             {"3" + D + "./install", "a path that does not name a file inside the folder"},
             {"3" + D + "install\r", "a path that does not name a file inside the folder"},
         }) {
        try {
            ParseContents("# list\n3" + D + "install\n" + Case.Line + "\n");
            ADD_FAILURE() << '"' << Case.Line << "\" was accepted";
        } catch (const std::invalid_argument& Error) {
            EXPECT_EQ(Error.what(), "line 3: " + std::string(Case.Why)) << Case.Line;
        }
    }
    // Both lines are valid alone; the repeated path is what makes the second one fail.
    EXPECT_THROW(ParseContents("3" + D + "a\n3" + D + "a\n"), std::invalid_argument);
}

TEST(DistributionCheckTest, AFolderIsCheckedAgainstItsList) {
    TDistFolder Dist;
    Dist.Write("install", "abc");
    Dist.Write("tutor/tutor.0", "a lesson");
    CheckDistribution(Dist.Root()); // no list: installs as it is
    // The list describes the files as they are now; the later cases damage the folder and are held
    // against this same list.
    Dist.Write(".contents", ContentsText(ContentsOfFolder(Dist.Root())));
    CheckDistribution(Dist.Root());
    // "install" sorts before "tutor/tutor.0", so it is the front entry, with size 3 and the known
    // digest of "abc".
    EXPECT_EQ(ParseContents(std::string("3 ") + DigestOfAbc + " install\n"),
              std::vector<TContentsEntry>{ContentsOfFolder(Dist.Root()).front()});

    const std::string Lesson = Dist.Root() + "tutor/tutor.0";
    const std::string Differs = "The distribution is damaged: \"" + Lesson +
                                "\" differs from the one it was made with; copy or download it again";
    const std::string Missing = "The distribution is damaged: \"" + Lesson + "\" is missing";
    struct TCase {
        const char* What;
        std::function<void()> Damage;
        std::string Message;
    };
    // "a lessen" has the 8 bytes of "a lesson", so only the digest tells them apart; "a less" has
    // 6 and fails on its size. The folder and the FIFO can both be opened and are reported missing
    // by their type. The FIFO has no writer, so an open that waited would hang the test.
    for (const TCase& Case : std::vector<TCase>{
             {"a byte changed", [&] { Dist.Write("tutor/tutor.0", "a lessen"); }, Differs},
             {"cut short", [&] { Dist.Write("tutor/tutor.0", "a less"); }, Differs},
             {"removed", [&] { fs::remove(Lesson); }, Missing},
             {"a folder in its place", [&] { fs::remove(Lesson), fs::create_directory(Lesson); }, Missing},
             {"a FIFO in its place", [&] { fs::remove(Lesson), ::mkfifo(Lesson.c_str(), 0644); }, Missing},
         }) {
        Case.Damage();
        try {
            CheckDistribution(Dist.Root());
            ADD_FAILURE() << Case.What << " was accepted";
        } catch (const EDistributionDamaged& Error) {
            EXPECT_EQ(Error.what(), Case.Message) << Case.What;
        }
        // remove_all copes with whatever the case left: a file, a folder, a FIFO or nothing.
        // Rewriting the lesson and checking again proves that the next case starts from a sound
        // folder.
        fs::remove_all(Lesson);
        Dist.Write("tutor/tutor.0", "a lesson");
        CheckDistribution(Dist.Root());
    }
}

TEST(DistributionCheckTest, AListThatCannotBeReadIsDamage) {
    TDistFolder Dist;
    // "12" reads as a size, so the parser gets as far as the digest and the message names that
    // part.
    Dist.Write(".contents", "12 not a digest\n");
    try {
        CheckDistribution(Dist.Root());
        ADD_FAILURE() << "a list that is no list was accepted";
    } catch (const EDistributionDamaged& Error) {
        EXPECT_EQ(std::string(Error.what()), "The distribution is damaged: its list of files \"" +
                                                 Dist.Root() +
                                                 ".contents\" is not valid (line 1: no SHA-256); copy or "
                                                 "download it again");
    }
    fs::remove(Dist.Root() + ".contents");
    // A folder named like the list can be opened for reading, so it is refused by its type. It
    // must not pass for a distribution without a list.
    fs::create_directory(Dist.Root() + ".contents");
    EXPECT_THROW(CheckDistribution(Dist.Root()), EDistributionDamaged);
}

} // namespace
} // namespace install
