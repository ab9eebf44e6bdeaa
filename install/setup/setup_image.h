// A setup file opened for reading: the setup program in front, the archive behind it and the trailer.
#pragma once

#include "setup/setup_archive.h"
#include "setup/setup_trailer.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace install::setup {

class TSetupImage {
public:
    ~TSetupImage();
    TSetupImage(const TSetupImage&) = delete;
    TSetupImage& operator=(const TSetupImage&) = delete;

    // Opens the file at Path and reads its trailer. A file without one (cut short, or its trailer damaged),
    // or whose trailer does not fit it, throws ESetupDamaged; a file that cannot be read throws
    // std::runtime_error.
    explicit TSetupImage(const std::string& Path);

    // Checks the archive against the trailer's digest, then everything it holds (CheckArchive); the files
    // carried. Throws ESetupDamaged.
    std::vector<TContentsEntry> Check(const TInterrupt& Interrupt = {}) const;
    // Checks the digest, then unpacks the distribution into the empty folder Folder, checking the entries
    // as it goes (UnpackArchive); the files carried.
    std::vector<TContentsEntry> Unpack(const std::string& Folder, const TInterrupt& Interrupt = {},
                                       const TUnpacked& Unpacked = {}) const;

    std::string_view Archive() const { return Bytes.substr(Trailer.ArchiveOffset, Trailer.ArchiveLength); }

private:
    void CheckDigest() const;

    std::string_view Bytes; // the whole file, mapped
    TSetupTrailer Trailer;
};

} // namespace install::setup
