// The installer acts only on what it owns, each case through the program as a user runs it: uninstall obeys
// no record outside the install folder and no menu file of another's, no log, folder or script that another
// user can change, and the install follows no link it did not expect and takes no lock that others can
// block. After each case the victim's files outside the install folder are byte for byte as before. The
// cases with a second user are skipped with a message unless the tests run as root.
#include "files/digest.h"
#include "files/folder_lock.h"
#include "install_fixture.h"

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace install {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string InstallProgram = INSTALL_PROGRAM;

// A file record of the log for Path, with the size and digest of Content.
std::string FileRecord(const std::string& Key, const std::string& Path, const std::string& Content) {
    return Key + " 0644 " + std::to_string(Content.size()) + " " + Sha256OfText(Content) + " " + Path + "\n";
}

class OwnershipTest : public TInstallFixture {
protected:
    fs::path Dst;
    const std::string Bashrc = "alias ls='ls --color'\n";

    void SetUp() override {
        TInstallFixture::SetUp();
        Dst = Path("dst");
        fs::copy_file(InstallProgram, Path("src/install"));
        WriteFile(Path("src/a.txt"), "alpha");
        WriteFile(Path("src/lesson.txt"), "the new lesson");
        WriteFile(Path("src/prog"), "#!/bin/sh\necho ran\n");
        fs::permissions(Path("src/prog"), fs::perms::owner_all);
        WriteManifest("defaults\n$name = Demo\n$group = Demo Group\nend\ninstall\ncopy a.txt\ncopy prog\n"
                      "mkdir $dstdir/tutor\ncopy lesson.txt $dstdir/tutor\nicon Prog $dstdir/prog\nend\n"
                      "uninstall\nrun /bin/sh -c \"echo ran > " +
                      Path("marker").string() + "\"\nend\n");
        // The victim's own, outside the install folder.
        WriteFile(Path("home/.bashrc"), Bashrc);
        WriteFile(Path("victim/docs/notes.txt"), "the victim's notes");
        WriteFile(Path("target/lesson.txt"), "the victim's lesson");
        fs::create_directories(Path("victim/Desktop"));
        Victim = VictimFiles();
    }

    // Everything of the victim's outside the install folder, as Snapshot gives it.
    std::map<std::string, std::string> VictimFiles() const {
        std::map<std::string, std::string> All;
        for (const char* Folder : {"home", "victim", "target"}) {
            for (auto& [Name, Entry] : Snapshot(Path(Folder)))
                All[std::string(Folder) + "/" + Name] = Entry;
        }
        return All;
    }
    void ExpectVictimFilesAsBefore() const { EXPECT_EQ(VictimFiles(), Victim); }

    TProgramResult Install(const fs::path& Folder) const {
        return RunProgram({Path("src/install").string(), "--silent", "--dir", Folder.string()});
    }
    TProgramResult Uninstall(const fs::path& Folder) const {
        return RunProgram({Path("src/install").string(), "--uninstall", Folder.string(), "--silent"});
    }
    void AppendToLog(const std::string& Records) const {
        WriteFile(Dst / ".install/log", ReadFile(Dst / ".install/log") + Records);
    }

    std::map<std::string, std::string> Victim;
};

// Records that name anything outside the install folder are ignored and listed, however they get there:
// a whole path elsewhere, "..", a path relative to the current folder, a path through a link in the install
// folder, a folder the install did not make, a file the install had "replaced" elsewhere.
TEST_F(OwnershipTest, UninstallIgnoresRecordsOutsideTheInstallFolder) {
    ASSERT_EQ(Install(Dst).ExitCode, 0);
    fs::create_directory_symlink(Path("victim"), Dst / "link");
    const std::vector<std::string> Outside = {Path("home/.bashrc").string(),
                                              Dst.string() + "/../home/.bashrc", "home/.bashrc",
                                              Dst.string() + "/link/docs/notes.txt"};
    std::string Records;
    for (const std::string& Each : Outside)
        Records += FileRecord("file", Each, Each.ends_with("notes.txt") ? "the victim's notes" : Bashrc);
    Records += "mkdir " + Path("victim/Desktop").string() + "\n";
    Records += "replaced " + Dst.string() + "/../home/.bashrc\n";
    AppendToLog(Records);

    const TProgramResult Removed = Uninstall(Dst);
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    for (const std::string& Each : Outside)
        EXPECT_THAT(Removed.Out, HasSubstr("Ignored, outside the install folder: " + Each + "\n"));
    EXPECT_THAT(Removed.Out,
                HasSubstr("Ignored, outside the install folder: " + Path("victim/Desktop").string()));
    ExpectVictimFilesAsBefore();
    EXPECT_EQ(Snapshot(Dst).size(), 1u) << "only the link stays"; // the user's link, not the install's
}

// Menu records are checked like any other: only this product's names, in the menu's own folders, and only
// content this product wrote. A name with an escaped NUL is no name at all: the log is unreadable.
TEST_F(OwnershipTest, UninstallChangesNoMenuFileThatIsNotThisProductsAsWritten) {
    ASSERT_EQ(Install(Dst).ExitCode, 0);
    const std::string Thesis = "my thesis";
    WriteFile(Path("data/applications/thesis.txt"), Thesis);
    const std::string ForeignMenu = "<Menu><Name>Applications</Name><Menu><Name>Mine</Name></Menu></Menu>\n";
    WriteFile(Path("config/menus/applications-merged/other-mine.menu"), ForeignMenu);
    WriteFile(Path("config/menus/applications-merged/install-mine.menu"), ForeignMenu);
    const auto Menus = Snapshot(Path("config/menus/applications-merged"));
    const auto Foreign = [&](std::map<std::string, std::string> Files) {
        std::erase_if(Files, [](const auto& Entry) { return Entry.first.starts_with("install-demo"); });
        return Files;
    };
    AppendToLog(
        FileRecord("menu", Path("data/applications/thesis.txt").string(), Thesis) +
        FileRecord("menu", Path("config/menus/applications-merged/other-mine.menu").string(), ForeignMenu) +
        FileRecord("menu", Path("config/menus/applications-merged/install-mine.menu").string(), "x"));
    const TProgramResult Removed = Uninstall(Dst);
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    EXPECT_THAT(Removed.Out, HasSubstr("Ignored, outside the install folder: " +
                                       Path("data/applications/thesis.txt").string()));
    EXPECT_EQ(ReadFile(Path("data/applications/thesis.txt")), Thesis);
    EXPECT_EQ(Foreign(Snapshot(Path("config/menus/applications-merged"))), Foreign(Menus));

    ASSERT_EQ(Install(Dst).ExitCode, 0);
    AppendToLog(FileRecord("menu", Path("data/applications/thesis.txt").string() + "\\x00.menu", Thesis));
    const auto Before = Snapshot(Dst);
    const TProgramResult Refused = Uninstall(Dst);
    EXPECT_EQ(Refused.ExitCode, 1);
    EXPECT_THAT(Refused.Err, HasSubstr("its path holds a control character"));
    EXPECT_EQ(Snapshot(Dst), Before);
    EXPECT_EQ(ReadFile(Path("data/applications/thesis.txt")), Thesis);
}

// A log that is not strictly of its form removes nothing, and the message names its line.
TEST_F(OwnershipTest, ALogThatIsNotStrictlyALogRemovesNothing) {
    ASSERT_EQ(Install(Dst).ExitCode, 0);
    const std::string Log = ReadFile(Dst / ".install/log");
    const std::string Sha = Sha256OfText(Bashrc);
    const std::string Line = std::to_string(std::count(Log.begin(), Log.end(), '\n') + 1);
    for (const std::string& Record :
         {"file -0644 22 " + Sha + " " + Dst.string() + "/a.txt\n",
          "file 0644 -5 " + Sha + " " + Dst.string() + "/a.txt\n",
          "file 0644 5 " + std::string(64, 'z') + " " + Dst.string() + "/a.txt\n"}) {
        SCOPED_TRACE(Record);
        WriteFile(Dst / ".install/log", Log + Record);
        const auto Before = Snapshot(Dst);
        const TProgramResult Removed = Uninstall(Dst);
        EXPECT_EQ(Removed.ExitCode, 1);
        EXPECT_THAT(Removed.Err, HasSubstr("Cannot read the install log \"" +
                                           (Dst / ".install/log").string() + "\": line " + Line + ": "));
        EXPECT_EQ(Snapshot(Dst), Before);
    }
}

// A log folder, log or script that is a link or that other users can change is not obeyed: nothing
// is removed and the uninstall section does not run. A linked log folder would lead to another install.
struct TRefusedCase {
    const char* Name;
    std::function<void(const fs::path& Dst, const fs::path& Elsewhere)> Spoil;
    std::string What; // the refused entry, below Dst
    const char* Why;
    friend void PrintTo(const TRefusedCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class RefusedLogTest : public OwnershipTest, public ::testing::WithParamInterface<TRefusedCase> {};

TEST_P(RefusedLogTest, IsNotObeyed) {
    const TRefusedCase& Case = GetParam();
    const fs::path Elsewhere = Path("elsewhere");
    ASSERT_EQ(Install(Elsewhere).ExitCode, 0);
    ASSERT_EQ(Install(Dst).ExitCode, 0);
    Case.Spoil(Dst, Elsewhere);
    const auto Before = Snapshot(Dst), OtherBefore = Snapshot(Elsewhere);
    const TProgramResult Removed = Uninstall(Dst);
    EXPECT_EQ(Removed.ExitCode, 1);
    const std::string Subject = Case.What == ".install"       ? "The folder"
                                : Case.What == ".install/log" ? "The install log"
                                                              : "The install script";
    EXPECT_EQ(Removed.Err,
              Subject + " \"" + (Dst / Case.What).string() + "\" " + Case.Why + "; nothing was removed\n");
    EXPECT_EQ(Snapshot(Dst), Before);
    EXPECT_EQ(Snapshot(Elsewhere), OtherBefore);
    EXPECT_FALSE(fs::exists(Path("marker"))) << "the uninstall section ran";
    ExpectVictimFilesAsBefore();
    if (Case.What == ".install/log") {
        // A re-install does not take the records of such a log into its own.
        const TProgramResult Again = Install(Dst);
        EXPECT_EQ(Again.ExitCode, 1);
        EXPECT_EQ(Again.Err, "The install log \"" + (Dst / Case.What).string() + "\" " + Case.Why +
                                 "; nothing was installed\n");
        EXPECT_EQ(Snapshot(Dst), Before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedLogTest,
    ::testing::Values(TRefusedCase{"LinkedLogFolder",
                                   [](const fs::path& Dst, const fs::path& Elsewhere) {
                                       fs::rename(Dst / ".install", Dst / "old-install");
                                       fs::create_directory_symlink(Elsewhere / ".install", Dst / ".install");
                                   },
                                   ".install", "is a symbolic link"},
                      TRefusedCase{"LogFolderOthersCanWrite",
                                   [](const fs::path& Dst, const fs::path&) {
                                       ::chmod((Dst / ".install").c_str(), 0777);
                                   },
                                   ".install", "can be changed by other users"},
                      TRefusedCase{"LogOthersCanWrite",
                                   [](const fs::path& Dst, const fs::path&) {
                                       ::chmod((Dst / ".install/log").c_str(), 0666);
                                   },
                                   ".install/log", "can be changed by other users"},
                      TRefusedCase{"LinkedLog",
                                   [](const fs::path& Dst, const fs::path& Elsewhere) {
                                       fs::remove(Dst / ".install/log");
                                       fs::create_symlink(Elsewhere / ".install/log", Dst / ".install/log");
                                   },
                                   ".install/log", "is a symbolic link"},
                      TRefusedCase{"ScriptOthersCanWrite",
                                   [](const fs::path& Dst, const fs::path&) {
                                       ::chmod((Dst / ".install/manifest").c_str(), 0646);
                                   },
                                   ".install/manifest", "can be changed by other users"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A folder that another user can change is refused before anything is written; a sticky one, as /tmp
// is, is fine.
TEST_F(OwnershipTest, AnInstallFolderOthersCanChangeIsRefused) {
    fs::create_directories(Path("shared"));
    ::chmod(Path("shared").c_str(), 0777);
    const TProgramResult Refused = Install(Path("shared/kelvarn"));
    EXPECT_EQ(Refused.ExitCode, 1);
    EXPECT_EQ(Refused.Err, "The folder \"" + Path("shared").string() +
                               "\" can be changed by other users; choose a folder of your own\n");
    EXPECT_TRUE(fs::is_empty(Path("shared")));
    EXPECT_FALSE(MenuFilesWritten());
    ::chmod(Path("shared").c_str(), 01777);
    EXPECT_EQ(Install(Path("shared/kelvarn")).ExitCode, 0);
}

// A folder the install made and that is swapped for a link meanwhile leads nothing elsewhere: not a
// copy after the swap, and not the undoing of a copy made before it.
TEST_F(OwnershipTest, AFolderSwappedForALinkLeadsNothingElsewhere) {
    // run hands the script no more than one operand: its paths are in it.
    WriteFile(Path("src/swap.sh"), "cd '" + Dst.string() + "' && mv tutor tutor.real && ln -s '" +
                                       Path("target").string() + "' tutor\n");
    for (const bool CopyBefore : {false, true}) {
        SCOPED_TRACE(CopyBefore ? "copy before the swap, then a failure" : "copy after the swap");
        fs::remove_all(Dst);
        WriteManifest("defaults\n$name = Demo\nend\ninstall\nmkdir $dstdir/tutor\n" +
                      std::string(CopyBefore ? "copy lesson.txt $dstdir/tutor\n" : "") +
                      "run /bin/sh $srcdir\"swap.sh\"\n" +
                      (CopyBefore ? "copy missing.txt\n" : "copy lesson.txt $dstdir/tutor\n") + "end\n");
        const TProgramResult Run = Install(Dst);
        EXPECT_EQ(Run.ExitCode, 1);
        EXPECT_THAT(Run.Err, HasSubstr(CopyBefore ? "missing.txt" : "Error opening destination file"));
        ExpectVictimFilesAsBefore();
    }
}

// The install folder itself swapped for a link while the install runs leads nothing elsewhere either: the
// install goes on in the folder it opened at the start.
TEST_F(OwnershipTest, TheInstallFolderSwappedForALinkLeadsNothingElsewhere) {
    WriteFile(Path("src/swap.sh"), "mv '" + Dst.string() + "' '" + Dst.string() + ".real' && ln -s '" +
                                       Path("target").string() + "' '" + Dst.string() + "'\n");
    WriteManifest("defaults\n$name = Demo\nend\ninstall\ncopy a.txt\nrun /bin/sh $srcdir\"swap.sh\"\n"
                  "mkdir $dstdir/tutor\ncopy lesson.txt $dstdir/tutor\nend\n");
    const TProgramResult Run = Install(Dst);
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    ExpectVictimFilesAsBefore();
    EXPECT_EQ(ReadFile(Path("dst.real/tutor/lesson.txt")), "the new lesson");
    EXPECT_TRUE(fs::is_regular_file(Path("dst.real/.install/log")));
}

// A staged copy that is cut short while it is hashed ends the install with an error and its undoing,
// never with a signal.
TEST_F(OwnershipTest, AStagedCopyCutShortEndsInAnError) {
    WriteFile(Path("src/large.dat"), std::string(32 << 20, 'x'));
    WriteManifest("defaults\n$name = Demo\nend\ninstall\ncopy large.dat\nend\n");
    fs::create_directory(Dst);
    for (int Run = 0; Run < 5; ++Run) {
        std::atomic<bool> Done = false;
        std::thread Cutter([&] {
            while (!Done) {
                std::error_code Error;
                for (const auto& Entry : fs::directory_iterator(Dst, Error)) {
                    if (Entry.path().filename().string().starts_with(".install-"))
                        ::truncate(Entry.path().c_str(), 4096);
                }
            }
        });
        const TProgramResult Result =
            RunProgram({Path("src/install").string(), "--silent", "--no-icons", "--dir", Dst.string()});
        Done = true;
        Cutter.join();
        ASSERT_NE(Result.ExitCode, -1) << "ended by a signal";
        if (Result.ExitCode != 0) {
            EXPECT_EQ(Result.ExitCode, 1);
            EXPECT_THAT(Result.Err, HasSubstr("large.dat"));
            EXPECT_TRUE(fs::is_empty(Dst));
        }
        fs::remove_all(Dst);
        fs::create_directory(Dst);
    }
}

// --- with a second user

class SecondUserTest : public OwnershipTest {
protected:
    void SetUp() override {
        OwnershipTest::SetUp();
        if (!OtherUser().Unavailable.empty())
            GTEST_SKIP() << OtherUser().Unavailable;
        ::chmod(Root.c_str(), 0755); // the other user may look in, as into any home
    }
};

// In a folder another user made for everyone, a log and a script planted there are not obeyed,
// whatever they list: the victim's file with its right digest stays, the script's section does not run.
TEST_F(SecondUserTest, AnInstallPlantedInASharedFolderIsNotObeyed) {
    fs::create_directory(Path("public"));
    ::chmod(Path("public").c_str(), 01777); // as /tmp
    const fs::path Shared = Path("public/shared");
    ASSERT_EQ(RunProgram(AsOtherUser({"/bin/mkdir", "-m", "0777", Shared.string()})).ExitCode, 0);
    const std::string Log = "format 1\nproduct Demo\nfolder " + Shared.string() + "\n" +
                            FileRecord("file", Path("home/.bashrc").string(), Bashrc);
    const std::string Script =
        "uninstall\nrun /bin/sh -c \"echo ran > " + Path("marker").string() + "\"\nend\n";
    ASSERT_EQ(RunProgram(AsOtherUser({"/bin/sh", "-c",
                                      "mkdir -m 0755 \"$0/.install\" && printf '%s' \"$1\" > "
                                      "\"$0/.install/log\" && printf '%s' \"$2\" > \"$0/.install/manifest\"",
                                      Shared.string(), Log, Script}))
                  .ExitCode,
              0);
    const TProgramResult Removed = Uninstall(Shared);
    EXPECT_EQ(Removed.ExitCode, 1);
    EXPECT_EQ(Removed.Err, "The folder \"" + (Shared / ".install").string() +
                               "\" can be changed by other users; nothing was removed\n");
    EXPECT_FALSE(fs::exists(Path("marker")));
    ExpectVictimFilesAsBefore();
    // Installing there is refused too: another user could swap what the install makes.
    const TProgramResult Installed = Install(Shared / "kelvarn");
    EXPECT_EQ(Installed.ExitCode, 1);
    EXPECT_THAT(Installed.Err, HasSubstr("can be changed by other users; choose a folder of your own"));
}

// A log folder that another user made a link to the victim's real install does not lead there: the folder
// is refused as the other user's, and the real install stays whole.
TEST_F(SecondUserTest, ALinkedLogFolderOfAnotherUserLeadsNowhere) {
    ASSERT_EQ(Install(Dst).ExitCode, 0);
    fs::create_directory(Path("public"));
    ::chmod(Path("public").c_str(), 01777); // as /tmp
    const fs::path Shared = Path("public/shared");
    ASSERT_EQ(RunProgram(AsOtherUser({"/bin/sh", "-c", "mkdir -m 0755 \"$0\" && ln -s \"$1\" \"$0/.install\"",
                                      Shared.string(), (Dst / ".install").string()}))
                  .ExitCode,
              0);
    const auto Installed = Snapshot(Dst);
    const TProgramResult Removed = Uninstall(Shared);
    EXPECT_EQ(Removed.ExitCode, 1);
    EXPECT_THAT(Removed.Err, HasSubstr("; nothing was removed"));
    EXPECT_EQ(Snapshot(Dst), Installed);
    EXPECT_FALSE(fs::exists(Path("marker")));
    ExpectVictimFilesAsBefore();
}

// The locks are files of the user's own that no other user can open, so nobody else can hold them;
// a lock another user takes on the folders themselves blocks nothing.
TEST_F(SecondUserTest, NoOtherUserCanHoldTheLocks) {
    ASSERT_EQ(Install(Dst).ExitCode, 0);
    {
        const TFolderLock Held(TFolder::Open((Dst / ".install").string()), Dst.string());
        const fs::path LockFile = Dst / ".install" / LockFileName;
        EXPECT_EQ(fs::status(LockFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_NE(RunProgram(AsOtherUser({"/bin/sh", "-c", "exec 3<\"$0\"", LockFile.string()})).ExitCode, 0)
            << "another user opened the lock file";
    }
    std::vector<pid_t> Holders;
    for (const fs::path& Folder : {Dst, Path("config/menus/applications-merged")}) {
        std::vector<std::string> Args =
            AsOtherUser({"/usr/bin/flock", "--no-fork", "-x", Folder.string(), "/bin/sleep", "30"});
        std::vector<char*> Argv;
        for (std::string& Arg : Args)
            Argv.push_back(Arg.data());
        Argv.push_back(nullptr);
        pid_t Child = 0;
        ASSERT_EQ(::posix_spawn(&Child, Argv[0], nullptr, nullptr, Argv.data(), environ), 0);
        Holders.push_back(Child);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the flocks are taken
    const TProgramResult Again = Install(Dst);
    for (const pid_t Child : Holders) {
        ::kill(Child, SIGKILL);
        ::waitpid(Child, nullptr, 0);
    }
    EXPECT_EQ(Again.ExitCode, 0) << Again.Err;
    const TProgramResult Removed = Uninstall(Dst);
    EXPECT_EQ(Removed.ExitCode, 0) << Removed.Err;
    ExpectVictimFilesAsBefore();
}

} // namespace
} // namespace install
