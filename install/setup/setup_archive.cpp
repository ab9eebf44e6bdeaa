// The setup file's archive through libarchive: the check of everything it holds and its secure unpacking.
#include "setup/setup_archive.h"

#include "setup/setup_digest.h"
#include "setup/setup_trailer.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace install::setup {

namespace {

// The most data one read delivers, and so the most that passes between two calls of Interrupt
// within an entry.
constexpr std::size_t BlockSize = 64 * 1024;

struct TReadDeleter {
    void operator()(archive* Archive) const { archive_read_free(Archive); }
};
using TReader = std::unique_ptr<archive, TReadDeleter>;

struct TDiskDeleter {
    void operator()(archive* Archive) const { archive_write_free(Archive); }
};
using TDiskWriter = std::unique_ptr<archive, TDiskDeleter>;

std::string Quoted(std::string_view Name) {
    return "\"" + std::string(Name) + "\"";
}

// The text belongs to the archive object, so it is copied out before that object is freed.
// libarchive returns null when it has recorded no error.
std::string ReasonOf(archive* Archive) {
    const char* Text = archive_error_string(Archive);
    return Text != nullptr ? Text : "the archive cannot be read";
}

// A reader of the archive in memory that knows only zstd-compressed tar.
TReader OpenReader(std::string_view Archive) {
    TReader Reader(archive_read_new());
    // Anything but ARCHIVE_OK counts as failure, including the warning libarchive gives when it
    // would need an external zstd program. This is a fault of the installation, not of the setup
    // file, hence not ESetupDamaged.
    if (!Reader || archive_read_support_filter_zstd(Reader.get()) != ARCHIVE_OK ||
        archive_read_support_format_tar(Reader.get()) != ARCHIVE_OK)
        throw std::runtime_error("The archive library cannot read zstd-compressed tar archives");
    // libarchive reads straight from the caller's memory without copying it, so Archive must stay
    // valid as long as the reader.
    if (archive_read_open_memory(Reader.get(), Archive.data(), Archive.size()) != ARCHIVE_OK)
        throw ESetupDamaged(ReasonOf(Reader.get()));
    return Reader;
}

// The next entry, or nullptr at the end of the archive.
archive_entry* NextEntry(archive* Reader) {
    // The entry belongs to the reader and is reused by the next header read, so callers must copy
    // what they want to keep.
    archive_entry* Entry = nullptr;
    const int Result = archive_read_next_header(Reader, &Entry);
    if (Result == ARCHIVE_EOF)
        return nullptr;
    // Warnings are refused like errors: an entry that was only partly understood is not passed on.
    if (Result != ARCHIVE_OK)
        throw ESetupDamaged(ReasonOf(Reader));
    return Entry;
}

// Hands each block of the entry's data, read through Block, to Take.
template <class TTake>
void ReadData(archive* Reader, std::vector<char>& Block, const TInterrupt& Interrupt, TTake&& Take) {
    for (;;) {
        // An empty TInterrupt is allowed and means no interruption; calling an empty std::function
        // would throw.
        if (Interrupt)
            Interrupt();
        const la_ssize_t Got = archive_read_data(Reader, Block.data(), Block.size());
        if (Got < 0)
            throw ESetupDamaged(ReasonOf(Reader));
        if (Got == 0)
            return;
        // The view points into Block, which the next read overwrites, so Take must use or copy the
        // bytes at once.
        Take(std::string_view(Block.data(), static_cast<std::size_t>(Got)));
    }
}

// The entry's name without a folder's final '/', checked: it names something inside the folder.
std::string EntryName(archive_entry* Entry) {
    const char* Raw = archive_entry_pathname(Entry);
    if (Raw == nullptr)
        throw ESetupDamaged("it holds an entry without a name");
    std::string Name = Raw;
    // Tar names a folder "lib/"; stored as "lib" it compares equal to the parent paths TakeFile
    // cuts out of file names. A lone "/" is kept, so that the check below sees it and not an empty
    // name.
    if (archive_entry_filetype(Entry) == AE_IFDIR && Name.size() > 1 && Name.ends_with('/'))
        Name.pop_back();
    if (!IsContentsPath(Name))
        throw ESetupDamaged("it holds an entry " + Quoted(Name) + " that leaves its folder");
    // A hard link can carry the type of a regular file, so the type alone would not reveal it.
    const bool IsLink = archive_entry_hardlink(Entry) != nullptr || archive_entry_symlink(Entry) != nullptr;
    const auto Type = archive_entry_filetype(Entry);
    if (IsLink || (Type != AE_IFREG && Type != AE_IFDIR))
        throw ESetupDamaged("it holds " + Quoted(Name) + ", which is neither a file nor a folder");
    return Name;
}

// Restores the current folder when it goes: the archive is unpacked relative to the folder it fills.
class TInFolder {
public:
    // The handle leads back to the old folder even if that is renamed meanwhile. The current
    // folder belongs to the whole process, so relative paths in other threads change too while
    // this object lives.
    explicit TInFolder(const std::string& Folder) : Previous(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
        if (Previous < 0 || ::chdir(Folder.c_str()) != 0) {
            // Saved first, because close may change errno. The destructor does not run when a
            // constructor throws, so the handle is closed here.
            const int Reason = errno;
            if (Previous >= 0)
                ::close(Previous);
            throw std::runtime_error("Error opening folder " + Quoted(Folder) + ": " + std::strerror(Reason));
        }
    }
    ~TInFolder() {
        [[maybe_unused]] const int Back = ::fchdir(Previous);
        ::close(Previous);
    }
    // A copy would close the same handle twice.
    TInFolder(const TInFolder&) = delete;
    TInFolder& operator=(const TInFolder&) = delete;

private:
    int Previous;
};

// One walk through the archive: each entry checked against the list and, when a folder is given, written
// into it as it is read.
class TArchiveWalk {
public:
    // Into, Stop and Done are kept by pointer or reference and must outlive the walk. A null Into
    // means check only: Disk then stays empty, and the other methods test Disk to tell the two
    // modes apart.
    TArchiveWalk(std::string_view Archive, const std::string* Into, const TInterrupt& Stop,
                 const TUnpacked& Done)
        : Reader(OpenReader(Archive)), Folder(Into), Interrupt(Stop), Unpacked(Done) {
        if (Folder == nullptr)
            return;
        Disk.reset(archive_write_disk_new());
        if (!Disk || archive_write_disk_set_options(
                         Disk.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                         ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS |
                                         ARCHIVE_EXTRACT_NO_OVERWRITE) != ARCHIVE_OK)
            throw std::runtime_error("The archive library cannot unpack files");
        // The secure options refuse absolute paths, so the entries keep their relative names and
        // the walk moves into the folder instead.
        Inside.emplace(*Folder);
    }

