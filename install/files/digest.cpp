// SHA-256 digests through libcrypto.
#include "files/digest.h"

#include "files/descriptor.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>

namespace install {

namespace {

struct TDigestDeleter {
    void operator()(EVP_MD_CTX* Context) const { EVP_MD_CTX_free(Context); }
};
using TDigest = std::unique_ptr<EVP_MD_CTX, TDigestDeleter>;

TDigest StartDigest() {
    TDigest Digest(EVP_MD_CTX_new());
    if (Digest && EVP_DigestInit_ex(Digest.get(), EVP_sha256(), nullptr) != 1)
        Digest.reset();
    return Digest;
}

std::optional<std::string> FinishDigest(EVP_MD_CTX* Digest) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> Value{};
    unsigned int Length = 0;
    if (EVP_DigestFinal_ex(Digest, Value.data(), &Length) != 1)
        return std::nullopt;
    constexpr char Hex[] = "0123456789abcdef";
    std::string Text;
    for (unsigned int I = 0; I < Length; ++I) {
        Text += Hex[Value[I] >> 4];
        Text += Hex[Value[I] & 15];
    }
    return Text;
}

} // namespace

struct TSha256::TState {
    TDigest Digest = StartDigest();
    bool Failed = false;
};

TSha256::TSha256() : State(std::make_unique<TState>()) {
    State->Failed = !State->Digest;
}

TSha256::~TSha256() = default;

void TSha256::Update(const void* Data, std::size_t Size) {
    if (!State->Failed && EVP_DigestUpdate(State->Digest.get(), Data, Size) != 1)
        State->Failed = true;
}

std::string TSha256::Finish() {
    if (State->Failed)
        return {};
    return FinishDigest(State->Digest.get()).value_or(std::string());
}

std::optional<std::string> Sha256OfFd(int Fd) {
    const TDigest Digest = StartDigest();
    if (!Digest)
        return std::nullopt;
    std::array<unsigned char, 64 * 1024> Block{};
    for (off_t Offset = 0;;) {
        const ssize_t Got = ::pread(Fd, Block.data(), Block.size(), Offset);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return std::nullopt;
        if (Got == 0)
            break;
        if (EVP_DigestUpdate(Digest.get(), Block.data(), static_cast<std::size_t>(Got)) != 1)
            return std::nullopt;
        Offset += Got;
    }
    return FinishDigest(Digest.get());
}

std::optional<std::string> Sha256OfFile(const std::string& Path) {
    const TFd File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!File)
        return std::nullopt;
    return Sha256OfFd(File.Get());
}

std::string Sha256OfText(std::string_view Text) {
    const TDigest Digest = StartDigest();
    if (!Digest || EVP_DigestUpdate(Digest.get(), Text.data(), Text.size()) != 1)
        return {};
    return FinishDigest(Digest.get()).value_or(std::string());
}

} // namespace install
