// The read-ahead of the install pass and the sizes the space check prints.
#include "install_fixture.h"
#include "installer/passes/read_ahead.h"

#include <gtest/gtest.h>

namespace install {
namespace {

namespace fs = std::filesystem;

TEST(FormatSizeTest, SizesAsAPersonReadsThem) {
    for (const auto& [Bytes, Text] : std::vector<std::pair<std::uint64_t, std::string>>{
             {0, "0 bytes"},
             {1, "1 byte"},
             {999, "999 bytes"},
             {1000, "1.0 kB"},
             {1048576, "1.0 MB"},
             {12'500'000, "12.5 MB"},
             {999'999, "1.0 MB"},
             {3'200'000'000, "3.2 GB"},
         })
        EXPECT_EQ(FormatSize(Bytes), Text) << Bytes;
}

class EstimateTest : public TInstallFixture {};

// The read-ahead counts what the install section copies: an SZDD file by its expanded length, a plain file
// by its size; hidden files and copies of other sections count nothing.
TEST_F(EstimateTest, CountsTheInstallSectionsCopies) {
    std::string Szdd = "SZDD\x88\xF0\x27\x33"
                       "A";
    Szdd += '\0';
    Szdd += std::string("\x88\x13\x00\x00", 4); // 5000 bytes expanded
    Szdd += "data";
    WriteFile(Path("src/packed.dat"), Szdd);
    WriteFile(Path("src/plain.txt"), "0123456789");
    WriteFile(Path("src/.hidden"), "never copied");
    WriteFile(Path("src/data/one.txt"), "123");
    WriteManifest("defaults\n$sub = data\ncopy plain.txt\nend\n"
                  "install\ncopy packed.dat\ncopy *.*\ncopy $sub/*.txt $dstdir/$sub\nend\n"
                  "uninstall\ncopy plain.txt\nend\n");
    const std::string Dst = Path("dst").string();
    const TCopyEstimate Estimate = EstimateCopies(SrcDir() + "manifest", {SrcDir(), "/home", Dst, "G"});
    // packed.dat twice (alone and in *.*), plain.txt and manifest in *.*, one.txt into the subfolder.
    const std::uint64_t Manifest = fs::file_size(Path("src/manifest"));
    EXPECT_EQ(Estimate.Bytes, 5000 + 5000 + 10 + Manifest + 3);
    EXPECT_EQ(Estimate.Files, 5u);
    ASSERT_EQ(Estimate.Folders.size(), 2u);
    EXPECT_EQ(Estimate.Folders[0].Path, Dst);
    EXPECT_EQ(Estimate.Folders[1].Path, Dst + "/data");
    EXPECT_EQ(Estimate.Folders[1].Bytes, 3u);
}

} // namespace
} // namespace install