    // Can run only once per object, as the reader moves forward only. The list has to come first
    // because each later file is checked against it.
    std::vector<TContentsEntry> Run() {
        archive_entry* First = NextEntry(Reader.get());
        if (First == nullptr || EntryName(First) != ContentsFileName ||
            archive_entry_filetype(First) != AE_IFREG)
            throw ESetupDamaged("its list of files is missing");
        // Checked from the header, before Text grows to the size the archive claims.
        if (archive_entry_size(First) > static_cast<la_int64_t>(MaxContentsBytes))
            throw ESetupDamaged("its list of files is too long");
        std::string Text;
        // When unpacking, this also writes the list to disk, before ReadList has parsed it.
        Take(First, ContentsFileName, [&](std::string_view Block) { Text += Block; });
        ReadList(Text);
        while (archive_entry* Entry = NextEntry(Reader.get())) {
            if (Interrupt)
                Interrupt();
            const std::string Name = EntryName(Entry);
            if (archive_entry_filetype(Entry) == AE_IFDIR) {
                // Covers a file that came before the folder; TakeFile covers the other order. A
                // folder may occur again, or after files inside it.
                if (Files.contains(Name))
                    throw ESetupDamaged("it holds " + Quoted(Name) + " as a file and as a folder");
                Folders.insert(Name);
                Take(Entry, Name, [](std::string_view) {});
            } else {
                TakeFile(Entry, Name);
            }
        }
        CheckComplete();
        // Closed here while the current folder is still the target, since libarchive leaves some
        // folder attributes to the close, and so that a failure is reported.
        if (Disk && archive_write_close(Disk.get()) != ARCHIVE_OK)
            throw std::runtime_error("Error writing into folder " + Quoted(*Folder) + ": " +
                                     ReasonOf(Disk.get()));
        return List;
    }

private:
    void ReadList(const std::string& Text) {
        try {
            List = ParseContents(Text);
        } catch (const std::invalid_argument& Error) {
            throw ESetupDamaged(std::string("its list of files is not valid (") + Error.what() + ")");
        }
        // Listed points into List, so List must not change from here on.
        for (const TContentsEntry& Entry : List)
            Listed[Entry.Path] = &Entry;
        // The list itself never enters Files. Since it is not in Listed either, a second file
        // entry of that name is refused by TakeFile.
        if (Listed.contains(ContentsFileName))
            throw ESetupDamaged("its list of files names itself");
    }

