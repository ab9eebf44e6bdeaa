// Fuzz target: any bytes as a setup file's trailer, as the archive it carries, and as the archive of a setup
// file whose trailer is true to it.
//
// The trailer is read or refused with the setup's own error. The archive is checked and unpacked into a
// folder of its own: the check and the unpacking must agree (both accept or both refuse), and an accepted
// archive unpacks to exactly the files its list names, with their sizes and digests, and to nothing outside
// the folder.
#include "files/digest.h"
#include "setup/setup_image.h"
#include "setup/setup_trailer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

using namespace install;
using namespace install::setup;

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* What) {
    std::fprintf(stderr, "fuzz_setup_file: %s\n", What);
    std::abort();
}

void Require(bool Condition, const char* What) {
    if (!Condition)
        Fail(What);
}

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    return Bytes.str();
}

// A folder of the run's own with an empty folder in it to unpack into; both go with it.
class TScratch {
public:
    TScratch() {
        std::string Template = (fs::temp_directory_path() / "fuzz-setup-XXXXXX").string();
        Require(::mkdtemp(Template.data()) != nullptr, "no temporary folder");
        Root = Template;
        fs::create_directory(Root / "into");
    }
    ~TScratch() {
        std::error_code Ignored;
        fs::remove_all(Root, Ignored);
    }
    TScratch(const TScratch&) = delete;
    TScratch& operator=(const TScratch&) = delete;
    fs::path Root;
};

// The unpacked folder holds exactly the listed files, of the listed sizes and, when the check accepted them,
// digests, and the list itself.
void RequireUnpackedAsListed(const fs::path& Folder, const std::vector<TContentsEntry>& List, bool Checked) {
    std::size_t Files = 0;
    for (const auto& Entry : fs::recursive_directory_iterator(Folder)) {
        Require(!Entry.is_symlink(), "a link was unpacked");
        if (Entry.is_regular_file())
            ++Files;
    }
    Require(Files == List.size() + 1, "the files unpacked are not those listed");
    for (const TContentsEntry& Entry : List) {
        const std::string Bytes = ReadFile(Folder / Entry.Path);
        Require(Bytes.size() == Entry.Size && (!Checked || Sha256OfText(Bytes) == Entry.Sha256),
                "a file differs from its list");
    }
}

void CheckAndUnpack(std::string_view Archive) {
    std::optional<std::vector<TContentsEntry>> Checked;
    std::string Refusal;
    try {
        Checked = CheckArchive(Archive);
    } catch (const ESetupDamaged& Error) {
        Refusal = Error.what();
    }
    TScratch Scratch;
    try {
        const std::vector<TContentsEntry> List = UnpackArchive(Archive, (Scratch.Root / "into").string());
        // Unpacking checks everything but the files' digests, which the installer checks after it.
        Require(Checked ? List == *Checked
                        : Refusal.find(" differs from the one it was made with") != std::string::npos,
                "unpacking accepted an archive that the check refused");
        RequireUnpackedAsListed(Scratch.Root / "into", List, Checked.has_value());
    } catch (const ESetupDamaged&) {
        Require(!Checked, "unpacking refused an archive that the check accepted");
    } catch (const std::runtime_error&) {
        // a file that the disk refuses (a name too long, say): the check cannot know that
    }
    std::size_t Entries = 0;
    for ([[maybe_unused]] const auto& Entry : fs::directory_iterator(Scratch.Root))
        ++Entries;
    Require(Entries == 1, "something was unpacked outside its folder");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Input(reinterpret_cast<const char*>(Data), Size);

    // The input's end as a trailer.
    try {
        const TSetupTrailer Trailer = TSetupTrailer::Read(
            Input.substr(Size < TSetupTrailer::Size ? 0 : Size - TSetupTrailer::Size), Size);
        Require(Trailer.ArchiveOffset + Trailer.ArchiveLength + TSetupTrailer::Size == Size,
                "a trailer was read that does not fit the file");
    } catch (const ESetupDamaged&) {
    }

    // The input as the archive, alone and inside a setup file that is true to it.
    CheckAndUnpack(Input);
    const int Fd = ::memfd_create("setup", MFD_CLOEXEC);
    Require(Fd >= 0, "no memory file");
    TSetupTrailer Trailer;
    Trailer.ArchiveOffset = 1;
    Trailer.ArchiveLength = Size;
    Trailer.Sha256 = Sha256OfText(Input);
    const std::string File = "P" + std::string(Input) + Trailer.Bytes();
    Require(::write(Fd, File.data(), File.size()) == static_cast<ssize_t>(File.size()), "cannot write");
    try {
        const TSetupImage Image("/proc/self/fd/" + std::to_string(Fd));
        const std::vector<TContentsEntry> List = Image.Check();
        Require(List == CheckArchive(Input), "the setup file and its archive are checked differently");
    } catch (const ESetupDamaged&) {
    }
    ::close(Fd);
    return 0;
}
