// Whole files read at once: only regular files, never waiting, never through a final link unless asked.
#include "files/whole_file.h"
#include "temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace install {

namespace {

// Tests whole-file reading on a regular file, a link, a FIFO, a folder and a missing name, with
// both the result and errno compared. Nothing ever writes to the FIFO, so a reader that waited for
// a writer would hang the test.
TEST(WholeFileTest, ReadsRegularFilesAndRefusesEverythingElse) {
    TTempFolder Folder;
    WriteFile(Folder / "text", "line\nnext");
    std::filesystem::create_symlink(Folder / "text", Folder / "link");
    ASSERT_EQ(::mkfifo((Folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Folder / "folder");
    EXPECT_EQ(ReadWholeFile(Folder / "text"), "line\nnext");
    EXPECT_EQ(ReadWholeFile(Folder / "link", TLinks::Follow), "line\nnext");
    struct TCase {
        const char* Name;
        int Reason;
        std::size_t Limit;
    };
    // The file "text" holds 9 bytes, so the limit of 4 refuses it; errno is cleared before each
    // case so that an earlier reason cannot pass for this one.
    for (const TCase& Case : {TCase{"missing", ENOENT, WholeFileLimit}, TCase{"link", ELOOP, WholeFileLimit},
                              TCase{"fifo", EINVAL, WholeFileLimit}, TCase{"folder", EINVAL, WholeFileLimit},
                              TCase{"text", EFBIG, 4}}) {
        errno = 0;
        EXPECT_EQ(ReadWholeFile(Folder / Case.Name, TLinks::NoFollow, Case.Limit), std::nullopt) << Case.Name;
        EXPECT_EQ(errno, Case.Reason) << Case.Name;
    }
}

} // namespace

} // namespace install
