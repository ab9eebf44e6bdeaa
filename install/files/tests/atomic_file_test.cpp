// The atomic writer and the temporary-name rule: the destination holds its old content or the complete new
// one, and no temporary file outlives a write.
#include "files/atomic_file.h"
#include "files/temporary_name.h"
#include "files/whole_file.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace install {

namespace {

// Tests the form of temporary names and what the atomic writer leaves on disk when a write is
// committed, abandoned or released. The writer's tests each work in a new temporary folder and
// compare its full listing or a file's content, so a stray temporary file or a half-written
// destination shows up.
TEST(TemporaryNameTest, FreshNamesHaveTheOneFormAndDiffer) {
    std::set<std::string> Names;
    for (int I = 0; I < 100; ++I) {
        const std::string Name = NewTemporaryName();
        EXPECT_TRUE(IsTemporaryName(Name)) << Name;
        Names.insert(Name);
    }
    EXPECT_EQ(Names.size(), 100u);
    // The wrong names fail for different reasons: a suffix of 2 or 8 characters, six characters
    // that include '-' and '.', a missing first dot, and a bare beginning of the prefix.
    for (const char* Other :
         {".install-ab", ".install-toolong1", ".install-ab-cd.", "install-abcdef", ".install"})
        EXPECT_FALSE(IsTemporaryName(Other)) << Other;
}

TEST(AtomicFileTest, ReplacesOrCreatesOnlyWhenCommitted) {
    TTempFolder Folder;
    WriteFile(Folder / "old.txt", "old");
    struct TCase {
        const char* Name;
        TWriteMode Mode;
        TWriteResult Result;
        const char* After;
    };
    // The order matters: the second case creates fresh.txt, and the third relies on finding it
    // there to get Exists.
    for (const TCase& Case : {TCase{"old.txt", TWriteMode::Replace, TWriteResult::Written, "new"},
                              TCase{"fresh.txt", TWriteMode::CreateNew, TWriteResult::Written, "new"},
                              TCase{"fresh.txt", TWriteMode::CreateNew, TWriteResult::Exists, "new"}}) {
        EXPECT_EQ(WriteFileAtomically(Folder / Case.Name, "new", 0640, Case.Mode), Case.Result) << Case.Name;
        EXPECT_EQ(ReadFile(Folder / Case.Name), Case.After);
        struct stat Info {};
        ASSERT_EQ(::stat((Folder / Case.Name).c_str(), &Info), 0);
        EXPECT_EQ(Info.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(Listing(Folder.Path()), (std::set<std::string>{"fresh.txt", "old.txt"}));
}

TEST(AtomicFileTest, AnUncommittedFileLeavesNothingAndAReleasedOneIsTheCallers) {
    TTempFolder Folder;
    WriteFile(Folder / "kept.txt", "kept");
    {
        // The block ends the life of File without a commit, so the checks after it see what its
        // destructor leaves.
        TAtomicFile File;
        ASSERT_TRUE(File.Create(Folder / "kept.txt"));
        ASSERT_TRUE(WriteAll(File.Fd(), "half"));
        // The + 1 skips the '/' after the folder, leaving the bare name.
        EXPECT_TRUE(IsTemporaryName(std::string(File.TempPath()).substr(Folder.Path().size() + 1)));
    }
    EXPECT_EQ(Listing(Folder.Path()), std::set<std::string>{"kept.txt"});
    EXPECT_EQ(ReadFile(Folder / "kept.txt"), "kept");

    TAtomicFile File;
    ASSERT_TRUE(File.Create(Folder / "kept.txt", nullptr, ".install-Chosen"));
    ASSERT_TRUE(WriteAll(File.Fd(), "whole"));
    EXPECT_EQ(File.Release(), Folder / ".install-Chosen");
    EXPECT_EQ(ReadFile(Folder / ".install-Chosen"), "whole");
    // The released file still has the name .install-Chosen, so a second writer that asks for it
    // must fail rather than take it over.
    TAtomicFile Taken;
    EXPECT_FALSE(Taken.Create(Folder / "kept.txt", nullptr, ".install-Chosen"));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_FALSE(Taken.Create(Folder.Path()));
    EXPECT_EQ(errno, EISDIR);
}

} // namespace

} // namespace install
