// The digests of the copies, computed beside them by two threads of their own.
#include "installer/journal/copy_digests.h"

#include "files/digest.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace install {

// Jobs are numbered in the order they begin; each thread takes the first job nobody has taken once it has
// data, so that a small copy made while a large one is still being hashed (the installer's own after a large
// file) does not wait behind it. Each thread is woken only by what concerns it.
class TCopyDigests::TWork {
public:
    TWork() : Workers(WorkerCount) {
        for (std::size_t Each = 0; Each < WorkerCount; ++Each)
            Workers[Each].Thread = std::thread([this, Each] { Run(Each); });
    }
    ~TWork() {
        {
            const std::lock_guard<std::mutex> Lock(Mutex);
            Stopping = true;
            for (TWorker& Worker : Workers)
                Worker.Wake.notify_one();
        }
        for (TWorker& Worker : Workers)
            Worker.Thread.join();
        for (const TJob& Job : Jobs) {
            if (!Job.Done)
                ::close(Job.Fd);
        }
    }
    TWork(const TWork&) = delete;
    TWork& operator=(const TWork&) = delete;

    // A new job over Fd, which it takes; a job begun before and not completed is dropped.
    void Begin(int Fd, bool MustStay) {
        std::optional<TFileState> Before;
        if (MustStay)
            Before = StateOf(Fd);
        std::unique_lock<std::mutex> Lock(Mutex);
        DropCurrent();
        DoneChanged.wait(Lock, [this] { return Waiting < MaxWaiting; });
        TJob Job;
        Job.Fd = Fd;
        Job.MustStay = MustStay;
        Job.Before = Before;
        Jobs.push_back(std::move(Job));
        ++Waiting;
        Current = Jobs.size() - 1;
    }
    void Written(std::uint64_t Bytes) {
        const std::lock_guard<std::mutex> Lock(Mutex);
        if (!Current)
            return;
        TJob& Job = Jobs[*Current];
        Job.Available = Bytes;
        // Small steps wait for more, or for the end, before they wake anyone.
        if (Job.Available >= Job.Announced + WakeStep) {
            Job.Announced = Job.Available;
            Wake(*Current);
        }
    }
    // The current job's file is complete at Size bytes; its number, or nothing without a current job.
    std::optional<std::size_t> Complete(std::uint64_t Size) {
        const std::lock_guard<std::mutex> Lock(Mutex);
        if (!Current)
            return std::nullopt;
        const std::size_t Job = *Current;
        Jobs[Job].Available = Size;
        Jobs[Job].Complete = true;
        Current.reset();
        Wake(Job);
        return Job;
    }
    // Waits for the job's digest; nothing when its file could not be read back.
    std::optional<std::string> Result(std::size_t Job) {
        std::unique_lock<std::mutex> Lock(Mutex);
        DoneChanged.wait(Lock, [&] { return Jobs[Job].Done; });
        return Jobs[Job].Digest;
    }

private:
    static constexpr std::size_t WorkerCount = 2;
    static constexpr std::size_t MaxWaiting = 64; // each holds a descriptor
    static constexpr std::uint64_t WakeStep = 1 << 20;
    static constexpr std::size_t NoWorker = static_cast<std::size_t>(-1);
    struct TFileState {
        off_t Size;
        timespec Modified;
        bool operator==(const TFileState& Other) const {
            return Size == Other.Size && Modified.tv_sec == Other.Modified.tv_sec &&
                   Modified.tv_nsec == Other.Modified.tv_nsec;
        }
    };
    static std::optional<TFileState> StateOf(int Fd) {
        struct stat Info {};
        if (::fstat(Fd, &Info) != 0)
            return std::nullopt;
        return TFileState{Info.st_size, Info.st_mtim};
    }
    struct TJob {
        int Fd = -1;
        bool MustStay = false;
        std::optional<TFileState> Before; // with MustStay: the file's state when the job began
        std::uint64_t Available = 0;
        std::uint64_t Announced = 0; // Available when its worker was last woken
        std::size_t Worker = NoWorker;
        bool Complete = false;
        bool Dropped = false;
        bool Done = false;
        std::optional<std::string> Digest;
    };
    struct TWorker {
        std::condition_variable Wake;
        bool Busy = false;
        std::thread Thread;
    };

