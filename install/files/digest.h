// SHA-256 digests of files and texts, written as 64 lower-case hex digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace install {

// A digest computed piece by piece.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Update(const void* Data, std::size_t Size);
    // The digest of everything given. Call once.
    std::string Finish();

private:
    struct TState;
    std::unique_ptr<TState> State;
};

// The digest of the whole file open as Fd, read from its start without moving its offset; nothing when it
// cannot be read.
std::optional<std::string> Sha256OfFd(int Fd);
// The digest of the first Size bytes of the file open as Fd, read the same way; nothing when it cannot be
// read or holds fewer.
std::optional<std::string> Sha256OfFd(int Fd, std::uint64_t Size);
// The digest of the file at Path (a file-system path); nothing when it cannot be opened or read.
std::optional<std::string> Sha256OfFile(const std::string& Path);
std::string Sha256OfText(std::string_view Text);

// Opens the digest library now, for a caller about to wait anyway: the first digest then starts at once.
void PrepareDigests();

// A digest's Size bytes as lower-case hex digits, two a byte.
std::string DigestText(const unsigned char* Value, std::size_t Size);

} // namespace install
