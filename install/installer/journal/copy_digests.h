// The digests of the copies of an install, computed by threads of their own while the copies are written:
// each reads a copy's data back from the page cache as soon as it is written, so that digests cost no time of
// the copies themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace install {

class TCopyDigests {
public:
    TCopyDigests();
    ~TCopyDigests();
    TCopyDigests(const TCopyDigests&) = delete;
    TCopyDigests& operator=(const TCopyDigests&) = delete;

    // A new job over Fd (a descriptor of the copy, which the job takes and closes); a job begun before and
    // not completed is dropped.
    void Begin(int Fd);
    // The current job's copy holds Bytes bytes so far.
    void Written(std::uint64_t Bytes);
    // The current job's copy is complete at Size bytes; its number, or nothing without a current job.
    std::optional<std::size_t> Complete(std::uint64_t Size);
    // Waits for the job's digest; nothing when its copy could not be read back.
    std::optional<std::string> Result(std::size_t Job);

private:
    class TWork;
    std::unique_ptr<TWork> Work;
};

} // namespace install
