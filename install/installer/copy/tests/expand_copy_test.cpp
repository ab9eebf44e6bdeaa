// ExpandCopy and the LZ layer: plain and SZDD files, bad data, unwritable destinations, modes, progress.
#include "installer/copy/copy.h"
#include "installer/copy/lz_file.h"
#include "temp_folder.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mspack.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program. posix_spawn needs it to hand the test's own
// environment to mscompress.
extern char** environ;

namespace install {

namespace {

// The first eight bytes of the file. The mode letter follows at offset 8 and the expanded length
// at offsets 10 to 13, which makes a complete header 14 bytes long.
const std::string SzddMagic = std::string("SZDD\x88\xF0\x27\x33", 8);

// The SZDD file that the mscompress program makes of Data, read back into memory.
std::string Compressed(const TTempFolder& Work, const std::string& Data) {
    const std::string Plain = Work / "to-compress";
    WriteFile(Plain, Data);
    const std::string Program = MSCOMPRESS_PROGRAM;
    // posix_spawn wants pointers to non-const char, though it does not change the strings. They
    // point into Program and Plain, which must therefore live until the call is over; the null
    // pointer ends the list.
    std::vector<char*> Argv{const_cast<char*>(Program.c_str()), const_cast<char*>(Plain.c_str()), nullptr};
    pid_t Pid = 0;
    // An empty program name is caught before the call. posix_spawn returns its error number
    // directly, so any value but 0 is a failure.
    if (Program.empty() || posix_spawn(&Pid, Program.c_str(), nullptr, nullptr, Argv.data(), environ) != 0) {
        throw std::runtime_error("cannot start mscompress (Debian package mscompress)");
    }
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    // The exit status means something only for a process that ended by itself, so WIFEXITED is
    // asked first.
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) {
        throw std::runtime_error("mscompress failed");
    }
    // mscompress puts its result beside the input, under the same name with "_" added.
    std::string Result = ReadFile(Plain + "_");
    // Both files go, so a later call in the same folder cannot read back an old result.
    std::filesystem::remove(Plain);
    std::filesystem::remove(Plain + "_");
    return Result;
}

// The little-endian length field of an SZDD header.
std::string WithLength(std::string File, std::uint32_t Length) {
    for (int I = 0; I < 4; ++I) {
        File[static_cast<std::size_t>(10 + I)] = static_cast<char>((Length >> (8 * I)) & 0xFF);
    }
    return File;
}

// The little-endian length field of an SZDD header.
std::uint32_t HeaderLength(const std::string& File) {
    std::uint32_t Length = 0;
    for (std::size_t I = 0; I < 4; ++I) {
        // Without the step through unsigned char, a byte such as 0x88 could be extended with its
        // sign to 0xFFFFFF88 and set all the higher bits of the length.
        Length |= static_cast<std::uint32_t>(static_cast<unsigned char>(File[10 + I])) << (8 * I);
    }
    return Length;
}

// What libmspack's own loop, with its own file handling, expands the file at Path to.
std::string LibmspackExpansion(const std::string& Path, const std::string& OutPath) {
    // The null argument selects libmspack's built-in file handling, so the result does not depend
    // on the LZ layer under test.
    msszdd_decompressor* Szdd = mspack_create_szdd_decompressor(nullptr);
    if (Szdd == nullptr) {
        throw std::runtime_error("libmspack cannot be used");
    }
    // Starts as a failure, so a file that cannot be opened reaches the throw below by the same way
    // as one that cannot be expanded.
    int Result = MSPACK_ERR_OPEN;
    if (msszddd_header* Header = Szdd->open(Szdd, Path.c_str())) {
        Result = Szdd->extract(Szdd, Header, OutPath.c_str());
        Szdd->close(Szdd, Header);
    }
    // The header is closed before its decompressor is destroyed, and both are released before the
    // throw, so a failure leaks nothing.
    mspack_destroy_szdd_decompressor(Szdd);
    if (Result != MSPACK_ERR_OK) {
        throw std::runtime_error("libmspack cannot expand " + Path);
    }
    return ReadFile(OutPath);
}

// Gives each test a source and a destination folder and one path in each. Tests may set DstPath to
// another place before they call CopyError, which reads both paths at the time of the call.
class ExpandCopyTest : public ::testing::Test {
protected:
    TTempFolder Src;
    TTempFolder Dst;
    std::string SrcPath = Src / "data.bin";
    std::string DstPath = Dst / "data.bin";

