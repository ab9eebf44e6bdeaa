// Making a setup file and a distribution's list of files.
#include "setup/setup_writer.h"

#include "dist/distribution_check.h"
#include "files/digest.h"
#include "installer/copy/lz_file.h"
#include "setup/setup_archive.h"
#include "setup/setup_trailer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace install::setup {

namespace {

namespace fs = std::filesystem;

// Packs a distribution folder into one runnable file and keeps the folder's own list of files. The
// setup is built in one pass: the folder is checked, its files are read into memory, their list
// entries are rewritten to fit the carried bytes, and then program, archive and trailer go through
// one stream. The archive writer's callback feeds the file, the digest and the trailer's length
// together, so the trailer can be written last from what was really sent. Both outputs are written
// under a .part name and renamed at the end, so a failed write leaves the file under the final
// name as it was.
std::string ReadWhole(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Bytes;
    Bytes << In.rdbuf();
    // An empty file sets the fail bit of Bytes, not of In, so it comes back as an empty string; a
    // file that could not be opened leaves In failed and throws.
    if (!In)
        throw std::runtime_error("Error reading source file \"" + Path.string() + "\"");
    return Bytes.str();
}

// The file as the archive carries it: expanded through the installer's own expansion when asked to and it
// is SZDD-compressed, else as it is.
std::string CarriedBytes(const fs::path& Path, bool Expand) {
    if (!Expand)
        return ReadWhole(Path);
    const std::unique_ptr<TLzFile> Source = LZOpenFile(Path.string());
    if (!Source)
        throw std::runtime_error("Error opening source file \"" + Path.string() + "\"");
    if (!Source->Compressed())
        return ReadWhole(Path);
    const int Memory = ::memfd_create("expanded", MFD_CLOEXEC);
    if (Memory < 0)
        throw std::runtime_error(std::string("No memory file: ") + std::strerror(errno));
    const std::int64_t Length = LZCopy(*Source, Memory);
    std::string Bytes;
    // Opening the descriptor's /proc path gives a new file offset at 0, so the read starts at the
    // first byte wherever LZCopy left its own.
    if (Length >= 0)
        Bytes = ReadWhole("/proc/self/fd/" + std::to_string(Memory));
    ::close(Memory);
    if (Length < 0 || Bytes.size() != static_cast<std::uint64_t>(Length))
        throw std::runtime_error("Error reading source file \"" + Path.string() + "\"");
    return Bytes;
}

// Just the owner's execute bit counts, so other permission bits of the build machine stay out of
// the archive: 0700 becomes 0755, 0660 becomes 0644.
mode_t ModeOf(const fs::path& Path) {
    const fs::perms Perms = fs::status(Path).permissions();
    return (Perms & fs::perms::owner_exec) != fs::perms::none ? 0755 : 0644;
}

void WriteFile(const fs::path& Path, std::string_view Bytes) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    // Closing flushes the buffer, so a late error such as a full disk shows in the check below.
    Out.close();
    if (!Out)
        throw std::runtime_error("Error writing destination file \"" + Path.string() + "\"");
}

} // namespace

void WriteContentsList(const std::string& Folder) {
    const fs::path List = fs::path(Folder) / ContentsFileName;
    const std::string Text = ContentsText(ContentsOfFolder(Folder));
    std::error_code Error;
    if (fs::is_regular_file(List, Error) && ReadWhole(List) == Text)
        return; // unchanged: what depends on it is not made again
    const fs::path Part = List.string() + ".part";
    WriteFile(Part, Text);
    fs::rename(Part, List);
}

void WriteSetupFile(const std::string& Program, const std::string& Folder, const std::string& Output,
                    const TSetupOptions& Options) {
    const fs::path Root(Folder);
    CheckDistribution(Root.string() + "/");
    const std::string Head = ReadWhole(Program);

    // The files in the order the archive holds them: the installer, its script and its form library first,
    // since the setup starts the installer as soon as they are unpacked; each as the archive carries it.
    std::vector<TContentsEntry> List = ContentsOfFolder(Folder);
    const auto Rank = [](const TContentsEntry& Entry) {
        // A file that is not a start file gets the rank StartFiles.size(), behind those that are;
        // the stable sort keeps such files in their listed order.
        return std::find(StartFiles.begin(), StartFiles.end(), Entry.Path) - StartFiles.begin();
    };
    std::stable_sort(List.begin(), List.end(),
                     [&](const auto& A, const auto& B) { return Rank(A) < Rank(B); });
    std::vector<std::string> Carried;
    std::vector<std::string> Folders;
    for (TContentsEntry& Entry : List) {
        Carried.push_back(CarriedBytes(Root / Entry.Path, Options.Expand));
        // The list must describe the bytes as they unpack, so an expanded file gets its expanded
        // size and digest.
        Entry.Size = Carried.back().size();
        Entry.Sha256 = Sha256OfText(Carried.back());
        // Collects each parent folder: "a/b/c" gives "a" and "a/b", a file at the root gives none.
        for (std::size_t Slash = Entry.Path.find('/'); Slash != std::string::npos;
             Slash = Entry.Path.find('/', Slash + 1))
            Folders.push_back(Entry.Path.substr(0, Slash));
    }
    // Sorting puts a folder before those inside it and brings duplicates together for unique.
    std::sort(Folders.begin(), Folders.end());
    Folders.erase(std::unique(Folders.begin(), Folders.end()), Folders.end());
    std::vector<TContentsEntry> Sorted = List;
    std::sort(Sorted.begin(), Sorted.end(), [](const auto& A, const auto& B) { return A.Path < B.Path; });

    const fs::path Part = Output + ".part";
    std::ofstream Out(Part, std::ios::binary | std::ios::trunc);
    TSha256 Digest;
    TSetupTrailer Trailer;
    Out.write(Head.data(), static_cast<std::streamsize>(Head.size()));
    Trailer.ArchiveOffset = Head.size();
    TArchiveWriter Writer(
        [&](std::string_view Bytes) {
            Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
            Digest.Update(Bytes.data(), Bytes.size());
            Trailer.ArchiveLength += Bytes.size();
        },
        Options.Level);
    Writer.AddFile(std::string(ContentsFileName), ContentsText(Sorted), 0644);
    std::size_t Next = 0;
    const auto AddFile = [&] {
        Writer.AddFile(List[Next].Path, Carried[Next], ModeOf(Root / List[Next].Path));
        ++Next;
    };
    while (Next < List.size() && Rank(List[Next]) < std::ssize(StartFiles))
        AddFile();
    for (const std::string& Each : Folders)
        Writer.AddFolder(Each);
    while (Next < List.size())
        AddFile();
    // The last compressed bytes may come out here, so the digest and the length are final only
    // afterwards.
    Writer.Finish();
    Trailer.Sha256 = Digest.Finish();
    const std::string TrailerBytes = Trailer.Bytes();
    Out.write(TrailerBytes.data(), static_cast<std::streamsize>(TrailerBytes.size()));
    Out.close();
    if (!Out)
        throw std::runtime_error("Error writing destination file \"" + Part.string() + "\"");
    fs::permissions(Part, fs::perms(0755));
    fs::rename(Part, Output);
}

} // namespace install::setup
