// A setup file opened for reading, mapped into memory whole.
#include "setup/setup_image.h"

#include "setup/setup_digest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install::setup {

namespace {

// Maps a setup file read-only and finds its archive through the trailer in its last bytes. The
// constructor opens, maps and reads the trailer; Check and Unpack then hash the archive before its
// entries are read. The mapping lasts as long as the object, so a view from Archive() must not
// outlive it.
[[noreturn]] void CannotRead(const std::string& Path, int Reason) {
    throw std::runtime_error("Cannot read the setup file \"" + Path + "\": " + std::strerror(Reason));
}

// The file's bytes, mapped; Fd is closed.
std::string_view MapWhole(const std::string& Path, int Fd) {
    struct stat Info {};
    // An empty file is refused here, since mmap fails on a length of zero.
    const int Reason = ::fstat(Fd, &Info) != 0                     ? errno
                       : S_ISREG(Info.st_mode) && Info.st_size > 0 ? 0
                                                                   : EINVAL;
    if (Reason != 0) {
        ::close(Fd);
        CannotRead(Path, Reason);
    }
    const auto Size = static_cast<std::size_t>(Info.st_size);
    void* Mapped = ::mmap(nullptr, Size, PROT_READ, MAP_PRIVATE, Fd, 0);
    // Saved before close, which may change errno; the mapping stays valid without the descriptor.
    const int MapReason = errno;
    ::close(Fd);
    if (Mapped == MAP_FAILED)
        CannotRead(Path, MapReason);
    return {static_cast<const char*>(Mapped), Size};
}

} // namespace

TSetupImage::TSetupImage(const std::string& Path) {
    // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; MapWhole then refuses
    // whatever is not a regular file.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (Fd < 0)
        CannotRead(Path, errno);
    Bytes = MapWhole(Path, Fd);
    try {
        // The subtraction would wrap for a file shorter than a trailer; such a file is passed
        // whole, and Read refuses it by its size.
        const std::size_t TrailerAt =
            Bytes.size() < TSetupTrailer::Size ? 0 : Bytes.size() - TSetupTrailer::Size;
        Trailer = TSetupTrailer::Read(Bytes.substr(TrailerAt), Bytes.size());
    } catch (...) {
        ::munmap(const_cast<char*>(Bytes.data()), Bytes.size());
        throw;
    }
}

TSetupImage::~TSetupImage() {
    ::munmap(const_cast<char*>(Bytes.data()), Bytes.size());
}

void TSetupImage::CheckDigest() const {
    // Both sides are lower-case hex, so comparing the text is enough.
    if (SetupSha256Of(Archive()) != Trailer.Sha256)
        throw ESetupDamaged("its archive does not match the SHA-256 in its trailer");
}

std::vector<TContentsEntry> TSetupImage::Check(const TInterrupt& Interrupt) const {
    // Interrupt is not asked while the hash runs, so a stop waits until it is done.
    CheckDigest();
    return CheckArchive(Archive(), Interrupt);
}

std::vector<TContentsEntry> TSetupImage::Unpack(const std::string& Folder, const TInterrupt& Interrupt,
                                                const TUnpacked& Unpacked) const {
    CheckDigest();
    return UnpackArchive(Archive(), Folder, Interrupt, Unpacked);
}

} // namespace install::setup
