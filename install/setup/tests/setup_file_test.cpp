// Reading a setup file: its trailer, the check of its archive against the list it carries, and unpacking.
#include "setup/setup_image.h"
#include "setup_test_support.h"
#include "temp_folder.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace install::setup {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// A small distribution: the installer, its script and a file in a folder, with its list first.
std::vector<TTestEntry> Distribution() {
    std::vector<TTestEntry> Files = {{"install", "#!/bin/sh\necho installing\n"},
                                     {"manifest", "defaults\nend\n"},
                                     {"tutor", "", TTestEntry::teFolder},
                                     {"tutor/tutor.0", "a lesson board"}};
    // ListOf runs before the insertion, so the list describes the entries after it and not itself.
    Files.insert(Files.begin(), {std::string(ContentsFileName), ListOf(Files)});
    return Files;
}

// The distribution with Change made to its entries after the list was written.
template <class TChange> std::string ArchiveChanged(TChange&& Change) {
    std::vector<TTestEntry> Entries = Distribution();
    // Change may also rewrite Entries[0].Data with ListOf; the list then stays true and the
    // archive is wrong in one other way alone.
    Change(Entries);
    return ArchiveOf(Entries);
}

TEST(SetupArchiveTest, AWholeArchiveIsCheckedAndUnpacked) {
    const std::vector<TContentsEntry> List = CheckArchive(ArchiveOf(Distribution()));
    // Four entries follow the list, but the folder "tutor" is not counted: the three are install,
    // manifest and tutor/tutor.0.
    ASSERT_EQ(List.size(), 3u);
    EXPECT_EQ(List[2].Path, "tutor/tutor.0");

    TTempFolder Scratch;
    std::vector<std::string> Order;
    UnpackArchive(ArchiveOf(Distribution()), Scratch.Path(), {},
                  [&](const std::string& Name) { Order.push_back(Name); });
    // The callback gets the names in archive order, the list itself and the folder included, and
    // "tutor" comes before the file inside it.
    EXPECT_EQ(Order,
              (std::vector<std::string>{".contents", "install", "manifest", "tutor", "tutor/tutor.0"}));
    EXPECT_EQ(ReadFile(Scratch / "tutor/tutor.0"), "a lesson board");
    EXPECT_EQ(ReadFile(Scratch / "install"), "#!/bin/sh\necho installing\n");
    // The unpacked list parses to the same entries that CheckArchive returned, so both ways of
    // reading the archive agree.
    EXPECT_EQ(ParseContents(ReadFile(Scratch / ".contents")), List);
}

