// The setup program's SHA-256 through nettle.
#include "setup/setup_digest.h"

#include "files/digest.h"

#include <array>
#include <cstdint>

namespace install::setup {

// Hashes bytes with nettle's SHA-256 in one context that the constructor prepares, Update feeds
// and Finish turns into text.
TSetupSha256::TSetupSha256() {
    sha256_init(&Context);
}

void TSetupSha256::Update(std::string_view Bytes) {
    sha256_update(&Context, Bytes.size(), reinterpret_cast<const std::uint8_t*>(Bytes.data()));
}

std::string TSetupSha256::Finish() {
    std::array<unsigned char, SHA256_DIGEST_SIZE> Value{};
    // This also resets the context, so a second call would give the digest of empty input.
    sha256_digest(&Context, Value.size(), Value.data());
    return DigestText(Value.data(), Value.size());
}

std::string SetupSha256Of(std::string_view Bytes) {
    TSetupSha256 Digest;
    Digest.Update(Bytes);
    return Digest.Finish();
}

} // namespace install::setup
