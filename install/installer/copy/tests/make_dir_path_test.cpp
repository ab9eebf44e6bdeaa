// MakeDirPath: which folders it asks for, in which order, and what it makes on disk.
#include "installer/copy/copy.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace install {

namespace {

struct TMakeDirCase {
    const char* Path;
    std::vector<std::string> Calls;
    friend void PrintTo(const TMakeDirCase& Case, std::ostream* Out) { *Out << '"' << Case.Path << '"'; }
};

class MakeDirPathCallsTest : public ::testing::TestWithParam<TMakeDirCase> {};

TEST_P(MakeDirPathCallsTest, MakesParentsFirst) {
    std::vector<std::string> Calls;
    MakeDirPath(GetParam().Path, [&](const std::string& Folder) { Calls.push_back(Folder); });
    EXPECT_EQ(Calls, GetParam().Calls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MakeDirPathCallsTest,
    ::testing::Values(TMakeDirCase{"C:\\a\\b", {"C:\\a", "C:\\a\\b"}},
                      TMakeDirCase{"C:\\a\\b\\", {"C:\\a", "C:\\a\\b\\"}}, // the trailing separator is kept
                      TMakeDirCase{"C:", {}}, TMakeDirCase{"C:\\", {}},    // a drive alone is not made
                      TMakeDirCase{"/home/u/app", {"", "/home", "/home/u", "/home/u/app"}},
                      TMakeDirCase{"/opt/app/", {"", "/opt", "/opt/app/"}},
                      TMakeDirCase{"a/b\\c", {"a", "a/b", "a/b\\c"}}, TMakeDirCase{"app", {"app"}},
                      TMakeDirCase{"app/", {"app", "app/"}}, TMakeDirCase{"", {""}}));

TEST(MakeDirPathTest, MakesMissingParentsOnDiskAndPassesExistingOnes) {
    const TTempFolder Root;
    std::filesystem::create_directory(Root / "exists");
    WriteFile(Root / "exists/keep", "kept");
    MakeDirPath(Root / "exists\\new/deeper\\");
    EXPECT_TRUE(std::filesystem::is_directory(Root / "exists/new/deeper"));
    EXPECT_EQ(ReadFile(Root / "exists/keep"), "kept");
    MakeDirPath(Root / "exists/new"); // all there already: nothing happens, nothing is reported
    WriteFile(Root / "file", "");
    MakeDirPath(Root / "file/below"); // a file in the way: silently not made
    EXPECT_FALSE(Exists(Root / "file/below"));
}

} // namespace

} // namespace install
