// Test support for setup files: archives made entry by entry (also ones the reader must refuse) and setup
// files assembled around them.
#pragma once

#include "dist/distribution_contents.h"
#include "files/digest.h"
#include "setup/setup_archive.h"
#include "setup/setup_trailer.h"

#include <string>
#include <vector>

namespace install::setup {

// One entry of a test archive: a file (Data), a folder or a link to Target.
struct TTestEntry {
    enum TKind { teFile, teFolder, teLink };
    TTestEntry(std::string EntryName, std::string Bytes, TKind EntryKind = teFile,
               std::string LinkTarget = {})
        : Name(std::move(EntryName)), Data(std::move(Bytes)), Kind(EntryKind), Target(std::move(LinkTarget)) {
    }
    std::string Name;
    std::string Data;
    TKind Kind;
    std::string Target;
};

// The list that names every file of Entries as it is.
inline std::string ListOf(const std::vector<TTestEntry>& Entries) {
    std::vector<TContentsEntry> List;
    for (const TTestEntry& Entry : Entries) {
        if (Entry.Kind == TTestEntry::teFile)
            List.push_back({Entry.Data.size(), Sha256OfText(Entry.Data), Entry.Name});
    }
    return ContentsText(List);
}

// An archive holding Entries as given, in their order; the installer executable.
inline std::string ArchiveOf(const std::vector<TTestEntry>& Entries) {
    std::string Bytes;
    TArchiveWriter Writer([&](std::string_view Block) { Bytes += Block; }, 3);
    for (const TTestEntry& Entry : Entries) {
        if (Entry.Kind == TTestEntry::teFolder)
            Writer.AddFolder(Entry.Name);
        else if (Entry.Kind == TTestEntry::teLink)
            Writer.AddLink(Entry.Name, Entry.Target);
        else
            Writer.AddFile(Entry.Name, Entry.Data, Entry.Name == InstallerName ? 0755 : 0644);
    }
    Writer.Finish();
    return Bytes;
}

// A setup file: Program, Archive and a trailer that is true to them.
inline std::string SetupFileOf(const std::string& Program, const std::string& Archive) {
    TSetupTrailer Trailer;
    Trailer.ArchiveOffset = Program.size();
    Trailer.ArchiveLength = Archive.size();
    Trailer.Sha256 = Sha256OfText(Archive);
    return Program + Archive + Trailer.Bytes();
}

} // namespace install::setup
