// The archive a setup file carries: a tar stream compressed with zstd (libarchive) whose first entry is the
// distribution's list of files, then the installer and its script, then the other folders and files.
#pragma once

#include "dist/distribution_contents.h"
#include "installer/journal/install_log.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct archive;

namespace install::setup {

// The installer and its script in the distribution folder.
inline constexpr std::string_view InstallerName = "install";
inline constexpr std::string_view ScriptName = "manifest";
// What the installer needs to start, its form included, in the order the archive carries them, first.
inline constexpr std::array<std::string_view, 3> StartFiles = {InstallerName, ScriptName, FormLibraryName};

// Called between entries and between blocks of data while an archive is read; it may throw to stop.
using TInterrupt = std::function<void()>;

// Reads the whole archive and checks it against the list it carries before anything is written: every entry
// a folder or a regular file with a name that stays inside the folder (no absolute path, no "..", no links,
// devices or FIFOs), every file listed once with its size and SHA-256, every listed file there, an installer
// among them. Returns the list. Throws ESetupDamaged naming the first fault.
std::vector<TContentsEntry> CheckArchive(std::string_view Archive, const TInterrupt& Interrupt = {});

// Called with each entry's name once it is unpacked.
using TUnpacked = std::function<void(const std::string& Name)>;

// Unpacks the archive into the empty folder Folder with libarchive's secure extraction (no absolute paths, no
// "..", nothing written through a link), checking each entry as CheckArchive does as it goes, all but the
// files' digests: the installer checks those against the unpacked list before it installs anything, and an
// extraction runs CheckArchive first, so each file is hashed once. A fault stops it with ESetupDamaged, and
// what was unpacked until then stays for the caller to remove. Permission bits are the archive's less the
// umask. Returns the list; throws std::runtime_error when a file cannot be written.
std::vector<TContentsEntry> UnpackArchive(std::string_view Archive, const std::string& Folder,
                                          const TInterrupt& Interrupt = {}, const TUnpacked& Unpacked = {});

// Writes an archive, entry by entry, to Sink.
class TArchiveWriter {
public:
    using TSink = std::function<void(std::string_view Bytes)>;
    // Level: zstd's compression level.
    TArchiveWriter(TSink Sink, int Level);
    ~TArchiveWriter();
    TArchiveWriter(const TArchiveWriter&) = delete;
    TArchiveWriter& operator=(const TArchiveWriter&) = delete;

    // Name is written as given: tests write entries the reader must refuse.
    void AddFolder(const std::string& Name);
    void AddFile(const std::string& Name, std::string_view Data, mode_t Mode);
    void AddLink(const std::string& Name, const std::string& Target);
    // Ends the archive; throws std::runtime_error when the library failed.
    void Finish();

private:
    void Check(int Result) const;
    static ssize_t Write(archive*, void* Self, const void* Buffer, std::size_t Size);

    TSink Sink;
    archive* Archive;
};

} // namespace install::setup
