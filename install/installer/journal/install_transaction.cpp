// One install's changes: staged copies put in place together, and everything undone on failure.
#include "installer/journal/install_transaction.h"

#include "files/digest.h"
#include "files/file_status.h"
#include "files/folder.h"
#include "files/temporary_name.h"
#include "files/whole_file.h"
#include "text/path_text.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace install {

namespace {

// The menu's files carry this vendor prefix; the install writes no other menu files.
constexpr std::string_view MenuFilePrefix = "install-";

ECopyError WriteError(const std::string& Shown, int Error) {
    std::string Message = "Error writing destination file \"" + Shown + "\"";
    if (Error != 0)
        Message += std::string(": ") + std::strerror(Error);
    return ECopyError(Message);
}

// A fresh hidden name in Folder, reserved by an empty file that a rename may then replace.
std::optional<std::string> ReserveAsideName(const std::string& Folder) {
    const TFolder Dir = TFolder::Open(Folder);
    for (int Attempt = 0; Dir.IsOpen() && Attempt < 100; ++Attempt) {
        const std::string Name = NewTemporaryName();
        if (CreateNewFile(Dir.Fd(), Name, 0600))
            return Dir.PathOf(Name);
        if (errno != EEXIST)
            break;
    }
    return std::nullopt;
}

// The regular files of Folder whose names start with the menu's prefix, with their content and mode.
struct TMenuFile {
    std::string Text;
    mode_t Mode = 0;
};
std::map<std::string, TMenuFile> MenuFilesIn(const std::string& Folder) {
    std::map<std::string, TMenuFile> Files;
    DIR* Dir = ::opendir(Folder.c_str());
    if (Dir == nullptr)
        return Files;
    while (const dirent* Entry = ::readdir(Dir)) {
        const std::string Name = Entry->d_name;
        if (!Name.starts_with(MenuFilePrefix))
            continue;
        const std::string Path = Folder + "/" + Name;
        struct stat Info {};
        if (::lstat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode))
            continue;
        if (auto Text = ReadWholeFile(Path))
            Files[Name] = TMenuFile{std::move(*Text), Info.st_mode & 07777};
    }
    ::closedir(Dir);
    return Files;
}

} // namespace

// The user's menu folders before the menu was written: which folders were missing and our files' contents.
struct TInstallTransaction::TMenuState {
    std::vector<std::string> Folders;        // the three folders the menu writes into
    std::vector<std::string> MissingFolders; // folders that did not exist, parents first
    std::string GnomeLink;                   // the link another desktop's menu reads merged menus through
    bool GnomeLinkExisted = false;
    std::map<std::string, std::map<std::string, TMenuFile>> Before; // folder -> name -> file
};