    // A file: listed, once, with the listed size and, when only checking, the listed digest.
    void TakeFile(archive_entry* Entry, const std::string& Name) {
        const auto It = Listed.find(Name);
        if (It == Listed.end())
            throw ESetupDamaged("it holds " + Quoted(Name) + ", which its list of files does not name");
        if (!Files.insert(Name).second)
            throw ESetupDamaged("it holds " + Quoted(Name) + " twice");
        // No file may stand where a folder of another one is.
        if (Folders.contains(Name))
            throw ESetupDamaged("it holds " + Quoted(Name) + " as a file and as a folder");
        // For "lib/x/a" this records "lib" and "lib/x" as folders even without entries of their
        // own, so a later file "lib" is refused.
        for (std::size_t Slash = Name.find('/'); Slash != std::string::npos;
             Slash = Name.find('/', Slash + 1)) {
            const std::string Parent = Name.substr(0, Slash);
            if (Files.contains(Parent))
                throw ESetupDamaged("it holds " + Quoted(Parent) + " as a file and as a folder");
            Folders.insert(Parent);
        }
        // The header's size is compared before Take creates the file on disk.
        if (archive_entry_size(Entry) != static_cast<la_int64_t>(It->second->Size))
            throw ESetupDamaged(Quoted(Name) + " differs from the one it was made with");
        TSetupSha256 Digest;
        std::uint64_t Size = 0;
        Take(Entry, Name, [&](std::string_view Block) {
            if (!Disk)
                Digest.Update(Block);
            Size += Block.size();
        });
        // Counts the bytes really delivered. When unpacking, the file is already written and
        // reported through Unpacked by the time this is checked.
        if (Size != It->second->Size || (!Disk && Digest.Finish() != It->second->Sha256))
            throw ESetupDamaged(Quoted(Name) + " differs from the one it was made with");
    }

    // Reads the entry's data, handing each block to Use and, when unpacking, to the file on disk.
    template <class TUse> void Take(archive_entry* Entry, std::string_view Name, TUse&& Use) {
        // Built only on failure, so that it picks up the error just recorded; Folder is not null
        // whenever Disk is set.
        const auto Failed = [&] {
            return std::runtime_error("Error writing destination file " +
                                      Quoted(*Folder + "/" + std::string(Name)) + ": " +
                                      ReasonOf(Disk.get()));
        };
        if (Disk && archive_write_header(Disk.get(), Entry) != ARCHIVE_OK)
            throw Failed();
        ReadData(Reader.get(), Buffer, Interrupt, [&](std::string_view Block) {
            Use(Block);
            // A short count is a failure as well as a negative result.
            if (Disk && archive_write_data(Disk.get(), Block.data(), Block.size()) !=
                            static_cast<la_ssize_t>(Block.size()))
                throw Failed();
        });
        if (!Disk)
            return;
        // Completes the file before Unpacked hears of it, so a late write error is not reported as
        // success.
        if (archive_write_finish_entry(Disk.get()) != ARCHIVE_OK)
            throw Failed();
        if (Unpacked)
            Unpacked(std::string(Name));
    }

    // TakeFile lets in only listed names, each once, so what remains to be found is a listed file
    // that never came. The installer is looked up in Files and must therefore be both listed and
    // present.
    void CheckComplete() const {
        for (const TContentsEntry& Entry : List) {
            if (!Files.contains(Entry.Path))
                throw ESetupDamaged(Quoted(Entry.Path) + " is missing");
        }
        if (!Files.contains(InstallerName))
            throw ESetupDamaged("it carries no installer");
    }

    TReader Reader;
    std::vector<char> Buffer = std::vector<char>(BlockSize);
    TDiskWriter Disk;
    std::optional<TInFolder> Inside;
    const std::string* Folder;
    const TInterrupt& Interrupt;
    const TUnpacked& Unpacked;
    std::vector<TContentsEntry> List;
    std::map<std::string, const TContentsEntry*, std::less<>> Listed;
    // The two sets never share a name: each insertion is checked against the other set, and a
    // clash ends the walk.
    std::set<std::string, std::less<>> Files, Folders;
};

} // namespace

std::vector<TContentsEntry> CheckArchive(std::string_view Archive, const TInterrupt& Interrupt) {
    // The empty TUnpacked is a temporary that lives until the end of this statement, long enough
    // for Run, which uses it by reference.
    return TArchiveWalk(Archive, nullptr, Interrupt, {}).Run();
}

std::vector<TContentsEntry> UnpackArchive(std::string_view Archive, const std::string& Folder,
                                          const TInterrupt& Interrupt, const TUnpacked& Unpacked) {
    return TArchiveWalk(Archive, &Folder, Interrupt, Unpacked).Run();
}

} // namespace install::setup