    // Whether the first job nobody has taken has anything to do.
    bool WorkWaiting() const {
        if (Untaken >= Jobs.size())
            return false;
        const TJob& Job = Jobs[Untaken];
        return Job.Available > 0 || Job.Complete || Job.Dropped;
    }
    // Wakes the worker of Job, or an idle one when nobody has taken it. A busy worker looks for untaken
    // jobs itself when it is done.
    void Wake(std::size_t Job) {
        if (Jobs[Job].Worker != NoWorker) {
            Workers[Jobs[Job].Worker].Wake.notify_one();
            return;
        }
        for (TWorker& Worker : Workers) {
            if (!Worker.Busy) {
                Worker.Wake.notify_one();
                return;
            }
        }
    }
    void DropCurrent() {
        if (Current) {
            Jobs[*Current].Dropped = true;
            Wake(*Current);
            Current.reset();
        }
    }

    void Run(std::size_t Me) {
        std::vector<unsigned char> Block(256 * 1024);
        TWorker& Worker = Workers[Me];
        std::unique_lock<std::mutex> Lock(Mutex);
        for (;;) {
            Worker.Wake.wait(Lock, [&] { return Stopping || WorkWaiting(); });
            if (Stopping)
                return;
            TJob& Job = Jobs[Untaken++]; // a deque's elements stay where they are as jobs are added
            Job.Worker = Me;
            Worker.Busy = true;
            Work(Job, Worker, Lock, Block);
            Worker.Busy = false;
        }
    }

    // Reads what has been written of Job since the last round, and finishes it when complete. Lock is held
    // except while the job's data is read.
    void Work(TJob& Job, TWorker& Worker, std::unique_lock<std::mutex>& Lock,
              std::vector<unsigned char>& Block) {
        TSha256 Digest;
        std::uint64_t Offset = 0;
        for (;;) {
            Worker.Wake.wait(
                Lock, [&] { return Stopping || Job.Dropped || Job.Complete || Job.Available > Offset; });
            if (Stopping)
                return;
            const bool Complete = Job.Complete;
            const bool Dropped = Job.Dropped;
            const std::uint64_t Target = Job.Available;
            Lock.unlock();
            bool Failed = false;
            while (!Dropped && Offset < Target) {
                const std::uint64_t Done = HashWritten(Job.Fd, Offset, Target, Digest, Block);
                if (Done == 0) {
                    Failed = true;
                    break;
                }
                Offset += Done;
            }
            std::optional<std::string> Result;
            const bool JobDone = Dropped || Failed || Complete;
            if (JobDone && !Dropped && !Failed &&
                (!Job.MustStay || (Job.Before && StateOf(Job.Fd) == Job.Before)))
                Result = Digest.Finish();
            Lock.lock();
            if (!JobDone)
                continue;
            if (Failed && !Complete)
                Job.Dropped = true; // what is written later is not read again
            Job.Digest = Result;
            ::close(Job.Fd);
            Job.Done = true;
            --Waiting;
            DoneChanged.notify_all();
            return;
        }
    }

    // Hashes bytes of Fd from Offset on, up to Target, read into Block: the number hashed, 0 when none could
    // be read. Reading with pread turns a file cut short under the copy into an ordinary failure.
    static std::uint64_t HashWritten(int Fd, std::uint64_t Offset, std::uint64_t Target, TSha256& Digest,
                                     std::vector<unsigned char>& Block) {
        const auto Want = static_cast<std::size_t>(std::min<std::uint64_t>(Block.size(), Target - Offset));
        for (;;) {
            const ssize_t Got = ::pread(Fd, Block.data(), Want, static_cast<off_t>(Offset));
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0)
                return 0;
            Digest.Update(Block.data(), static_cast<std::size_t>(Got));
            return static_cast<std::uint64_t>(Got);
        }
    }

    std::mutex Mutex;
    std::condition_variable DoneChanged; // the owner waits on it for jobs to be done
    std::deque<TJob> Jobs;
    std::size_t Untaken = 0; // the first job no worker has taken
    std::size_t Waiting = 0; // jobs not done, each holding a descriptor
    std::optional<std::size_t> Current;
    bool Stopping = false;
    std::vector<TWorker> Workers; // last: they start once the rest is ready
};

TCopyDigests::TCopyDigests() : Work(std::make_unique<TWork>()) {}

TCopyDigests::~TCopyDigests() = default;

void TCopyDigests::Begin(int Fd, bool MustStay) {
    Work->Begin(Fd, MustStay);
}

void TCopyDigests::Written(std::uint64_t Bytes) {
    Work->Written(Bytes);
}

std::optional<std::size_t> TCopyDigests::Complete(std::uint64_t Size) {
    return Work->Complete(Size);
}

std::optional<std::string> TCopyDigests::Result(std::size_t Job) {
    return Work->Result(Job);
}

} // namespace install
