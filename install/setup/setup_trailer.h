// The layout of a setup file: the setup program, the distribution as one compressed archive, and a trailer at
// the very end that says where the archive lies and gives its SHA-256.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace install::setup {

// The error of a setup file that is not as it was made; its message is the one the user sees.
class ESetupDamaged : public std::runtime_error {
public:
    explicit ESetupDamaged(const std::string& Reason)
        : std::runtime_error("The setup file is damaged (" + Reason + "); download it again") {}
};

// The trailer, 72 bytes, numbers little-endian: a 16-byte magic, the format version (4 bytes), 4 bytes of
// zeros, the archive's offset and length (8 bytes each) and the archive's SHA-256 (32 bytes).
struct TSetupTrailer {
    static constexpr std::size_t Size = 72;
    static constexpr std::string_view Magic{"\x89install-setup\r\n", 16};
    static constexpr std::uint32_t Version = 1;

    std::uint64_t ArchiveOffset = 0;
    std::uint64_t ArchiveLength = 0;
    // The archive's SHA-256 in 64 lower-case hex digits, as the digests give it (32 bytes in the file).
    std::string Sha256 = std::string(64, '0');

    std::string Bytes() const;
    // Reads the trailer from the last TSetupTrailer::Size bytes of a file of FileSize bytes. Throws
    // ESetupDamaged when they are no trailer (a file cut short, or a damaged trailer), for a trailer of
    // another version, and for one whose archive does not end where the trailer begins.
    static TSetupTrailer Read(std::string_view Bytes, std::uint64_t FileSize);
};

} // namespace install::setup
