// SHA-256 digests through libcrypto, which is opened at the first digest: it costs every start of the
// installer a millisecond or two, and many runs digest nothing (an empty install, the form until OK, --help).
#include "files/digest.h"

#include "files/descriptor.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <type_traits>
#include <unistd.h>

namespace install {

namespace {

// The library of the headers compiled against.
constexpr const char* CryptoLibrary = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);

// The functions of libcrypto that the digests use; all null when it cannot be opened.
struct TCrypto {
    decltype(&EVP_MD_CTX_new) MdCtxNew = nullptr;
    decltype(&EVP_MD_CTX_free) MdCtxFree = nullptr;
    decltype(&EVP_sha256) Sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) DigestInit = nullptr;
    decltype(&EVP_DigestUpdate) DigestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) DigestFinal = nullptr;
};

TCrypto LoadCrypto() {
    void* Library = ::dlopen(CryptoLibrary, RTLD_NOW | RTLD_LOCAL);
    if (Library == nullptr)
        return {};
    TCrypto Crypto;
    bool Complete = true;
    const auto Find = [&](auto& Function, const char* Name) {
        Function = reinterpret_cast<std::remove_reference_t<decltype(Function)>>(::dlsym(Library, Name));
        Complete = Complete && Function != nullptr;
    };
    Find(Crypto.MdCtxNew, "EVP_MD_CTX_new");
    Find(Crypto.MdCtxFree, "EVP_MD_CTX_free");
    Find(Crypto.Sha256, "EVP_sha256");
    Find(Crypto.DigestInit, "EVP_DigestInit_ex");
    Find(Crypto.DigestUpdate, "EVP_DigestUpdate");
    Find(Crypto.DigestFinal, "EVP_DigestFinal_ex");
    return Complete ? Crypto : TCrypto{};
}

// libcrypto, opened once by the first digest of any thread; it stays loaded.
const TCrypto& Crypto() {
    static const TCrypto Loaded = LoadCrypto();
    return Loaded;
}

struct TDigestDeleter {
    void operator()(EVP_MD_CTX* Context) const { Crypto().MdCtxFree(Context); }
};
using TDigest = std::unique_ptr<EVP_MD_CTX, TDigestDeleter>;

// A digest begun; nothing when libcrypto cannot be opened or fails.
TDigest StartDigest() {
    const TCrypto& Library = Crypto();
    if (Library.MdCtxNew == nullptr)
        return nullptr;
    TDigest Digest(Library.MdCtxNew());
    if (Digest && Library.DigestInit(Digest.get(), Library.Sha256(), nullptr) != 1)
        Digest.reset();
    return Digest;
}

bool UpdateDigest(EVP_MD_CTX* Digest, const void* Data, std::size_t Size) {
    return Crypto().DigestUpdate(Digest, Data, Size) == 1;
}

std::optional<std::string> FinishDigest(EVP_MD_CTX* Digest) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> Value{};
    unsigned int Length = 0;
    if (Crypto().DigestFinal(Digest, Value.data(), &Length) != 1)
        return std::nullopt;
    return DigestText(Value.data(), Length);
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
    if (!State->Failed && !UpdateDigest(State->Digest.get(), Data, Size))
        State->Failed = true;
}

std::string TSha256::Finish() {
    if (State->Failed)
        return {};
    return FinishDigest(State->Digest.get()).value_or(std::string());
}

namespace {

// The digest of Fd's bytes from its start up to Limit, or up to its end when that comes first, and in Read
// how many there were; nothing when a read fails.
std::optional<std::string> Sha256OfStart(int Fd, std::uint64_t Limit, std::uint64_t& Read) {
    const TDigest Digest = StartDigest();
    if (!Digest)
        return std::nullopt;
    std::array<unsigned char, 64 * 1024> Block{};
    for (Read = 0; Read < Limit;) {
        const auto Want = static_cast<std::size_t>(std::min<std::uint64_t>(Block.size(), Limit - Read));
        const ssize_t Got = ::pread(Fd, Block.data(), Want, static_cast<off_t>(Read));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return std::nullopt;
        if (Got == 0)
            break;
        if (!UpdateDigest(Digest.get(), Block.data(), static_cast<std::size_t>(Got)))
            return std::nullopt;
        Read += static_cast<std::uint64_t>(Got);
    }
    return FinishDigest(Digest.get());
}

} // namespace

std::optional<std::string> Sha256OfFd(int Fd) {
    std::uint64_t Read = 0;
    return Sha256OfStart(Fd, std::numeric_limits<std::uint64_t>::max(), Read);
}

std::optional<std::string> Sha256OfFd(int Fd, std::uint64_t Size) {
    std::uint64_t Read = 0;
    std::optional<std::string> Digest = Sha256OfStart(Fd, Size, Read);
    if (Read != Size)
        return std::nullopt;
    return Digest;
}

std::optional<std::string> Sha256OfFile(const std::string& Path) {
    const TFd File(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!File)
        return std::nullopt;
    return Sha256OfFd(File.Get());
}

void PrepareDigests() {
    Crypto();
}

std::string DigestText(const unsigned char* Value, std::size_t Size) {
    constexpr char Hex[] = "0123456789abcdef";
    std::string Text;
    for (std::size_t I = 0; I < Size; ++I) {
        Text += Hex[Value[I] >> 4];
        Text += Hex[Value[I] & 15];
    }
    return Text;
}

std::string Sha256OfText(std::string_view Text) {
    const TDigest Digest = StartDigest();
    if (!Digest || !UpdateDigest(Digest.get(), Text.data(), Text.size()))
        return {};
    return FinishDigest(Digest.get()).value_or(std::string());
}

} // namespace install
