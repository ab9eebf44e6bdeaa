// The journal of a run: digests of the staged copies, computed beside them, and the run a killed install
// left, finished from its records.
#include "installer/copy/copy.h"
#include "installer/journal/journal.h"
#include "temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace install {
namespace {

// The install folder Folder and its log folder (made when missing), open as a run has them.
struct TRunFolders {
    explicit TRunFolders(const std::string& Folder) : Install(TFolder::Open(Folder)) {
        std::filesystem::create_directories(Folder + "/.install");
        Log = TFolder::Open(Folder + "/.install");
    }
    TFolder Install;
    TFolder Log;
};

class JournalTest : public ::testing::Test {
protected:
    TTempFolder Src;
    TTempFolder Dst;
};

// The digest sha256sum gives of the file at Path.
std::string Sha256Sum(const std::string& Path) {
    FILE* Pipe = ::popen(("sha256sum '" + Path + "'").c_str(), "r");
    if (Pipe == nullptr)
        return {};
    char Hex[65] = {};
    const std::size_t Got = std::fread(Hex, 1, 64, Pipe);
    ::pclose(Pipe);
    return std::string(Hex, Got);
}

// Bytes that repeat nowhere, so that a stretch hashed twice or skipped changes the digest.
std::string Noise(std::size_t Size) {
    std::mt19937 Random(static_cast<unsigned>(Size));
    std::string Bytes(Size, '\0');
    for (char& Byte : Bytes)
        Byte = static_cast<char>(Random());
    return Bytes;
}

// Staged copies are hashed beside the copy, from what was written: sizes around the pieces a copy is made
// in, the windows a digest reads and the steps that wake it, an expanded file, a copy that fails between
// two others, and a destination copied twice.
TEST_F(JournalTest, StagedCopiesCarryTheDigestOfWhatTheyWrote) {
    constexpr std::size_t MiB = 1 << 20;
    const std::vector<std::size_t> Sizes{0,       1,       4096,        64 * 1024 + 1,
                                         MiB - 1, 2 * MiB, 2 * MiB + 1, 17 * MiB + 3};
    const TRunFolders Run(Dst.Path());
    TInstallJournal Work(Run.Install, Run.Log);
    std::vector<std::string> Copies;
    for (const std::size_t Size : Sizes) {
        const std::string Name = "plain-" + std::to_string(Size);
        WriteFile(Src / Name, Noise(Size));
        ExpandCopy(Dst / Name, Src / Name, {}, Work);
        Copies.push_back(Name);
    }
    EXPECT_THROW(ExpandCopy(Dst / "missing", Src / "missing", {}, Work), ECopyError);
    // Expanded in small blocks: the digest is woken only every few of them.
    WriteFile(Src / "packed", Noise(3 * MiB + 5));
    ASSERT_EQ(std::system(("mscompress '" + Src / "packed" + "'").c_str()), 0) << "mscompress is needed";
    std::filesystem::rename(Src / "packed_", Src / "packed");
    ExpandCopy(Dst / "packed", Src / "packed", {}, Work);
    Copies.push_back("packed");
    WriteFile(Src / "again", "first");
    ExpandCopy(Dst / "again", Src / "again", {}, Work);
    WriteFile(Src / "again", Noise(3 * MiB));
    ExpandCopy(Dst / "again", Src / "again", {}, Work);
    Copies.push_back("again");

    const std::vector<TWrittenFile> Written = Work.WrittenFiles();
    Work.Commit();
    ASSERT_EQ(Written.size(), Copies.size());
    for (std::size_t I = 0; I < Copies.size(); ++I) {
        EXPECT_EQ(Written[I].Path, Dst / Copies[I]);
        EXPECT_EQ(Written[I].Sha256, Sha256Sum(Dst / Copies[I])) << Copies[I];
        EXPECT_EQ(Written[I].Size, std::filesystem::file_size(Dst / Copies[I])) << Copies[I];
    }
}

// A file written again after its first version was put in place (as before a run statement) is listed once,
// where its last version stands, with that version's digest; a staged copy dropped by a delete is not listed.
TEST_F(JournalTest, EachPathIsListedOnceAsItsLastVersion) {
    const TRunFolders Run(Dst.Path());
    TInstallJournal Work(Run.Install, Run.Log);
    for (const char* Name : {"a", "b", "c", "d"}) {
        WriteFile(Src / Name, Name);
        ExpandCopy(Dst / Name, Src / Name, {}, Work);
    }
    Work.PutInPlace();
    WriteFile(Src / "a", Noise(5000));
    ExpandCopy(Dst / "a", Src / "a", {}, Work);
    ExpandCopy(Dst / "e", Src / "b", {}, Work);
    Work.DeleteFile(Dst / "e");
    ExpandCopy(Dst / "c", Src / "c", {}, Work);

    const std::vector<TWrittenFile> Written = Work.WrittenFiles();
    Work.Commit();
    std::vector<std::string> Paths;
    for (const TWrittenFile& File : Written)
        Paths.push_back(File.Path);
    EXPECT_EQ(Paths, (std::vector<std::string>{Dst / "b", Dst / "d", Dst / "a", Dst / "c"}));
    EXPECT_EQ(Written[2].Sha256, Sha256Sum(Dst / "a"));
    EXPECT_FALSE(std::filesystem::exists(Dst / "e"));
}

// The staged files of Folder that group or others may write.
std::size_t StagedWritableByOthers(const std::string& Folder) {
    std::size_t Count = 0;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
        struct stat Info {};
        if (::lstat(Entry.path().c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && (Info.st_mode & 022) != 0)
            ++Count;
    }
    return Count;
}

// Staged copies end with the source's bits less the umask, whatever bits they were made with, and the log
// lists those; while a copy is written, it is never writable by group or others, even where it will be.
TEST_F(JournalTest, StagedCopiesGetTheSourcesBitsAndAreNeverWritableByOthersWhileWritten) {
    const std::vector<mode_t> Modes{0644, 0755, 0444, 0600, 0666, 0777, 0640, 0400, 0070};
    for (const mode_t Umask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        TTempFolder Into;
        const TRunFolders Run(Into.Path());
        const mode_t Before = ::umask(Umask);
        TInstallJournal Work(Run.Install, Run.Log);
        std::size_t WritableTaken = 0; // the copies complete so far that are to be writable by others
        for (const mode_t Mode : Modes) {
            const std::string Name = "mode-" + std::to_string(Mode);
            WriteFile(Src / Name, Name);
            ASSERT_EQ(::chmod((Src / Name).c_str(), Mode), 0);
            ExpandCopy(
                Into / Name, Src / Name,
                [&](const TCopyProgress&) {
                    EXPECT_EQ(StagedWritableByOthers(Into.Path()), WritableTaken)
                        << Name << " with umask " << Umask;
                },
                Work);
            WritableTaken += (Mode & ~Umask & 022) != 0 ? 1 : 0;
        }
        const std::vector<TWrittenFile> Written = Work.WrittenFiles();
        Work.Commit();
        ::umask(Before);
        ASSERT_EQ(Written.size(), Modes.size());
        for (std::size_t I = 0; I < Modes.size(); ++I) {
            struct stat Installed {};
            ASSERT_EQ(::stat(Written[I].Path.c_str(), &Installed), 0);
            EXPECT_EQ(Installed.st_mode & 07777, Modes[I] & ~Umask)
                << Written[I].Path << " with umask " << Umask;
            EXPECT_EQ(Written[I].Mode, Modes[I] & ~Umask) << Written[I].Path << " with umask " << Umask;
        }
    }
}

// A run killed part-way, as its journal and its files stand; RecoverInterruptedRun finishes it.
struct TKilledRun {
    const char* What;
    // Makes the files and returns the journal's records, each line ending in a line end.
    std::function<std::string(const std::string& Folder)> Make;
    std::set<std::string> Names; // the folder's names afterwards, the log folder left out
    std::string A;               // a's content afterwards, when it is there
    friend void PrintTo(const TKilledRun& Run, std::ostream* Out) { *Out << Run.What; }
};

std::string Inode(const std::string& Path) {
    struct stat Info {};
    ::lstat(Path.c_str(), &Info);
    return std::to_string(Info.st_ino);
}

class KilledRunTest : public ::testing::TestWithParam<TKilledRun> {};

TEST_P(KilledRunTest, IsFinishedFromItsRecords) {
    TTempFolder Folder;
    std::filesystem::create_directory(Folder / ".install");
    const std::string Records = GetParam().Make(Folder.Path());
    WriteFile(JournalPathOf(Folder.Path()), "# install journal\njournal 1\n" + Records);
    const TRunFolders Run(Folder.Path());
    RecoverInterruptedRun(Run.Install, Run.Log);
    EXPECT_FALSE(Exists(JournalPathOf(Folder.Path())));
    std::set<std::string> Names = Listing(Folder.Path());
    Names.erase(".install");
    EXPECT_EQ(Names, GetParam().Names);
    if (!GetParam().A.empty()) {
        EXPECT_EQ(ReadFile(Folder / "a"), GetParam().A);
    }
}

INSTANTIATE_TEST_SUITE_P(Records, KilledRunTest,
                         ::testing::Values(TKilledRun{"AStagedCopyGoes",
                                                      [](const std::string& F) {
                                                          WriteFile(F + "/.install-Staged", "new a");
                                                          return "stage .install-Staged " + F + "/a\n";
                                                      },
                                                      {},
                                                      ""},
                                           TKilledRun{"ANewFileGoes",
                                                      [](const std::string& F) {
                                                          WriteFile(F + "/a", "new a");
                                                          return "stage .install-Staged " + F + "/a\nplace " +
                                                                 Inode(F + "/a") + " .install-Staged " + F +
                                                                 "/a\n";
                                                      },
                                                      {},
                                                      ""},
                                           TKilledRun{"AReplacedFileComesBack",
                                                      [](const std::string& F) {
                                                          WriteFile(F + "/a", "new a");
                                                          WriteFile(F + "/.install-Staged", "old a");
                                                          return "stage .install-Staged " + F + "/a\nswap " +
                                                                 Inode(F + "/a") + " " +
                                                                 Inode(F + "/.install-Staged") +
                                                                 " .install-Staged " + F + "/a\n";
                                                      },
                                                      {"a"},
                                                      "old a"},
                                           TKilledRun{"AnExchangeNotYetMadeLeavesTheOldFile",
                                                      [](const std::string& F) {
                                                          WriteFile(F + "/a", "old a");
                                                          WriteFile(F + "/.install-Staged", "new a");
                                                          return "stage .install-Staged " + F + "/a\nswap " +
                                                                 Inode(F + "/.install-Staged") + " " +
                                                                 Inode(F + "/a") + " .install-Staged " + F +
                                                                 "/a\n";
                                                      },
                                                      {"a"},
                                                      "old a"},
                                           TKilledRun{"ACommittedReplacementStays",
                                                      [](const std::string& F) {
                                                          WriteFile(F + "/a", "new a");
                                                          WriteFile(F + "/.install-Staged", "old a");
                                                          return "swap " + Inode(F + "/a") + " " +
                                                                 Inode(F + "/.install-Staged") +
                                                                 " .install-Staged " + F + "/a\ncommit\n";
                                                      },
                                                      {"a"},
                                                      "new a"},
                                           TKilledRun{"ADeletedFileComesBack",
                                                      [](const std::string& F) {
                                                          WriteFile(F + "/.install-Aside1", "old a");
                                                          return "aside " + Inode(F + "/.install-Aside1") +
                                                                 " .install-Aside1 " + F + "/a\n";
                                                      },
                                                      {"a"},
                                                      "old a"},
                                           TKilledRun{"AFileNotOfThisRunStays",
                                                      [](const std::string& F) {
                                                          WriteFile(F + "/.install-Others", "someone else's");
                                                          return "stage .install-Others " + F +
                                                                 "/a\nunstage .install-Others " + F + "/a\n";
                                                      },
                                                      {".install-Others"},
                                                      ""},
                                           TKilledRun{"AMadeFolderGoes",
                                                      [](const std::string& F) {
                                                          std::filesystem::create_directory(F + "/made");
                                                          return "mkdir " + F + "/made\n";
                                                      },
                                                      {},
                                                      ""},
                                           TKilledRun{"ARecordCutShortWasNotActedOn",
                                                      [](const std::string& F) {
                                                          WriteFile(F + "/a", "the user's a");
                                                          return "swap 1 2 .install-Staged " + F.substr(0, 3);
                                                      },
                                                      {"a"},
                                                      "the user's a"}),
                         [](const auto& Info) { return std::string(Info.param.What); });

// A committed run that replaced the user's a and then its own first version of a: the user's file is among
// the replaced files afterwards, whether or not its recorded move there lasted, and the run's first version
// goes.
TEST(KilledRunTest, OnlyTheUsersReplacedFileIsKept) {
    for (const bool MoveLasted : {false, true}) {
        SCOPED_TRACE(MoveLasted ? "the move lasted" : "the move was lost");
        TTempFolder Folder;
        const std::string F = Folder.Path();
        std::filesystem::create_directories(F + "/.install");
        WriteFile(F + "/a", "second a");
        WriteFile(F + "/.install-Users1", "the user's a");
        WriteFile(F + "/.install-First1", "first a");
        const std::string User = Inode(F + "/.install-Users1");
        std::string Records = "swap 1 " + User + " .install-Users1 " + F + "/a\nkeep .install-Users1 " + F +
                              "/a\nswap " + Inode(F + "/a") + " " + Inode(F + "/.install-First1") +
                              " .install-First1 " + F + "/a\nkeep .install-First1 " + F + "/a\n" + "move " +
                              User + " " + F + "/.install-Users1\t" + F + "/.install/replaced/a\ncommit\n";
        if (MoveLasted) {
            std::filesystem::create_directory(F + "/.install/replaced");
            std::filesystem::rename(F + "/.install-Users1", F + "/.install/replaced/a");
        }
        WriteFile(JournalPathOf(F), "# install journal\njournal 1\n" + Records);
        const TRunFolders Run(F);
        RecoverInterruptedRun(Run.Install, Run.Log);
        EXPECT_FALSE(Exists(JournalPathOf(F)));
        EXPECT_EQ(Listing(F), (std::set<std::string>{".install", "a"}));
        EXPECT_EQ(ReadFile(Folder / "a"), "second a");
        EXPECT_EQ(ReadFile(F + "/.install/replaced/a"), "the user's a");
    }
}

// A journal that cannot be read stops the next run before it changes anything.
TEST(KilledRunTest, AJournalThatCannotBeReadIsAnError) {
    TTempFolder Folder;
    const TRunFolders Run(Folder.Path());
    WriteFile(Folder / "a", "a");
    for (const std::string& Text :
         std::vector<std::string>{"journal 2\n", "journal 1\nswap x y .install-Staged " + Folder / "a\n",
                                  "journal 1\nplace 1 not-temporary " + Folder / "a\n", "nothing\n"}) {
        SCOPED_TRACE(Text);
        WriteFile(JournalPathOf(Folder.Path()), Text);
        EXPECT_THROW(RecoverInterruptedRun(Run.Install, Run.Log), std::runtime_error);
        EXPECT_EQ(ReadFile(JournalPathOf(Folder.Path())), Text);
        EXPECT_EQ(ReadFile(Folder / "a"), "a");
    }
    // Killed before its first line was whole, a journal recorded nothing.
    WriteFile(JournalPathOf(Folder.Path()), "# install jour");
    RecoverInterruptedRun(Run.Install, Run.Log);
    EXPECT_FALSE(Exists(JournalPathOf(Folder.Path())));
}

} // namespace
} // namespace install
