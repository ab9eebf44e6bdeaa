// The setup program's SHA-256, through nettle, which it links statically as libarchive needs it there
// anyway. The installer's digest opens libcrypto instead, whose loading alone would cost the setup some
// 4 ms before its installer can start, a sixth of the form's start-up.
#pragma once

#include <nettle/sha2.h>
#include <string>
#include <string_view>

namespace install::setup {

// A digest computed piece by piece, written as the installer's digests are (64 lower-case hex digits).
class TSetupSha256 {
public:
    TSetupSha256();
    void Update(std::string_view Bytes);
    // The digest of everything given. Call once.
    std::string Finish();

private:
    sha256_ctx Context{};
};

std::string SetupSha256Of(std::string_view Bytes);

} // namespace install::setup
