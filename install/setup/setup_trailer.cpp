// The setup file's trailer.
#include "setup/setup_trailer.h"

#include <algorithm>

namespace install::setup {

namespace {

// Converts between the trailer's fields and its fixed byte layout: the magic first, then version
// and reserved of 4 bytes each, offset and length of 8 each, and the digest of 32. Bytes writes
// that layout and Read takes it apart, refusing what does not fit the file's size. Neither
// compares the digest with the archive.
constexpr std::size_t VersionAt = 16, ReservedAt = 20, OffsetAt = 24, LengthAt = 32, DigestAt = 40;

// Lowest byte first, whatever the machine's order: 0x0102 in 4 bytes is 02 01 00 00. Bytes must
// already reach At + Width.
void PutNumber(std::string& Bytes, std::size_t At, std::uint64_t Value, std::size_t Width) {
    for (std::size_t I = 0; I < Width; ++I)
        Bytes[At + I] = static_cast<char>((Value >> (8 * I)) & 0xFF);
}

std::uint64_t NumberAt(std::string_view Bytes, std::size_t At, std::size_t Width) {
    std::uint64_t Value = 0;
    for (std::size_t I = 0; I < Width; ++I)
        Value |= static_cast<std::uint64_t>(static_cast<unsigned char>(Bytes[At + I])) << (8 * I);
    return Value;
}

constexpr std::size_t DigestSize = 32;
constexpr std::string_view HexDigits = "0123456789abcdef";

// The digest's 64 hex digits as its 32 bytes.
void PutDigest(std::string& Bytes, std::string_view Hex) {
    for (std::size_t I = 0; I < DigestSize; ++I) {
        // Hex must hold 64 lower-case digits; at() throws std::out_of_range when it is shorter.
        // "a7" gives 10 and 7, so the byte is 167.
        const std::size_t High = HexDigits.find(Hex.at(2 * I)), Low = HexDigits.find(Hex.at(2 * I + 1));
        Bytes[DigestAt + I] = static_cast<char>(High << 4 | Low);
    }
}

// The digest in the trailer Bytes as 64 hex digits.
std::string DigestIn(std::string_view Bytes) {
    std::string Hex;
    for (const char Each : Bytes.substr(DigestAt, DigestSize)) {
        const auto Byte = static_cast<unsigned char>(Each);
        Hex += HexDigits[Byte >> 4];
        Hex += HexDigits[Byte & 15];
    }
    return Hex;
}

} // namespace

std::string TSetupTrailer::Bytes() const {
    // The zero fill also sets the reserved bytes, which Read requires to be 0.
    std::string Bytes(Size, '\0');
    std::copy(Magic.begin(), Magic.end(), Bytes.begin());
    PutNumber(Bytes, VersionAt, Version, 4);
    PutNumber(Bytes, OffsetAt, ArchiveOffset, 8);
    PutNumber(Bytes, LengthAt, ArchiveLength, 8);
    PutDigest(Bytes, Sha256);
    return Bytes;
}

TSetupTrailer TSetupTrailer::Read(std::string_view Bytes, std::uint64_t FileSize) {
    // The FileSize test also keeps FileSize - Size below from wrapping.
    if (Bytes.size() != Size || FileSize < Size || !Bytes.starts_with(Magic))
        throw ESetupDamaged("its end is missing: it was cut short, or its trailer is damaged");
    const std::uint64_t FileVersion = NumberAt(Bytes, VersionAt, 4);
    if (FileVersion != Version || NumberAt(Bytes, ReservedAt, 4) != 0)
        throw ESetupDamaged("its trailer is of an unknown kind, version " + std::to_string(FileVersion));
    TSetupTrailer Trailer;
    Trailer.ArchiveOffset = NumberAt(Bytes, OffsetAt, 8);
    Trailer.ArchiveLength = NumberAt(Bytes, LengthAt, 8);
    Trailer.Sha256 = DigestIn(Bytes);
    // The archive must fill the file from its offset to the trailer, with a program in front of it.
    const std::uint64_t ArchiveEnd = FileSize - Size;
    // Comparing with a difference avoids a sum of offset and length that could overflow, and the
    // offset test before it keeps that difference from wrapping. With ArchiveEnd 1000 and offset
    // 400, only length 600 passes.
    if (Trailer.ArchiveOffset == 0 || Trailer.ArchiveOffset > ArchiveEnd ||
        Trailer.ArchiveLength != ArchiveEnd - Trailer.ArchiveOffset)
        throw ESetupDamaged("its trailer gives an archive of " + std::to_string(Trailer.ArchiveLength) +
                            " bytes at " + std::to_string(Trailer.ArchiveOffset) + " in a file of " +
                            std::to_string(FileSize) + " bytes");
    return Trailer;
}

} // namespace install::setup
