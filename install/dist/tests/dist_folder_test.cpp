// The distribution folder the dist target makes: its list of files, its stripped programs, and the installer
// refusing a copy of it that lost or changed a file.
#include "dist/distribution_check.h"
#include "install_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

const fs::path DistFolder = DIST_FOLDER;

class DistFolderTest : public TInstallFixture {
protected:
    // A copy of the distribution folder, as a user copies it.
    fs::path CopyOfDist() const {
        const fs::path Copy = Path("copy");
        fs::copy(DistFolder, Copy, fs::copy_options::recursive);
        return Copy;
    }
};

TEST_F(DistFolderTest, ListsEveryFileAsItIs) {
    const std::string Text = ReadFile(DistFolder / ".contents");
    // The comparison includes the order, so the list must be sorted by path as ContentsOfFolder
    // sorts it.
    EXPECT_EQ(ParseContents(Text), ContentsOfFolder(DistFolder.string()));
    std::vector<std::string> Paths;
    for (const TContentsEntry& Entry : ParseContents(Text))
        Paths.push_back(Entry.Path);
    EXPECT_THAT(Paths,
                testing::IsSupersetOf({"README", "install", "manifest", "tutor/tutor.0", "sound/boom.wav"}));
    // Passes by not throwing; the '/' is added because CheckDistribution joins names to the folder
    // directly.
    CheckDistribution(DistFolder.string() + "/");
}

TEST_F(DistFolderTest, ProgramsAreStripped) {
    for (const char* Program : {"install", "install-form.so", "kelvarn"}) {
        // A program that this distribution does not hold is passed over, not counted as a failure.
        if (!fs::exists(DistFolder / Program))
            continue;
        const TProgramResult Sections = RunProgram({"readelf", "-S", "-W", (DistFolder / Program).string()});
        ASSERT_EQ(Sections.ExitCode, 0) << Sections.Err;
        // Finding .text shows that readelf did print the section table; without that, the absence
        // of the other two names would prove nothing.
        EXPECT_THAT(Sections.Out, HasSubstr(".text")) << Program;
        EXPECT_THAT(Sections.Out, Not(HasSubstr(".symtab"))) << Program;
        EXPECT_THAT(Sections.Out, Not(HasSubstr(".debug_info"))) << Program;
    }
}

TEST_F(DistFolderTest, ACopyWithAChangedOrMissingFileInstallsNothing) {
    struct TCase {
        const char* File;
        bool Remove;
        std::string Message;
    };
    // Each message is the part after the file's path, with the line end that the installer prints.
    for (const TCase& Case : std::vector<TCase>{
             {"tutor/tuttxt.1", false,
              "\" differs from the one it was made with; copy or download it again\n"},
             {"sound/boom.wav", true, "\" is missing\n"},
         }) {
        // Every case starts from a fresh copy, and the copy is removed at the end of the case
        // because the next one uses the same place.
        const fs::path Copy = CopyOfDist();
        if (Case.Remove) {
            fs::remove(Copy / Case.File);
        } else {
            std::string Lesson = ReadFile(Copy / Case.File);
            // Flipping the lowest bit of the middle byte keeps the size as it was, so the digest
            // has to reveal the change.
            Lesson[Lesson.size() / 2] = static_cast<char>(Lesson[Lesson.size() / 2] ^ 1);
            WriteFile(Copy / Case.File, Lesson);
        }
        const TProgramResult Run =
            RunProgram({(Copy / "install").string(), "--silent", "--dir", Path("dest").string()});
        EXPECT_EQ(Run.ExitCode, 1) << Case.File;
        // The whole of the error output is compared, so a second message would fail the test as
        // well.
        EXPECT_EQ(Run.Err, "The distribution is damaged: \"" + (Copy / Case.File).string() + Case.Message);
        EXPECT_THAT(Run.Out, IsEmpty());
        // The check has to come before the installer's first write: neither the destination folder
        // nor menu files may exist after the refusal.
        EXPECT_FALSE(fs::exists(Path("dest"))) << Case.File;
        EXPECT_FALSE(MenuFilesWritten()) << Case.File;
        fs::remove_all(Copy);
    }
}

} // namespace
} // namespace install
