// SHA-256 digests through nettle, which uses the processor's SHA instructions where it has them. The setup
// program links the same library statically, as libarchive needs it there anyway, so the installer and the
// setup share one digest and the setup starts without a second crypto library.
#include "files/digest.h"

#include "files/descriptor.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

namespace install {

namespace {

std::string FinishDigest(sha256_ctx& Context) {
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> Value{};
    sha256_digest(&Context, Value.size(), Value.data());
    constexpr char Hex[] = "0123456789abcdef";
    std::string Text;
    for (const std::uint8_t Byte : Value) {
        Text += Hex[Byte >> 4];
        Text += Hex[Byte & 15];
    }
    return Text;
}

} // namespace

struct TSha256::TState {
    sha256_ctx Context{};
};

TSha256::TSha256() : State(std::make_unique<TState>()) {
    sha256_init(&State->Context);
}

TSha256::~TSha256() = default;

void TSha256::Update(const void* Data, std::size_t Size) {
    sha256_update(&State->Context, Size, static_cast<const std::uint8_t*>(Data));
}

std::string TSha256::Finish() {
    return FinishDigest(State->Context);
}

std::optional<std::string> Sha256OfFd(int Fd) {
    TSha256 Digest;
    std::array<unsigned char, 64 * 1024> Block{};
    for (off_t Offset = 0;;) {
        const ssize_t Got = ::pread(Fd, Block.data(), Block.size(), Offset);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return std::nullopt;
        if (Got == 0)
            break;
        Digest.Update(Block.data(), static_cast<std::size_t>(Got));
        Offset += Got;
    }
    return Digest.Finish();
}

std::optional<std::string> Sha256OfFile(const std::string& Path) {
    const TFd File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!File)
        return std::nullopt;
    return Sha256OfFd(File.Get());
}

std::string Sha256OfText(std::string_view Text) {
    TSha256 Digest;
    Digest.Update(Text.data(), Text.size());
    return Digest.Finish();
}

} // namespace install
