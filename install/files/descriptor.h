// A file descriptor that closes itself.
#pragma once

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace install {

// Owns one descriptor (or none) and closes it when it goes, keeping errno as it was: the failure that led to
// the close stays the one reported.
class TFd {
public:
    TFd() = default;
    explicit TFd(int Fd) : Number(Fd) {}
    ~TFd() { Reset(); }
    TFd(TFd&& Other) noexcept : Number(Other.Release()) {}
    TFd& operator=(TFd&& Other) noexcept {
        if (this != &Other)
            Reset(Other.Release());
        return *this;
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;

    int Get() const { return Number; }
    explicit operator bool() const { return Number >= 0; }
    // Hands the descriptor over to the caller.
    int Release() { return std::exchange(Number, -1); }
    // Closes the descriptor held, if any, and holds Fd instead.
    void Reset(int Fd = -1) {
        if (Number >= 0) {
            const int Reason = errno;
            ::close(Number);
            errno = Reason;
        }
        Number = Fd;
    }
    // Closes the descriptor and tells whether the close succeeded (errno says why not): a failed close can
    // mean that written data did not reach the file.
    bool Close() { return ::close(Release()) == 0; }

private:
    int Number = -1;
};

} // namespace install
