// The writer of a setup file's archive, for the setup tool and the tests.
#include "setup/setup_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <stdexcept>

namespace install::setup {

namespace {

// Writes a zstd-compressed tar archive through libarchive and hands the compressed bytes to the
// caller's Sink. Each Add call builds an entry, writes its header and, for a file, its data;
// libarchive calls Write when it has output, so a failing Sink may only show in a later call.
// Check turns libarchive's failures into exceptions. Finish comes after the last entry.
std::string ReasonOf(archive* Archive) {
    const char* Text = archive_error_string(Archive);
    return Text != nullptr ? Text : "the archive cannot be written";
}

} // namespace

TArchiveWriter::TArchiveWriter(TSink Output, int Level)
    : Sink(std::move(Output)), Archive(archive_write_new()) {
    if (Archive == nullptr)
        throw std::runtime_error("The archive library cannot write archives");
    Check(archive_write_set_format_pax_restricted(Archive));
    Check(archive_write_add_filter_zstd(Archive));
    // The option belongs to the filter, so it is set once the filter is added and before the
    // archive is opened.
    Check(
        archive_write_set_filter_option(Archive, "zstd", "compression-level", std::to_string(Level).c_str()));
    // Without this the last block would be padded with zeros to the full block size.
    Check(archive_write_set_bytes_in_last_block(Archive, 1));
    // libarchive keeps this pointer for Write, so the writer must stay at its address while the
    // archive is open.
    Check(archive_write_open(Archive, this, nullptr, &TArchiveWriter::Write, nullptr));
}

TArchiveWriter::~TArchiveWriter() {
    // Freeing an archive that is still open closes it first, which can still call Sink, and the
    // result is dropped here; only Finish reports a failed close.
    archive_write_free(Archive);
}

ssize_t TArchiveWriter::Write(archive*, void* Self, const void* Buffer, std::size_t Size) {
    try {
        // An exception must not unwind through libarchive's C code, so it becomes -1, a failed
        // write, and its own text is lost.
        static_cast<TArchiveWriter*>(Self)->Sink(std::string_view(static_cast<const char*>(Buffer), Size));
    } catch (const std::exception&) {
        return -1;
    }
    return static_cast<ssize_t>(Size);
}

void TArchiveWriter::Check(int Result) const {
    // Warnings throw too, as ARCHIVE_WARN is not ARCHIVE_OK.
    if (Result != ARCHIVE_OK)
        throw std::runtime_error("Error writing the archive: " + ReasonOf(Archive));
}

namespace {

struct TEntryDeleter {
    void operator()(archive_entry* Entry) const { archive_entry_free(Entry); }
};
using TEntry = std::unique_ptr<archive_entry, TEntryDeleter>;

TEntry NewEntry(const std::string& Name, mode_t Type, mode_t Mode) {
    TEntry Entry(archive_entry_new());
    if (!Entry)
        throw std::runtime_error("Error writing the archive: no memory");
    archive_entry_set_pathname(Entry.get(), Name.c_str());
    archive_entry_set_filetype(Entry.get(), Type);
    archive_entry_set_perm(Entry.get(), Mode);
    return Entry;
}

} // namespace

void TArchiveWriter::AddFolder(const std::string& Name) {
    const TEntry Entry = NewEntry(Name, AE_IFDIR, 0755);
    Check(archive_write_header(Archive, Entry.get()));
}

void TArchiveWriter::AddFile(const std::string& Name, std::string_view Data, mode_t Mode) {
    const TEntry Entry = NewEntry(Name, AE_IFREG, Mode);
    // The tar header carries the size ahead of the data, so it must be set before the header is
    // written.
    archive_entry_set_size(Entry.get(), static_cast<la_int64_t>(Data.size()));
    Check(archive_write_header(Archive, Entry.get()));
    // A short count is a failure as well as a negative one.
    if (archive_write_data(Archive, Data.data(), Data.size()) != static_cast<la_ssize_t>(Data.size()))
        Check(ARCHIVE_FATAL);
}

void TArchiveWriter::AddLink(const std::string& Name, const std::string& Target) {
    const TEntry Entry = NewEntry(Name, AE_IFLNK, 0777);
    archive_entry_set_symlink(Entry.get(), Target.c_str());
    Check(archive_write_header(Archive, Entry.get()));
}

void TArchiveWriter::Finish() {
    Check(archive_write_close(Archive));
}

} // namespace install::setup