TEST(SetupArchiveTest, EntriesThatLeaveTheFolderOrDisagreeWithTheListAreRefused) {
    struct TCase {
        const char* What;
        std::string Archive;
        const char* Reason;
        // Unpacking checks sizes, not digests: the installer checks those against the unpacked list.
        bool UnpackRefuses = true;
    };
    // Entry is captured by value because the returned lambda runs later, inside ArchiveChanged,
    // when this call's parameter is gone.
    const auto Add = [](TTestEntry Entry) {
        return [Entry](std::vector<TTestEntry>& Entries) { Entries.push_back(Entry); };
    };
    const std::vector<TCase> Cases = {
        {"an absolute path", ArchiveChanged(Add({"/tmp/setup-test-evil", "x"})), "leaves its folder"},
        {"a .. entry", ArchiveChanged(Add({"../evil", "x"})), "leaves its folder"},
        {"a .. inside a path", ArchiveChanged(Add({"tutor/../../evil", "x"})), "leaves its folder"},
        {"a link", ArchiveChanged(Add({"link", "", TTestEntry::teLink, "/etc/passwd"})),
         "neither a file nor a folder"},
        {"a file the list does not name", ArchiveChanged(Add({"extra", "x"})), "does not name"},
        {"a file twice", ArchiveChanged(Add({"tutor/tutor.0", "a lesson board"})), "twice"},
        {"a changed file", ArchiveChanged([](auto& Entries) { Entries.back().Data = "a lesson bored"; }),
         "\"tutor/tutor.0\" differs from the one it was made with", false},
        {"a longer file", ArchiveChanged([](auto& Entries) { Entries.back().Data += "!"; }), "differs"},
        {"a listed file left out", ArchiveChanged([](auto& Entries) { Entries.pop_back(); }),
         "\"tutor/tutor.0\" is missing"},
        {"no list first", ArchiveChanged([](auto& Entries) { std::swap(Entries[0], Entries[1]); }),
         "its list of files is missing"},
        {"a list that is no list", ArchiveChanged([](auto& Entries) { Entries[0].Data = "12 nonsense\n"; }),
         "its list of files is not valid (line 1: no SHA-256)"},
        {"a file where a folder is", ArchiveChanged([](auto& Entries) {
             // Keeps the list, install and manifest, then adds "tutor" as a file and another file
             // below it.
             Entries.erase(Entries.begin() + 3, Entries.end());
             Entries.push_back({"tutor", "a file"});
             Entries.push_back({"tutor/tutor.0", "a lesson board"});
             // The list is made anew from the entries after it, so both files are listed and the
             // clash of names is what remains to be refused.
             Entries[0].Data = ListOf({Entries.begin() + 1, Entries.end()});
         }),
         "as a file and as a folder"},
        {"no installer", ArchiveChanged([](auto& Entries) {
             // Takes out install and then lists what is left; with the old list the archive would
             // be refused for a missing file instead.
             Entries.erase(Entries.begin() + 1);
             Entries[0].Data = ListOf({Entries.begin() + 1, Entries.end()});
         }),
         "it carries no installer"},
        {"no archive at all", "not an archive", ""},
    };
    for (const TCase& Case : Cases) {
        try {
            CheckArchive(Case.Archive);
            // Reached only when CheckArchive returns without throwing; an exception of another
            // type leaves the loop and fails the test.
            ADD_FAILURE() << Case.What << " was accepted";
        } catch (const ESetupDamaged& Error) {
            EXPECT_THAT(Error.what(), StartsWith("The setup file is damaged (")) << Case.What;
            EXPECT_THAT(Error.what(), HasSubstr(Case.Reason)) << Case.What;
        }
        // Unpacking refuses it too, and nothing lands outside the folder.
        TTempFolder Scratch;
        // The target lies one level down so that an escape lands where the test can see it:
        // "../evil" and "tutor/../../evil" would both end up as Scratch/evil.
        fs::create_directory(Scratch / "into");
        // "a lesson board" and "a lesson bored" are both 14 characters long, so the size check
        // passes the changed file and just its digest tells; the row with one more character fails
        // on size.
        if (Case.UnpackRefuses)
            EXPECT_THROW(UnpackArchive(Case.Archive, Scratch / "into"), ESetupDamaged) << Case.What;
        else
            EXPECT_NO_THROW(UnpackArchive(Case.Archive, Scratch / "into")) << Case.What;
        EXPECT_FALSE(fs::exists(Scratch / "evil")) << Case.What;
        EXPECT_FALSE(fs::exists("/tmp/setup-test-evil")) << Case.What;
    }
}

TEST(SetupArchiveTest, AStopBetweenEntriesEndsTheUnpacking) {
    TTempFolder Scratch;
    int Calls = 0;
    // EStop derives from nothing, so the test passes only if UnpackArchive lets a caller's own
    // exception through as it is.
    struct EStop {};
    EXPECT_THROW(UnpackArchive(ArchiveOf(Distribution()), Scratch.Path(),
                               [&] {
                                   // The throw comes at the third call, before the last of the
                                   // five entries, tutor/tutor.0, has been written.
                                   if (++Calls == 3)
                                       throw EStop{};
                               }),
                 EStop);
    EXPECT_FALSE(fs::exists(Scratch / "tutor/tutor.0"));
}

TEST(SetupTrailerTest, ReadsWhatItWrites) {
    TSetupTrailer Trailer;
    Trailer.ArchiveOffset = 1000;
    Trailer.ArchiveLength = 234;
    Trailer.Sha256 = Sha256OfText("the archive");
    const std::string Bytes = Trailer.Bytes();
    ASSERT_EQ(Bytes.size(), TSetupTrailer::Size);
    EXPECT_THAT(Bytes, StartsWith(std::string(TSetupTrailer::Magic)));
    // The parts must add up to the file size: 1000 bytes before the archive, 234 of archive and 72
    // of trailer make 1306.
    const TSetupTrailer Read = TSetupTrailer::Read(Bytes, 1000 + 234 + TSetupTrailer::Size);
    EXPECT_EQ(Read.ArchiveOffset, 1000u);
    EXPECT_EQ(Read.ArchiveLength, 234u);
    EXPECT_EQ(Read.Sha256, Trailer.Sha256);
}

