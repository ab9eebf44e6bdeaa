// Copies that go wrong on the way: a destination that fills up, a copier killed mid-file, sources that cannot
// be read and destinations that cannot be written. Each stops with a clear error and loses nothing.
#include "installer/copy/copy.h"
#include "scratch_mounts.h"
#include "temp_folder.h"

#include <csignal>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace install {

namespace {

// An SZDD file that expands to Length spaces: each 2-byte match copies 18 spaces of the initial window, so a
// small source becomes a large destination, as compressed files do.
std::string SpacesSzdd(std::uint32_t Length) {
    std::string File("SZDD\x88\xF0\x27\x33"
                     "A ",
                     10);
    for (int I = 0; I < 4; ++I)
        File += static_cast<char>((Length >> (8 * I)) & 0xFF);
    std::uint32_t Left = Length;
    while (Left > 0) {
        // One control byte for up to eight items; a set bit is a literal byte, a clear one a match.
        std::string Items;
        unsigned char Control = 0;
        for (int Bit = 0; Bit < 8 && Left > 0; ++Bit) {
            if (Left >= 18) {
                Items += std::string("\x00\x0F", 2); // offset 0, length 3 + 15
                Left -= 18;
            } else {
                Control = static_cast<unsigned char>(Control | (1u << Bit));
                Items += ' ';
                --Left;
            }
        }
        File += static_cast<char>(Control);
        File += Items;
    }
    return File;
}

// The names in Folder that start with '.': what an unfinished copy leaves behind.
std::set<std::string> HiddenNames(const std::string& Folder) {
    std::set<std::string> Names;
    for (const std::string& Name : Listing(Folder))
        if (Name.front() == '.')
            Names.insert(Name);
    return Names;
}

// The process's open descriptors; a failed copy must not leave one open (it would also keep a deleted
// temporary file's space in use).
int OpenDescriptors() {
    int Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++Count;
    return Count;
}

// The message of the ECopyError that Copy raises, or "" when it raises none.
template <class TCopy> std::string CopyError(TCopy&& Copy) {
    try {
        Copy();
    } catch (const ECopyError& Error) {
        return Error.what();
    }
    return "";
}

std::string Quoted(const std::string& Path) {
    return "\"" + Path + "\"";
}

// A pipe whose ends close when it goes.
class TPipe {
public:
    TPipe() {
        if (::pipe(Ends) != 0)
            throw std::runtime_error("cannot make a pipe");
    }
    ~TPipe() {
        CloseReading();
        CloseWriting();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;

    void Send(const std::string& Text) {
        [[maybe_unused]] const ssize_t Sent = ::write(Ends[1], Text.data(), Text.size());
    }
    // Everything sent until every writing end has closed.
    std::string ReceiveAll() {
        CloseWriting();
        std::string Text;
        char Buffer[256];
        for (ssize_t Got; (Got = ::read(Ends[0], Buffer, sizeof Buffer)) > 0;)
            Text.append(Buffer, static_cast<std::size_t>(Got));
        return Text;
    }
    // Waits for one byte; false when the writers closed first.
    bool ReceiveByte() {
        CloseWriting();
        char Byte = 0;
        return ::read(Ends[0], &Byte, 1) == 1;
    }
    void CloseReading() { Close(Ends[0]); }
    void CloseWriting() { Close(Ends[1]); }

private:
    static void Close(int& Fd) {
        if (Fd >= 0)
            ::close(Fd);
        Fd = -1;
    }
    int Ends[2] = {-1, -1};
};

// Body run in a forked child process, which then ends with exit code 0, or 1 when Body throws. A child still
// running when the object goes is killed and reaped, so that a failing test leaves no process behind.
class TChild {
public:
    explicit TChild(const std::function<void()>& Body) : Pid(::fork()) {
        if (Pid < 0)
            throw std::runtime_error("cannot fork");
        if (Pid == 0) {
            try {
                Body();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
    }
    ~TChild() {
        if (Pid > 0) {
            ::kill(Pid, SIGKILL);
            Wait();
        }
    }
    TChild(const TChild&) = delete;
    TChild& operator=(const TChild&) = delete;

    void Kill() const { ::kill(Pid, SIGKILL); }
    // Waits for the child's end and returns its wait status.
    int Wait() {
        int Status = 0;
        ::waitpid(Pid, &Status, 0);
        Pid = -1;
        return Status;
    }

private:
    pid_t Pid;
};

// --- a destination that fills up during the copy
// -------------------------------------------------------------

struct TFullCase {
    const char* Name;
    bool Compressed;     // the large file is a small SZDD source that expands beyond the free space
    bool ExistingTarget; // an older copy of the large file is already there
    friend void PrintTo(const TFullCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class DestinationFillsUpTest : public ::testing::TestWithParam<TFullCase> {
protected:
    static constexpr std::size_t Capacity = 1 << 20;
    TTempFolder Work;
    std::string SrcDir = Work.Path() + "/src/";
    std::string DstDir = Work.Path() + "/dst";
    std::optional<TScratchMount> Small;

    void SetUp() override {
        if (!MountsUnavailable().empty())
            GTEST_SKIP() << "no small destination to fill up: " << MountsUnavailable();
        std::filesystem::create_directory(SrcDir);
        std::filesystem::create_directory(DstDir);
        Small.emplace(TScratchMount::Tmpfs(DstDir, Capacity));
    }
};

// The files are copied in name order: a.txt fits, b.bin does not, c.txt is never reached.
TEST_P(DestinationFillsUpTest, StopsWithAWriteErrorAndKeepsWhatWasThere) {
    const std::string First = SampleData(100'000, 1);
    const std::string Large = GetParam().Compressed ? SpacesSzdd(3 * Capacity) : SampleData(3 * Capacity, 2);
    WriteFile(SrcDir + "a.txt", First);
    WriteFile(SrcDir + "b.bin", Large);
    WriteFile(SrcDir + "c.txt", "last");
    if (GetParam().ExistingTarget)
        WriteFile(DstDir + "/b.bin", "the old b.bin");
    const int Descriptors = OpenDescriptors();

    const std::string Error = CopyError([&] { CopyFiles(SrcDir, "*.*", DstDir, TCopyOptions{true, {}}); });

    EXPECT_EQ(Error,
              "Error writing destination file " + Quoted(DstDir + "/b.bin") + ": No space left on device");
    EXPECT_EQ(ReadFile(DstDir + "/a.txt"), First);
    if (GetParam().ExistingTarget) {
        EXPECT_EQ(ReadFile(DstDir + "/b.bin"), "the old b.bin");
        EXPECT_EQ(Listing(DstDir), (std::set<std::string>{"a.txt", "b.bin"}));
    } else {
        EXPECT_EQ(Listing(DstDir), std::set<std::string>{"a.txt"});
    }
    EXPECT_EQ(OpenDescriptors(), Descriptors);
    // With clean-up on, only the source that was copied is gone.
    EXPECT_EQ(Listing(SrcDir), (std::set<std::string>{"b.bin", "c.txt"}));
    EXPECT_EQ(ReadFile(SrcDir + "b.bin"), Large);
}

INSTANTIATE_TEST_SUITE_P(Copies, DestinationFillsUpTest,
                         ::testing::Values(TFullCase{"Plain", false, false},
                                           TFullCase{"Expanded", true, false},
                                           TFullCase{"PlainOverOldCopy", false, true},
                                           TFullCase{"ExpandedOverOldCopy", true, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// The compressed sample itself is sound: with room enough it expands to exactly its spaces.
TEST(SpacesSzddTest, ExpandsToItsLength) {
    TTempFolder Work;
    for (const std::uint32_t Length : {0u, 17u, 18u, 144u, 1000u, 70'001u}) {
        WriteFile(Work / "packed", SpacesSzdd(Length));
        ExpandCopy(Work / "unpacked", Work / "packed");
        EXPECT_EQ(ReadFile(Work / "unpacked"), std::string(Length, ' ')) << Length;
    }
}

// --- the copier killed in the middle of a file
// ---------------------------------------------------------------

struct TKillCase {
    const char* Name;
    bool Compressed;
    bool ExistingTarget;
    friend void PrintTo(const TKillCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class KilledCopyTest : public ::testing::TestWithParam<TKillCase> {
protected:
    TTempFolder Src;
    TTempFolder Dst;
    std::string SrcPath = Src / "large.bin";
    std::string DstPath = Dst / "large.bin";

    // Starts ExpandCopy in a child process, lets it write its first block, and kills it there with SIGKILL.
    void CopyAndKillMidway() {
        TPipe Ready;
        TChild Copier([&] {
            Ready.CloseReading();
            ExpandCopy(DstPath, SrcPath, [&](const TCopyProgress& Step) {
                if (Step.BytesDone == 0)
                    return;
                Ready.Send("x");
                for (;;)
                    ::pause(); // in the middle of the copy, until the kill
            });
        });
        ASSERT_TRUE(Ready.ReceiveByte()) << "the copy ended before its first block";
        EXPECT_EQ(HiddenNames(Dst.Path()).size(), 1u) << "the copy writes beside the destination";
        Copier.Kill();
        const int Status = Copier.Wait();
        ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL);
    }
};

TEST_P(KilledCopyTest, LeavesNoHalfFileUnderTheDestinationsName) {
    const std::string Data = SampleData(8 << 20, 3);
    WriteFile(SrcPath, GetParam().Compressed ? SpacesSzdd(8 << 20) : Data);
    if (GetParam().ExistingTarget)
        WriteFile(DstPath, "the old copy");

    CopyAndKillMidway();

    if (GetParam().ExistingTarget)
        EXPECT_EQ(ReadFile(DstPath), "the old copy");
    else
        EXPECT_FALSE(Exists(DstPath));
    // What the killed copy had written stays in its hidden temporary file beside the destination. A later
    // run writes a temporary file of its own, puts the complete copy in place and leaves the old one alone.
    const std::set<std::string> Leftover = HiddenNames(Dst.Path());
    ASSERT_EQ(Leftover.size(), 1u);
    EXPECT_TRUE(Leftover.begin()->starts_with(".install-")) << *Leftover.begin();

    ExpandCopy(DstPath, SrcPath);
    EXPECT_EQ(ReadFile(DstPath), GetParam().Compressed ? std::string(8 << 20, ' ') : Data);
    EXPECT_EQ(HiddenNames(Dst.Path()), Leftover);
}

INSTANTIATE_TEST_SUITE_P(Copies, KilledCopyTest,
                         ::testing::Values(TKillCase{"Plain", false, false},
                                           TKillCase{"Expanded", true, false},
                                           TKillCase{"PlainOverOldCopy", false, true},
                                           TKillCase{"ExpandedOverOldCopy", true, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// --- sources that cannot be read
// -----------------------------------------------------------------------------

class UnreadableSourceTest : public ::testing::Test {
protected:
    TTempFolder Src;
    TTempFolder Dst;
    std::string SrcPath = Src / "data.bin";
    std::string DstPath = Dst / "data.bin";

    // The source kept, and the destination as it was: absent, or holding "old".
    void ExpectNothingLost(bool HadOld) {
        EXPECT_TRUE(Exists(SrcPath));
        if (HadOld) {
            EXPECT_EQ(ReadFile(DstPath), "old");
            EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"data.bin"});
        } else {
            EXPECT_TRUE(Listing(Dst.Path()).empty());
        }
    }
};

// A regular file whose reads fail: the memory file of a process, which answers an I/O error at offset 0.
TEST_F(UnreadableSourceTest, ReadErrorInsideTheFile) {
    std::filesystem::create_symlink("/proc/self/mem", SrcPath);
    for (const bool HadOld : {false, true}) {
        if (HadOld)
            WriteFile(DstPath, "old");
        EXPECT_EQ(CopyError([&] { CopyOne(Dst.Path(), Src.Path(), "data.bin"); }),
                  "Error reading source file " + Quoted(SrcPath) + ": Input/output error");
        ExpectNothingLost(HadOld);
    }
}

// A named pipe in the file's place: the copy neither waits for a writer nor reads it.
TEST_F(UnreadableSourceTest, PipeNamedLikeTheFile) {
    ASSERT_EQ(::mkfifo(SrcPath.c_str(), 0644), 0);
    EXPECT_EQ(CopyError([&] { ExpandCopy(DstPath, SrcPath); }),
              "Error opening source file " + Quoted(SrcPath));
    ExpectNothingLost(false);
}

// Runs Copy in a child process as the user nobody (as root) or as this user (otherwise), and returns the
// message of the ECopyError it raised, or "" when it raised none. Root reads everything, so the permission
// cases need another user; the modes used below stop their owner from reading as well.
std::string CopyErrorOfAnotherUser(const std::function<void()>& Copy) {
    TPipe Message;
    TChild Copier([&] {
        Message.CloseReading();
        constexpr uid_t Nobody = 65534;
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(2);
        Message.Send(CopyError(Copy));
    });
    const std::string Error = Message.ReceiveAll();
    const int Status = Copier.Wait();
    EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the child could not become nobody";
    return Error;
}

// A file that may be written but not read.
TEST_F(UnreadableSourceTest, FileWithoutReadPermission) {
    WriteFile(SrcPath, "secret");
    WriteFile(DstPath, "old");
    ::chmod(SrcPath.c_str(), 0200);
    ::chmod(Src.Path().c_str(), 0755);
    ::chmod(Dst.Path().c_str(), 0777);
    ::chmod(DstPath.c_str(), 0666);

    const std::string Error = CopyErrorOfAnotherUser([&] { ExpandCopy(DstPath, SrcPath); });
    ::chmod(SrcPath.c_str(), 0600);

    EXPECT_EQ(Error, "Error opening source file " + Quoted(SrcPath) + ": Permission denied");
    EXPECT_EQ(ReadFile(SrcPath), "secret");
    ExpectNothingLost(true);
}

// A source folder whose entries may not be listed: an error, where a folder that is not there copies nothing.
// (Silently copying nothing from it made an install report success without its files.)
TEST_F(UnreadableSourceTest, FolderWithoutReadPermission) {
    std::filesystem::create_directory(Src / "data");
    WriteFile(Src / "data/a.txt", "alpha");
    ::chmod((Src / "data").c_str(), 0300);
    ::chmod(Src.Path().c_str(), 0755);
    ::chmod(Dst.Path().c_str(), 0777);

    const std::string Error =
        CopyErrorOfAnotherUser([&] { CopyFiles(Src.Path() + "/", "data/*.txt", Dst.Path()); });
    ::chmod((Src / "data").c_str(), 0755);

    EXPECT_EQ(Error, "Error reading source file " + Quoted(Src / "data/*.txt") + ": Permission denied");
    EXPECT_TRUE(Listing(Dst.Path()).empty());
    EXPECT_EQ(ReadFile(Src / "data/a.txt"), "alpha");
    EXPECT_EQ(CopyError([&] { CopyFiles(Src.Path() + "/", "missing/*.txt", Dst.Path()); }), "");
}

// --- destinations that cannot be written
// ---------------------------------------------------------------------

class UnwritableDestinationTest : public ::testing::Test {
protected:
    TTempFolder Src;
    TTempFolder Dst;

    void SetUp() override { WriteFile(Src / "a.txt", "alpha"); }
};

// A file stands where the destination folder should be: making the folder fails silently, the copy fails
// with an error, and the file is untouched.
TEST_F(UnwritableDestinationTest, FileWhereAFolderIsNeeded) {
    WriteFile(Dst / "app", "a file called app");
    for (const std::string& Folder : {Dst / "app", Dst / "app/sub"}) {
        SCOPED_TRACE(Folder);
        MakeDirPath(Folder);
        EXPECT_EQ(CopyError([&] { CopyFiles(Src.Path() + "/", "*.txt", Folder); }),
                  "Error opening destination file " + Quoted(Folder + "/a.txt") + ": Not a directory");
        EXPECT_EQ(ReadFile(Dst / "app"), "a file called app");
        EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"app"});
        EXPECT_EQ(ReadFile(Src / "a.txt"), "alpha");
    }
}

// A destination folder on a read-only mount, with an older copy in it.
TEST_F(UnwritableDestinationTest, ReadOnlyFolder) {
    if (!MountsUnavailable().empty())
        GTEST_SKIP() << "no read-only destination: " << MountsUnavailable();
    WriteFile(Dst / "a.txt", "old alpha");
    const TScratchMount ReadOnly = TScratchMount::ReadOnly(Dst.Path());
    ASSERT_NE(::access(Dst.Path().c_str(), W_OK), 0) << "the folder is still writable";

    const std::string Error = CopyError([&] {
        CopyFiles(Src.Path() + "/", "*.txt", Dst.Path(), {true, {}});
    });

    EXPECT_EQ(Error, "Error opening destination file " + Quoted(Dst / "a.txt") + ": Read-only file system");
    EXPECT_EQ(ReadFile(Dst / "a.txt"), "old alpha");
    EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"a.txt"});
    EXPECT_EQ(ReadFile(Src / "a.txt"), "alpha") << "a source that was not copied is not cleaned up";
}

} // namespace

} // namespace install