    // Runs ExpandCopy and returns the message it raised, or "" when it succeeded.
    std::string CopyError() {
        // Only ECopyError becomes text; an exception of another type passes through and fails the
        // test.
        try {
            ExpandCopy(DstPath, SrcPath);
        } catch (const ECopyError& Error) {
            return Error.what();
        }
        return "";
    }
};

// --- files that are copied as they are
// -------------------------------------------------------------------------

struct TPlainCase {
    // Also becomes the end of the test's name, so it may hold only letters, digits and
    // underscores, and no two cases may share it.
    const char* Name;
    // A std::string and not a C string, because several cases contain zero bytes.
    std::string Content;
    friend void PrintTo(const TPlainCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in ::testing::Test a
// second time, beside the one from ExpandCopyTest.
class PlainCopyTest : public ExpandCopyTest, public ::testing::WithParamInterface<TPlainCase> {};

TEST_P(PlainCopyTest, ArrivesUnchanged) {
    WriteFile(SrcPath, GetParam().Content);
    EXPECT_EQ(CopyError(), "");
    EXPECT_EQ(ReadFile(DstPath), GetParam().Content);
    // Nothing else may be left in the folder, such as a temporary file.
    EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"data.bin"});
    EXPECT_TRUE(Exists(SrcPath));
}

// The later cases each just fail to count as compressed: 8 bytes of signature, 12 of the 14 header
// bytes, a full header with mode B, and another signature. The lengths given to std::string keep
// the zero bytes, at which a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    NotCompressed, PlainCopyTest,
    ::testing::Values(TPlainCase{"Empty", ""}, TPlainCase{"Text", "one line\r\nand another\n"},
                      TPlainCase{"SeveralBlocks", SampleData(200'000)},
                      TPlainCase{"SignatureOnly", SzddMagic},
                      TPlainCase{"HeaderCutShort", SzddMagic + std::string("A\0\x05\0", 4)},
                      TPlainCase{"ModeB", SzddMagic + std::string("B\0\x05\0\0\0", 6) + "hello"},
                      TPlainCase{"QBasicVariant",
                                 std::string("SZ \x88\xF0\x27\x33\xD1\x05\0\0\0", 12) + "hello"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// --- files made by mscompress
// --------------------------------------------------------------------------------

// mscompress itself writes wrong data for inputs of 1 to 15 bytes, so the smallest sizes here are 0 and 16.
struct TCompressedCase {
    const char* Name;
    // Bytes before compression, which is also the length that the copy must reach.
    std::size_t Size;
    bool InSeries;
    friend void PrintTo(const TCompressedCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class CompressedCopyTest : public ExpandCopyTest, public ::testing::WithParamInterface<TCompressedCase> {};

TEST_P(CompressedCopyTest, ArrivesExpandedAndByteIdentical) {
    const std::string Data = SampleData(GetParam().Size, 7);
    const std::string File = Compressed(Src, Data);
    // Checked first, so that a tool writing another format is not mistaken for a fault in
    // ExpandCopy.
    ASSERT_EQ(File.substr(0, 9), SzddMagic + "A");
    WriteFile(SrcPath, File);
    if (GetParam().InSeries) {
        LZStart();
    }
    ExpandCopy(Dst / "first.bin", SrcPath);
    // In a series this second copy runs on the decompressor that the first one used, so any state
    // left over from the first would show in second.bin.
    ExpandCopy(Dst / "second.bin", SrcPath);
    if (GetParam().InSeries) {
        LZDone();
    }
    EXPECT_EQ(ReadFile(Dst / "first.bin"), Data);
    EXPECT_EQ(ReadFile(Dst / "second.bin"), Data);
}

// The sizes lie around the 4096-byte window: none, a few bytes, exactly one window, one byte more,
// and 70'001, which is 17 windows and 369 bytes.
INSTANTIATE_TEST_SUITE_P(Mscompress, CompressedCopyTest,
                         ::testing::Values(TCompressedCase{"Empty", 0, false},
                                           TCompressedCase{"Sixteen", 16, false},
                                           TCompressedCase{"OneWindow", 4096, false},
                                           TCompressedCase{"OneWindowAndOne", 4097, false},
                                           TCompressedCase{"ManyWindows", 70'001, false},
                                           TCompressedCase{"ManyWindowsInSeries", 70'001, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Every SZDD file of these tests and of the fuzz corpus expands byte for byte as libmspack's own loop expands
// it, cut to the header's length; one that libmspack expands to less than that length fails to copy.
TEST_F(ExpandCopyTest, ExpandsAsLibmspacksOwnLoopDoes) {
    std::vector<std::pair<std::string, std::string>> Files; // name, content
    for (const auto& Entry : std::filesystem::directory_iterator(SZDD_CORPUS_FOLDER)) {
        Files.emplace_back(Entry.path().filename().string(), ReadFile(Entry.path().string()));
    }
    for (const auto& [Name, Data] : std::vector<std::pair<std::string, std::string>>{
             {"empty", ""},
             {"sixteen", SampleData(16, 7)},
             {"one window", SampleData(4096, 7)},
             {"one window and one", SampleData(4097, 7)},
             {"many windows", SampleData(300'000, 7)},
             {"blanks, as the window starts", std::string(10'000, ' ')},
             {"one byte repeated", std::string(70'000, 'x')}}) {
        const std::string File = Compressed(Src, Data);
        Files.emplace_back("mscompress, " + Name, File);
        // Usually keeps the header, so the length it states is more than the remaining data can
        // give.
        Files.emplace_back("mscompress, " + Name + ", cut in the middle", File.substr(0, File.size() / 2));
        // One byte more than the data holds, the smallest shortfall that the copy has to notice.
        Files.emplace_back("mscompress, " + Name + ", length too large",
                           WithLength(File, HeaderLength(File) + 1));
    }
    for (const auto& [Name, File] : Files) {
        SCOPED_TRACE(Name);
        // Must come before HeaderLength, which reads up to offset 13.
        if (!File.starts_with(SzddMagic + "A") || File.size() < 14) {
            continue; // copied unchanged, as the plain cases show
        }
        WriteFile(SrcPath, File);
        // Throws when libmspack refuses the file, which ends the whole test. A file added to the
        // corpus with a complete header must therefore be one that libmspack can expand.
        const std::string Theirs = LibmspackExpansion(SrcPath, Dst / "libmspack.out");
        const std::string Error = CopyError();
        // With 15 bytes from libmspack and 12 in the header, the copy must hold the first 12; with
        // 12 and 15 it must fail. The content is compared only after a success, because a failed
        // copy leaves DstPath as an earlier round wrote it.
        if (Theirs.size() >= HeaderLength(File)) {
            EXPECT_EQ(Error, "");
            EXPECT_EQ(ReadFile(DstPath), Theirs.substr(0, HeaderLength(File)));
        } else {
            EXPECT_EQ(Error, "Error reading source file \"" + SrcPath + "\"");
        }
    }
}

TEST_F(ExpandCopyTest, OverwritesAnExistingDestination) {
    const std::string Data = SampleData(3000);
    WriteFile(SrcPath, Compressed(Src, Data));
    // Longer than the new content, so a copy that wrote over the old file without shortening it
    // would leave a tail of old bytes.
    WriteFile(DstPath, SampleData(50'000, 3));
    EXPECT_EQ(CopyError(), "");
    EXPECT_EQ(ReadFile(DstPath), Data);
    EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"data.bin"});
}

TEST_F(ExpandCopyTest, KeepsTheSourcesPermissionBits) {
    WriteFile(SrcPath, "#!/bin/sh\n");
    const std::string Packed = Src / "packed.bin";
    // 17 bytes, because mscompress needs at least 16; the 10 bytes of the plain script would be
    // too few.
    WriteFile(Packed, Compressed(Src, "#!/bin/sh\nexit 0\n"));
    ::chmod(SrcPath.c_str(), 0751);
    ::chmod(Packed.c_str(), 0705);
    ExpandCopy(DstPath, SrcPath);
    ExpandCopy(Dst / "unpacked.bin", Packed);
    struct stat Plain {};
    struct stat Unpacked {};
    ASSERT_EQ(::stat(DstPath.c_str(), &Plain), 0);
    ASSERT_EQ(::stat((Dst / "unpacked.bin").c_str(), &Unpacked), 0);
    // The mask removes the file type from st_mode. Both modes have execute bits, which a file
    // created with the usual 0666 would not get, so they must have been taken from the source.
    EXPECT_EQ(Plain.st_mode & 07777, 0751u);
    EXPECT_EQ(Unpacked.st_mode & 07777, 0705u);
}

TEST_F(ExpandCopyTest, ReportsProgressUpToTheExpandedLength) {
    const std::string Data = SampleData(70'000, 5);
    WriteFile(SrcPath, Compressed(Src, Data));
    std::vector<std::uint64_t> Done;
    ExpandCopy(DstPath, SrcPath, [&](const TCopyProgress& Step) {
        EXPECT_EQ(Step.SrcPath, SrcPath);
        EXPECT_EQ(Step.DstPath, DstPath);
        // The total is the expanded length, not the size of the compressed file on disk.
        EXPECT_EQ(Step.BytesTotal, Data.size());
        Done.push_back(Step.BytesDone);
    });
    // At least the report at 0, one on the way and the last one, so the copy may not go straight
    // from nothing to finished.
    ASSERT_GE(Done.size(), 3u);
    EXPECT_EQ(Done.front(), 0u);
    EXPECT_EQ(Done.back(), Data.size());
    EXPECT_TRUE(std::is_sorted(Done.begin(), Done.end()));
}

TEST_F(ExpandCopyTest, HookThatThrowsStopsTheCopyAndLeavesNothing) {
    const std::string Data = SampleData(200'000, 6);
    WriteFile(Src / "plain.bin", Data);
    WriteFile(SrcPath, Compressed(Src, Data));
    const auto StopLater = [](const TCopyProgress& Step) {
        // Lets the first report pass, so the exception comes when part of the data has been
        // written and there is something to clean up.
        if (Step.BytesDone > 0) {
            throw std::runtime_error("stop");
        }
    };
    EXPECT_THROW(ExpandCopy(DstPath, Src / "plain.bin", StopLater), std::runtime_error);
    // Repeated with the compressed source because plain and compressed data are copied by
    // different means, and both must clean up.
    EXPECT_THROW(ExpandCopy(DstPath, SrcPath, StopLater), std::runtime_error);
    EXPECT_TRUE(Listing(Dst.Path()).empty());
}

// --- bad compressed data: an error, nothing half-written, the old destination and the source intact
// ----------

struct TBadDataCase {
    const char* Name;
    // Gets a good compressed file and returns the damaged one; std::function lets the different
    // lambdas stand in one table.
    std::function<std::string(const std::string& Good)> Spoil;
    friend void PrintTo(const TBadDataCase& Case, std::ostream* Out) { *Out << Case.Name; }
};

class BadCompressedDataTest : public ExpandCopyTest, public ::testing::WithParamInterface<TBadDataCase> {};

TEST_P(BadCompressedDataTest, FailsWithAReadErrorAndLeavesNothingBehind) {
    const std::string Bad = GetParam().Spoil(Compressed(Src, SampleData(20'000, 9)));
    WriteFile(SrcPath, Bad);
    EXPECT_EQ(CopyError(), "Error reading source file \"" + SrcPath + "\"");
    // The first round has no old destination, so no file at all may appear. The second has one,
    // which must keep its content.
    EXPECT_TRUE(Listing(Dst.Path()).empty());

    WriteFile(DstPath, "old content");
    EXPECT_EQ(CopyError(), "Error reading source file \"" + SrcPath + "\"");
    EXPECT_EQ(ReadFile(DstPath), "old content");
    EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"data.bin"});
    EXPECT_EQ(ReadFile(SrcPath), Bad);
}

// The good file expands to 20'000 bytes. A length of 20'001 is missed by a single byte, while
// 0xFFFFFFFF shows that the copy stops where the data ends, whatever length the header claims.
INSTANTIATE_TEST_SUITE_P(
    CutOrCorrupt, BadCompressedDataTest,
    ::testing::Values(
        TBadDataCase{"HeaderOnly", [](const std::string& F) { return F.substr(0, 14); }},
        TBadDataCase{"CutInTheMiddle", [](const std::string& F) { return F.substr(0, F.size() / 2); }},
        TBadDataCase{"LastByteMissing", [](const std::string& F) { return F.substr(0, F.size() - 1); }},
        TBadDataCase{"LengthTooLarge", [](const std::string& F) { return WithLength(F, 20'001); }},
        TBadDataCase{"LengthHuge", [](const std::string& F) { return WithLength(F, 0xFFFFFFFF); }}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ExpandCopyTest, DropsDataPastTheHeadersLength) {
    const std::string Data = SampleData(20'000, 9);
    // The data still expands to 20'000 bytes, but the header decides: the copy succeeds with the
    // first 12'345.
    WriteFile(SrcPath, WithLength(Compressed(Src, Data), 12'345));
    EXPECT_EQ(CopyError(), "");
    EXPECT_EQ(ReadFile(DstPath), Data.substr(0, 12'345));
}

// --- open errors
// --------------------------------------------------------------------------------------------

TEST_F(ExpandCopyTest, SourceThatCannotBeOpened) {
    EXPECT_EQ(CopyError(), "Error opening source file \"" + SrcPath + "\": No such file or directory");
    std::filesystem::create_directory(SrcPath);
    // No reason follows the name this time: opening a folder is refused because it is not a
    // regular file, and LZOpenFile then sets errno to 0.
    EXPECT_EQ(CopyError(), "Error opening source file \"" + SrcPath + "\"");
    EXPECT_TRUE(Listing(Dst.Path()).empty());
}

TEST_F(ExpandCopyTest, DestinationThatCannotBeOpened) {
    WriteFile(SrcPath, "data");
    DstPath = Dst / "missing-folder/data.bin";
    EXPECT_EQ(CopyError(), "Error opening destination file \"" + DstPath + "\": No such file or directory");
    DstPath = Dst / "a-folder";
    std::filesystem::create_directory(DstPath);
    // Makes the folder non-empty, so the test also shows that a failed copy does not clear it away
    // to make room.
    WriteFile(DstPath + "/inside", "kept");
    EXPECT_EQ(CopyError(), "Error opening destination file \"" + DstPath + "\": Is a directory");
    EXPECT_EQ(ReadFile(DstPath + "/inside"), "kept");
    EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"a-folder"});
    EXPECT_TRUE(Exists(SrcPath));
}

// Writes beyond a file-size limit fail with EFBIG: the stand-in for a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t Bytes) {
        ::getrlimit(RLIMIT_FSIZE, &Saved);
        // By default SIGXFSZ ends the process; when it is ignored, the write fails with EFBIG,
        // which the copy can report.
        OldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit = Saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without special rights.
        Limit.rlim_cur = Bytes;
        ::setrlimit(RLIMIT_FSIZE, &Limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &Saved);
        ::signal(SIGXFSZ, OldHandler_);
    }
    // A copy would restore the limit and the signal handler a second time, perhaps too early.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit Saved{};
    void (*OldHandler_)(int) = nullptr;
};

TEST_F(ExpandCopyTest, FailedWriteKeepsTheOldDestination) {
    const std::string Data = SampleData(300'000, 4);
    WriteFile(Src / "plain.bin", Data);
    // Made before the limit is set, because a child process inherits the limit and mscompress
    // would be bound by it too.
    WriteFile(SrcPath, Compressed(Src, Data));
    WriteFile(DstPath, "old content");
    std::string PlainError;
    std::string ExpandError;
    {
        // Below the 300'000 bytes that either copy has to write, so both fail part of the way. The
        // limit holds for the whole process, hence the block, which ends it before the checks.
        const FileSizeLimit Limit(100'000);
        // Written out here because CopyError copies only from SrcPath.
        try {
            ExpandCopy(DstPath, Src / "plain.bin");
        } catch (const ECopyError& Error) {
            PlainError = Error.what();
        }
        ExpandError = CopyError();
    }
    EXPECT_EQ(PlainError, "Error writing destination file \"" + DstPath + "\": File too large");
    EXPECT_EQ(ExpandError, "Error writing destination file \"" + DstPath + "\": File too large");
    EXPECT_EQ(ReadFile(DstPath), "old content");
    EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"data.bin"});
}

} // namespace

namespace {

// The last byte of the file at Path changed in place, its size kept.
void RewriteInPlace(const std::string& Path) {
    // Opening for reading and writing keeps the content; for writing alone the file would be
    // emptied. The stream closes when the function returns, so the change is on the file before
    // the copy goes on.
    std::fstream File(Path, std::ios::binary | std::ios::in | std::ios::out);
    File.seekp(-1, std::ios::end);
    File.put('#');
}

// A source that changes while it is copied is no copy of either version: the copy fails with a read error
// and leaves the destination as it was. The change is made from the progress hook, after the first block;
// the source's modification time lies in the past, so that a change in place shows in the same clock tick.
TEST_F(ExpandCopyTest, SourceThatChangesWhileItIsCopiedFails) {
    struct TCase {
        const char* Name;
        bool Compressed;
        // Called with the source's path while the copy is running.
        std::function<void(const std::string&)> Change;
    };
    const std::string Data = SampleData(1'000'000, 7);
    const std::vector<TCase> Cases = {
        {"plain shrinks", false, [](const std::string& P) { std::filesystem::resize_file(P, 100'000); }},
        {"plain grows", false,
         [](const std::string& P) { std::ofstream(P, std::ios::binary | std::ios::app) << "more"; }},
        {"compressed grows", true,
         [](const std::string& P) { std::ofstream(P, std::ios::binary | std::ios::app) << "more"; }},
        {"plain rewritten in place, same size", false, RewriteInPlace},
        {"compressed rewritten in place, same size", true, RewriteInPlace},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        WriteFile(SrcPath, Case.Compressed ? Compressed(Src, Data) : Data);
        // Has to follow WriteFile, which sets the time to now.
        std::filesystem::last_write_time(SrcPath,
                                         std::filesystem::last_write_time(SrcPath) - std::chrono::hours(1));
        WriteFile(DstPath, "old content");
        bool Changed = false;
        std::string Error;
        try {
            ExpandCopy(DstPath, SrcPath, [&](const TCopyProgress& Step) {
                // The report at 0 is passed over, so the source changes after it was opened and
                // some of it was copied. The flag makes the change happen once, not after each
                // block.
                if (Step.BytesDone > 0 && !Changed) {
                    Case.Change(SrcPath);
                    Changed = true;
                }
            });
        } catch (const ECopyError& Failure) {
            Error = Failure.what();
        }
        // Shows that the copy got as far as the change, so the error below cannot come from a
        // failure at the start.
        EXPECT_TRUE(Changed);
        EXPECT_EQ(Error, "Error reading source file \"" + SrcPath + "\"");
        EXPECT_EQ(ReadFile(DstPath), "old content");
        EXPECT_EQ(Listing(Dst.Path()), std::set<std::string>{"data.bin"});
    }
}

} // namespace
} // namespace install
