// SHA-256 for the setup program, through nettle: libarchive loads nettle anyway, so the setup starts without
// loading and setting up a second crypto library (libcrypto would add about 2 ms to every start).
#pragma once

#include <array>
#include <string>
#include <string_view>

extern "C" {
#include <nettle/sha2.h>
}

namespace install::setup {

// A digest computed piece by piece.
class TSetupDigest {
public:
    TSetupDigest() { sha256_init(&Context); }
    void Update(std::string_view Bytes) {
        sha256_update(&Context, Bytes.size(), reinterpret_cast<const std::uint8_t*>(Bytes.data()));
    }
    // The digest of everything given. Call once.
    std::array<unsigned char, 32> Finish() {
        std::array<unsigned char, 32> Digest{};
        sha256_digest(&Context, Digest.size(), Digest.data());
        return Digest;
    }

private:
    sha256_ctx Context{};
};

} // namespace install::setup