// The digests of the copies, computed by threads of their own while the copies are written: each reads a
// copy's data back from the page cache as soon as it is written, so that digests cost no time of the copies
// themselves. Jobs are numbered in the order they begin; each thread takes the first job nobody has taken
// once it has data, so that a small copy made while a large one is still being hashed (the installer's own
// after a large file) does not wait behind it. Each thread is woken only by what concerns it.
class TInstallTransaction::TDigests {
public:
    TDigests() : Workers(WorkerCount) {
        for (std::size_t Each = 0; Each < WorkerCount; ++Each)
            Workers[Each].Thread = std::thread([this, Each] { Run(Each); });
    }
    ~TDigests() {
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
    TDigests(const TDigests&) = delete;
    TDigests& operator=(const TDigests&) = delete;

    // A new job over Fd, which it takes; a job begun before and not completed is dropped.
    void Begin(int Fd) {
        std::unique_lock<std::mutex> Lock(Mutex);
        DropCurrent();
        DoneChanged.wait(Lock, [this] { return Waiting < MaxWaiting; });
        TJob Job;
        Job.Fd = Fd;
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
    // Stretches of at least this much are read through a mapping of the file, at most MapWindow at a time.
    static constexpr std::uint64_t MapAtLeast = 1 << 20;
    static constexpr std::uint64_t MapWindow = 16 << 20;
    static constexpr std::size_t NoWorker = static_cast<std::size_t>(-1);
    struct TJob {
        int Fd = -1;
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
            if (JobDone && !Dropped && !Failed)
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

    // Hashes bytes of Fd from Offset on, up to Target: the number hashed, 0 when none could be read. A long
    // stretch whose pages are all in memory is read where it lies, through a mapping of the file, without
    // copying it; the rest is read into Block, which reports a failed read as an error where touching a
    // mapping would stop the program.
    static std::uint64_t HashWritten(int Fd, std::uint64_t Offset, std::uint64_t Target, TSha256& Digest,
                                     std::vector<unsigned char>& Block) {
        if (Target - Offset >= MapAtLeast) {
            if (const std::uint64_t Done =
                    HashMapped(Fd, Offset, std::min(Target, Offset + MapWindow), Digest))
                return Done;
        }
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
    // Hashes bytes Offset to End of Fd through a mapping when they are all in memory; the number hashed, or
    // 0 when they were not.
    static std::uint64_t HashMapped(int Fd, std::uint64_t Offset, std::uint64_t End, TSha256& Digest) {
        static const auto PageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        const std::uint64_t Start = Offset - Offset % PageSize;
        const auto Length = static_cast<std::size_t>(End - Start);
        void* const Map = ::mmap(nullptr, Length, PROT_READ, MAP_SHARED, Fd, static_cast<off_t>(Start));
        if (Map == MAP_FAILED)
            return 0;
        std::vector<unsigned char> Resident((Length + PageSize - 1) / PageSize);
        const bool InMemory =
            ::mincore(Map, Length, Resident.data()) == 0 &&
            std::all_of(Resident.begin(), Resident.end(), [](unsigned char Page) { return (Page & 1) != 0; });
        if (InMemory)
            Digest.Update(static_cast<const unsigned char*>(Map) + (Offset - Start),
                          static_cast<std::size_t>(End - Offset));
        ::munmap(Map, Length);
        return InMemory ? End - Offset : 0;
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

TInstallTransaction::TInstallTransaction() = default;

TInstallTransaction::~TInstallTransaction() {
    if (!Finished)
        Rollback();
}

void TInstallTransaction::DigestsDone() {
    for (TStaged& File : Staged) {
        if (!File.Written.Sha256.empty())
            continue;
        const std::optional<std::string> Digest = Digests->Result(File.DigestJob);
        if (!Digest)
            throw WriteError(File.Shown, EIO);
        File.Written.Sha256 = *Digest;
    }
}

bool TInstallTransaction::Take(TAtomicFile& File, mode_t Permissions, const std::string& DstPath) {
    if (::fchmod(File.Fd(), Permissions) != 0)
        return false;
    struct stat Info {};
    if (::fstat(File.Fd(), &Info) != 0)
        return false;
    if (!Digests)
        Digests = std::make_unique<TDigests>();
    std::optional<std::size_t> Job = Digests->Complete(static_cast<std::uint64_t>(Info.st_size));
    if (!Job) {
        Begin(File);
        Job = Digests->Complete(static_cast<std::uint64_t>(Info.st_size));
    }
    if (!Job)
        return false;
    // The disk starts writing the rest of a large copy now; the one flush of the file system later has that
    // much less to wait for. Small files are left to that flush, which writes them together.
    if (Info.st_size >= static_cast<off_t>(WritebackStretch))
        ::sync_file_range(File.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    Writing = -1;
    const std::string Path = File.Path();
    std::string TempPath = File.Release();
    if (TempPath.empty())
        return false;
    DropStaged(Path);
    Staged.push_back(TStaged{Path, DstPath, std::move(TempPath),
                             TWrittenFile{Path, static_cast<std::uint64_t>(Info.st_size), Permissions, {}},
                             *Job});
    return true;
}

void TInstallTransaction::Begin(TAtomicFile& File) {
    if (!Digests)
        Digests = std::make_unique<TDigests>();
    Writing = File.Fd();
    WritebackStarted = 0;
    const int Fd = ::fcntl(File.Fd(), F_DUPFD_CLOEXEC, 0);
    if (Fd >= 0)
        Digests->Begin(Fd); // without a descriptor Take finds no job and the copy fails there
}

void TInstallTransaction::Written(std::uint64_t Bytes) {
    if (Digests)
        Digests->Written(Bytes);
    // The disk starts writing each stretch of a large copy while the rest is copied, so that the one flush
    // at the end has little left to wait for.
    if (Writing >= 0 && Bytes >= WritebackStarted + WritebackStretch) {
        ::sync_file_range(Writing, static_cast<off_t>(WritebackStarted),
                          static_cast<off_t>(Bytes - WritebackStarted), SYNC_FILE_RANGE_WRITE);
        WritebackStarted = Bytes;
    }
}

void TInstallTransaction::RemoveSourceLater(const std::string& Path) {
    SourcesToRemove.push_back(Path);
}

bool TInstallTransaction::MakeFolder(const std::string& Path) {
    if (::mkdir(Path.c_str(), 0777) != 0)
        return false;
    Changes.push_back(TChange{TKind::FolderMade, Path, {}, {}, 0, {}});
    return true;
}

void TInstallTransaction::DeleteFile(const std::string& Path) {
    DropStaged(Path);
    struct stat Info {};
    if (::lstat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode))
        return;
    const std::optional<std::string> Aside = ReserveAsideName(FolderOf(Path));
    if (!Aside)
        return;
    if (::rename(Path.c_str(), Aside->c_str()) != 0) {
        ::unlink(Aside->c_str());
        return;
    }
    Changes.push_back(TChange{TKind::FileDeleted, Path, *Aside, {}, 0, {}});
}

void TInstallTransaction::StageText(const std::string& Path, std::string_view Text, mode_t Mode) {
    TAtomicFile File;
    if (!File.Create(Path))
        throw ECopyError("Error opening destination file \"" + Path + "\": " + std::strerror(errno));
    if (!WriteAll(File.Fd(), Text))
        throw WriteError(Path, errno);
    if (!Take(File, Mode, Path))
        throw WriteError(Path, errno);
}

void TInstallTransaction::DropStaged(const std::string& Path) {
    const auto Found = std::find_if(Staged.begin(), Staged.end(),
                                    [&](const TStaged& S) { return S.Path == Path && !S.Placed; });
    if (Found == Staged.end())
        return;
    ::unlink(Found->TempPath.c_str());
    Staged.erase(Found);
}

// The staged data reaches the disk with one flush of each file system that holds staged files, instead of
// one flush per file.
void TInstallTransaction::FlushFileSystems() {
    std::set<std::string> Folders;
    std::set<dev_t> Flushed;
    for (const TStaged& File : Staged) {
        const std::string Folder = FolderOf(File.TempPath);
        if (!Folders.insert(Folder).second)
            continue;
        const TFolder Dir = TFolder::Open(Folder);
        struct stat Info {};
        if (!Dir.IsOpen() || ::fstat(Dir.Fd(), &Info) != 0)
            throw WriteError(File.Shown, errno);
        if (Flushed.contains(Info.st_dev))
            continue;
        if (::syncfs(Dir.Fd()) != 0)
            throw WriteError(File.Shown, errno);
        Flushed.insert(Info.st_dev);
    }
}

void TInstallTransaction::PutInPlace() {
    if (Staged.empty())
        return;
    FlushFileSystems();
    DigestsDone();
    // Folder by folder, in the order of their first file, so that each folder is opened and flushed once.
    std::vector<std::pair<std::string, std::vector<TStaged*>>> ByFolder;
    for (TStaged& File : Staged) {
        const std::string Folder = FolderOf(File.TempPath);
        auto Entry =
            std::find_if(ByFolder.begin(), ByFolder.end(), [&](const auto& E) { return E.first == Folder; });
        if (Entry == ByFolder.end()) {
            ByFolder.emplace_back(Folder, std::vector<TStaged*>{});
            Entry = std::prev(ByFolder.end());
        }
        Entry->second.push_back(&File);
    }
    for (const auto& [Folder, Files] : ByFolder)
        PutFolderInPlace(Folder, Files);
    Staged.clear();
}

// Renames each staged file of Folder over its destination, then flushes the folder. An existing destination
// is exchanged with the staged file in one step, so its name always holds a complete file and the old one
// stays under the temporary name; where the file system cannot exchange, the old file is renamed aside first.
void TInstallTransaction::PutFolderInPlace(const std::string& Folder, const std::vector<TStaged*>& Files) {
    const TFolder Dir = TFolder::Open(Folder);
    if (!Dir.IsOpen())
        throw WriteError(Files.front()->Shown, errno);
    for (TStaged* File : Files) {
        const std::string Temp(NameOf(File->TempPath));
        const std::string Name(NameOf(File->Path));
        // From here on the temporary name belongs to the change recorded, not to the staged file: after an
        // exchange it holds the old file.
        if (::renameat2(Dir.Fd(), Temp.c_str(), Dir.Fd(), Name.c_str(), RENAME_NOREPLACE) == 0) {
            File->Placed = true;
            Changes.push_back(TChange{TKind::FileCreated, File->Path, {}, {}, 0, File->Written});
            continue;
        }
        struct stat Existing {};
        if (errno == EEXIST && ::fstatat(Dir.Fd(), Name.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(Existing.st_mode))
            throw WriteError(File->Shown, EISDIR); // a folder made meanwhile under the file's name
        if (errno == EEXIST &&
            ::renameat2(Dir.Fd(), Temp.c_str(), Dir.Fd(), Name.c_str(), RENAME_EXCHANGE) == 0) {
            File->Placed = true;
            Changes.push_back(TChange{TKind::FileReplaced, File->Path, File->TempPath, {}, 0, File->Written});
            continue;
        }
        if (errno != EINVAL && errno != ENOSYS)
            throw WriteError(File->Shown, errno);
        // No exchange on this file system.
        if (PathExists(File->Path)) {
            const std::optional<std::string> Aside = ReserveAsideName(Folder);
            if (!Aside || ::rename(File->Path.c_str(), Aside->c_str()) != 0)
                throw WriteError(File->Shown, errno);
            Changes.push_back(TChange{TKind::FileReplaced, File->Path, *Aside, {}, 0, File->Written});
            if (::rename(File->TempPath.c_str(), File->Path.c_str()) != 0)
                throw WriteError(File->Shown, errno);
            File->Placed = true;
        } else {
            if (::rename(File->TempPath.c_str(), File->Path.c_str()) != 0)
                throw WriteError(File->Shown, errno);
            File->Placed = true;
            Changes.push_back(TChange{TKind::FileCreated, File->Path, {}, {}, 0, File->Written});
        }
    }
    if (::fsync(Dir.Fd()) != 0)
        throw WriteError(Files.front()->Shown, errno);
}

void TInstallTransaction::WatchMenu(const progman::TXdgFolders& Folders) {
    auto State = std::make_unique<TMenuState>();
    State->Folders = {(Folders.DataHome / "applications").string(),
                      (Folders.DataHome / "desktop-directories").string(),
                      (Folders.ConfigHome / "menus" / "applications-merged").string()};
    State->GnomeLink = (Folders.ConfigHome / "menus" / "gnome-applications-merged").string();
    std::set<std::string> Missing;
    for (const std::string& Folder : State->Folders) {
        for (std::string Each = Folder; Each.size() > 1 && !PathExists(Each); Each = FolderOf(Each))
            Missing.insert(Each);
        State->Before[Folder] = MenuFilesIn(Folder);
    }
    State->GnomeLinkExisted = PathExists(State->GnomeLink);
    // Parents sort before their children.
    State->MissingFolders.assign(Missing.begin(), Missing.end());
    Menu = std::move(State);
}

void TInstallTransaction::MenuWritten() {
    if (!Menu)
        return;
    const std::unique_ptr<TMenuState> State = std::move(Menu);
    for (const std::string& Folder : State->MissingFolders) {
        if (PathExists(Folder))
            Changes.push_back(TChange{TKind::MenuFolderMade, Folder, {}, {}, 0, {}});
    }
    if (!State->GnomeLinkExisted && PathExists(State->GnomeLink))
        Changes.push_back(TChange{TKind::MenuFileMade, State->GnomeLink, {}, {}, 0, {}});
    for (const std::string& Folder : State->Folders) {
        const auto& Before = State->Before[Folder];
        for (const auto& [Name, File] : MenuFilesIn(Folder)) {
            const auto Old = Before.find(Name);
            if (Old != Before.end() && Old->second.Text == File.Text)
                continue;
            const std::string Path = Folder + "/" + Name;
            TWrittenFile Written{Path, File.Text.size(), File.Mode, Sha256OfText(File.Text)};
            if (Old == Before.end())
                Changes.push_back(TChange{TKind::MenuFileMade, Path, {}, {}, 0, Written});
            else
                Changes.push_back(
                    TChange{TKind::MenuFileChanged, Path, {}, Old->second.Text, Old->second.Mode, Written});
        }
    }
}

void TInstallTransaction::Commit() {
    PutInPlace();
    for (const TChange& Change : Changes) {
        if (Change.Kind == TKind::FileReplaced || Change.Kind == TKind::FileDeleted)
            ::unlink(Change.Aside.c_str());
    }
    for (const std::string& Source : SourcesToRemove)
        ::unlink(Source.c_str()); // a failed delete is not reported
    Finished = true;
}

void TInstallTransaction::Rollback() {
    MenuWritten();
    for (const TStaged& File : Staged) {
        if (!File.Placed)
            ::unlink(File.TempPath.c_str());
    }
    Staged.clear();
    for (auto Change = Changes.rbegin(); Change != Changes.rend(); ++Change)
        UndoChange(*Change);
    Changes.clear();
    SourcesToRemove.clear();
    Finished = true;
}

// Undoing is best effort: what cannot be undone stays as it is.
void TInstallTransaction::UndoChange(const TChange& Change) {
    switch (Change.Kind) {
    case TKind::FolderMade:
    case TKind::MenuFolderMade:
        ::rmdir(Change.Path.c_str()); // only when empty
        break;
    case TKind::FileCreated:
    case TKind::MenuFileMade:
        ::unlink(Change.Path.c_str());
        break;
    case TKind::FileReplaced:
    case TKind::FileDeleted:
        ::rename(Change.Aside.c_str(), Change.Path.c_str());
        break;
    case TKind::MenuFileChanged:
        WriteFileAtomically(Change.Path, Change.OldText, Change.OldMode);
        break;
    }
}

std::vector<TWrittenFile> TInstallTransaction::WrittenFiles() {
    DigestsDone();
    std::vector<TWrittenFile> Files;
    const auto Add = [&](const TWrittenFile& File) {
        std::erase_if(Files, [&](const TWrittenFile& F) { return F.Path == File.Path; });
        Files.push_back(File);
    };
    for (const TChange& Change : Changes) {
        if (Change.Kind == TKind::FileCreated || Change.Kind == TKind::FileReplaced)
            Add(Change.Written);
    }
    for (const TStaged& File : Staged)
        Add(File.Written);
    return Files;
}

std::vector<std::string> TInstallTransaction::FoldersMade() const {
    std::vector<std::string> Folders;
    for (const TChange& Change : Changes) {
        if (Change.Kind == TKind::FolderMade)
            Folders.push_back(Change.Path);
    }
    return Folders;
}

std::vector<TWrittenFile> TInstallTransaction::MenuFiles() const {
    std::vector<TWrittenFile> Files;
    for (const TChange& Change : Changes) {
        if ((Change.Kind == TKind::MenuFileMade || Change.Kind == TKind::MenuFileChanged) &&
            !Change.Written.Path.empty())
            Files.push_back(Change.Written);
    }
    return Files;
}

} // namespace install
