// The digests of the large copies of an install, computed by threads of their own while the copies are
// written: each reads a copy's data as soon as it is written (back from the page cache, or the same bytes
// from a plain source), so that digests cost no time of the copies themselves.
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

    // A new job over Fd (a descriptor of the copy or of its plain source, which the job takes and closes); a
    // job begun before and not completed is dropped. With MustStay, the file's size and modification time
    // must stay as they are now until the job has read it, or the job fails.
    void Begin(int Fd, bool MustStay);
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