TEST(SetupTrailerTest, ATrailerThatDoesNotFitTheFileIsRefused) {
    TSetupTrailer Trailer;
    Trailer.ArchiveOffset = 1000;
    Trailer.ArchiveLength = 234;
    const std::uint64_t Size = 1000 + 234 + TSetupTrailer::Size;
    std::string OtherVersion = Trailer.Bytes();
    // Byte 16 is the first after the magic and the lowest of the little-endian version, so the
    // version reads as 2.
    OtherVersion[16] = 2;
    std::string NoMagic = Trailer.Bytes();
    // One flipped bit is enough for the magic not to match.
    NoMagic[3] ^= 1;
    struct TCase {
        const char* What;
        std::string Bytes;
        std::uint64_t FileSize;
        const char* Reason;
    };
    // The trailer fits a file of 1306 bytes; with 1305 or 1307 the archive would not end where the
    // trailer begins. The last row passes 71 bytes, one too few for a trailer.
    for (const TCase& Case : std::vector<TCase>{
             {"the file cut short", Trailer.Bytes(), Size - 1, "in a file of"},
             {"the file grown", Trailer.Bytes(), Size + 1, "in a file of"},
             {"a trailer of another version", OtherVersion, Size, "unknown kind, version 2"},
             {"no magic", NoMagic, Size, "its end is missing"},
             {"less than a trailer", Trailer.Bytes().substr(1), Size, "its end is missing"},
         }) {
        try {
            TSetupTrailer::Read(Case.Bytes, Case.FileSize);
            ADD_FAILURE() << Case.What << " was accepted";
        } catch (const ESetupDamaged& Error) {
            EXPECT_THAT(Error.what(), HasSubstr(Case.Reason)) << Case.What;
            EXPECT_THAT(Error.what(), testing::EndsWith("); download it again")) << Case.What;
        }
    }
}

TEST(SetupImageTest, ChecksItsDigestBeforeTheArchive) {
    TTempFolder Scratch;
    const std::string Whole = SetupFileOf("a program", ArchiveOf(Distribution()));
    WriteFile(Scratch / "setup", Whole);
    fs::create_directory(Scratch / "into");
    EXPECT_EQ(TSetupImage(Scratch / "setup").Check().size(), 3u);

    // Any byte of the archive changed, or of the digest, is seen before the archive is read.
    const std::size_t ArchiveStart = std::string_view("a program").size();
    // The program is 9 bytes long, so the archive starts at offset 9. The last two positions are
    // the archive's last byte, just before the 72-byte trailer, and the last byte of the stored
    // digest.
    for (const std::size_t At :
         {ArchiveStart, Whole.size() / 2, Whole.size() - TSetupTrailer::Size - 1, Whole.size() - 1}) {
        std::string Changed = Whole;
        // XOR with a nonzero value changes the byte whatever it was, so no round can write the
        // whole file again by chance.
        Changed[At] = static_cast<char>(Changed[At] ^ 0x20);
        WriteFile(Scratch / "setup", Changed);
        // The image is opened after the file is rewritten, a new one each round, so nothing read
        // from an earlier round can hide the change.
        TSetupImage Image(Scratch / "setup");
        try {
            Image.Unpack(Scratch / "into");
            ADD_FAILURE() << "a change at " << At << " was accepted";
        } catch (const ESetupDamaged& Error) {
            EXPECT_THAT(Error.what(), HasSubstr("its archive does not match the SHA-256 in its trailer"))
                << At;
        }
        // The list is the first entry of the archive, so its absence shows that unpacking had not
        // begun.
        EXPECT_FALSE(fs::exists(Scratch / "into/.contents")) << At;
    }
}

} // namespace
} // namespace install::setup
