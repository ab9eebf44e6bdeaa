// A pass-through FUSE file system that refuses every flag of rename (RENAME_EXCHANGE, RENAME_NOREPLACE, ...)
// with EINVAL, as file systems without the kernel's extended rename do; everything else goes to the folder
// it passes through to.
//
//   no_exchange_fs BACKING MOUNTPOINT    mounts BACKING at MOUNTPOINT and serves it until unmounted
#define FUSE_USE_VERSION 31

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// Passes each request libfuse hands over on to the same path inside one backing folder, which this
// descriptor keeps open. main opens it before mounting and then registers the callbacks, which
// only read it and so share it without a lock. Callbacks given a path resolve it with Relative
// against the descriptor. Create and Open keep a real descriptor in File->fh, which later calls on
// that open file use until Release closes it. Failures go back as negative errno values, the form
// libfuse expects.
int Backing = -1;

// The path FUSE gives ("/a/b") relative to the backing folder.
const char* Relative(const char* Path) {
    // The *at calls ignore their folder descriptor for an absolute path, so the leading slash has
    // to go: "/a/b" becomes "a/b". The root "/" would become an empty path, which those calls
    // refuse, hence ".".
    return Path[1] == '\0' ? "." : Path + 1;
}

// Must wrap the system call directly, since a call in between could change errno. Success of any
// kind becomes 0, so calls that return a byte count cannot use it.
int Result(int Returned) {
    return Returned < 0 ? -errno : 0;
}

// With an open file the descriptor is asked instead of the path, which still works after the name
// has been removed or renamed.
int GetAttr(const char* Path, struct stat* Info, fuse_file_info* File) {
    if (File != nullptr)
        return Result(::fstat(static_cast<int>(File->fh), Info));
    // A symbolic link must be described as itself: the kernel resolves links on its own, through
    // ReadLink.
    return Result(::fstatat(Backing, Relative(Path), Info, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* Path, char* Buffer, size_t Size) {
    // readlinkat adds no terminator, so one byte is held back for it. A target too long for the
    // buffer is cut short, not reported as an error.
    const ssize_t Length = ::readlinkat(Backing, Relative(Path), Buffer, Size - 1);
    if (Length < 0)
        return -errno;
    Buffer[Length] = '\0';
    return 0;
}

int MakeNode(const char* Path, mode_t Mode, dev_t Device) {
    return Result(::mknodat(Backing, Relative(Path), Mode, Device));
}

int MakeFolder(const char* Path, mode_t Mode) {
    return Result(::mkdirat(Backing, Relative(Path), Mode));
}

int Unlink(const char* Path) {
    return Result(::unlinkat(Backing, Relative(Path), 0));
}

int RemoveFolder(const char* Path) {
    return Result(::unlinkat(Backing, Relative(Path), AT_REMOVEDIR));
}

int Symlink(const char* Target, const char* Path) {
    return Result(::symlinkat(Target, Backing, Relative(Path)));
}

int Rename(const char* From, const char* To, unsigned int Flags) {
    // Refused before any system call, so both names stay untouched and the caller sees the error
    // it must fall back from.
    if (Flags != 0)
        return -EINVAL;
    return Result(::renameat(Backing, Relative(From), Backing, Relative(To)));
}

int Link(const char* From, const char* To) {
    // With flag 0 a symbolic link is linked itself, not the file it points to.
    return Result(::linkat(Backing, Relative(From), Backing, Relative(To), 0));
}

int ChangeMode(const char* Path, mode_t Mode, fuse_file_info* File) {
    if (File != nullptr)
        return Result(::fchmod(static_cast<int>(File->fh), Mode));
    return Result(::fchmodat(Backing, Relative(Path), Mode, 0));
}

int ChangeOwner(const char* Path, uid_t User, gid_t Group, fuse_file_info* File) {
    if (File != nullptr)
        return Result(::fchown(static_cast<int>(File->fh), User, Group));
    return Result(::fchownat(Backing, Relative(Path), User, Group, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* Path, off_t Size, fuse_file_info* File) {
    if (File != nullptr)
        return Result(::ftruncate(static_cast<int>(File->fh), Size));
    const int Fd = ::openat(Backing, Relative(Path), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0)
        return -errno;
    // The result is taken before the close, which could overwrite errno.
    const int Done = Result(::ftruncate(Fd, Size));
    ::close(Fd);
    return Done;
}

int SetTimes(const char* Path, const struct timespec Times[2], fuse_file_info* File) {
    if (File != nullptr)
        return Result(::futimens(static_cast<int>(File->fh), Times));
    return Result(::utimensat(Backing, Relative(Path), Times, AT_SYMLINK_NOFOLLOW));
}

int Create(const char* Path, mode_t Mode, fuse_file_info* File) {
    // Mode goes through unchanged; main has cleared this process's umask, so no bits are masked a
    // second time.
    const int Fd = ::openat(Backing, Relative(Path), File->flags | O_NOFOLLOW | O_CLOEXEC, Mode);
    if (Fd < 0)
        return -errno;
    File->fh = static_cast<uint64_t>(Fd);
    return 0;
}

int Open(const char* Path, fuse_file_info* File) {
    // O_CREAT would make openat read a mode argument, and none is passed here; new files come
    // through Create.
    const int Fd = ::openat(Backing, Relative(Path), (File->flags & ~O_CREAT) | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0)
        return -errno;
    File->fh = static_cast<uint64_t>(Fd);
    return 0;
}

int Read(const char*, char* Buffer, size_t Size, off_t Offset, fuse_file_info* File) {
    // pread takes the position from the request and leaves the descriptor's own alone, so parallel
    // reads of one open file do not disturb each other. At the end of the file it gives 0.
    const ssize_t Done = ::pread(static_cast<int>(File->fh), Buffer, Size, Offset);
    return Done < 0 ? -errno : static_cast<int>(Done);
}

int Write(const char*, const char* Buffer, size_t Size, off_t Offset, fuse_file_info* File) {
    const ssize_t Done = ::pwrite(static_cast<int>(File->fh), Buffer, Size, Offset);
    return Done < 0 ? -errno : static_cast<int>(Done);
}

int StatFs(const char*, struct statvfs* Info) {
    return Result(::fstatvfs(Backing, Info));
}

int Release(const char*, fuse_file_info* File) {
    ::close(static_cast<int>(File->fh));
    return 0;
}

int Sync(const char*, int DataOnly, fuse_file_info* File) {
    const int Fd = static_cast<int>(File->fh);
    // Either way the call waits for the backing file's data; fdatasync may leave out metadata,
    // such as times, that is not needed to read it back.
    return Result(DataOnly != 0 ? ::fdatasync(Fd) : ::fsync(Fd));
}

int Allocate(const char*, int Mode, off_t Offset, off_t Length, fuse_file_info* File) {
    return Result(::fallocate(static_cast<int>(File->fh), Mode, Offset, Length));
}

// Gives the whole listing in one call, so the offset is ignored. No opendir callback is
// registered, so a fresh descriptor is opened here each time and reading starts at the first
// entry.
int ReadFolder(const char* Path, void* Buffer, fuse_fill_dir_t Fill, off_t, fuse_file_info*,
               fuse_readdir_flags) {
    const int Fd = ::openat(Backing, Relative(Path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Fd < 0)
        return -errno;
    // From here the stream owns Fd and closedir closes it; only when fdopendir fails is Fd closed
    // by hand.
    DIR* Folder = ::fdopendir(Fd);
    if (Folder == nullptr) {
        ::close(Fd);
        return -ENOMEM;
    }
    while (const dirent* Entry = ::readdir(Folder)) {
        struct stat Info {};
        Info.st_ino = Entry->d_ino;
        // DTTOIF shifts the entry type into the file type bits of a mode: DT_DIR, 4, becomes octal
        // 40000. The permission bits stay 0.
        Info.st_mode = static_cast<mode_t>(DTTOIF(Entry->d_type));
        // A result other than 0 means the buffer takes no more entries. Offset 0 tells libfuse
        // that the listing is not resumed by position.
        if (Fill(Buffer, Entry->d_name, &Info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    ::closedir(Folder);
    return 0;
}

void* Init(fuse_conn_info*, fuse_config* Config) {
    // Shows the backing folder's inode numbers instead of ones libfuse makes up, so two hard links
    // to a file can be recognised as the same file.
    Config->use_ino = 1;
    Config->hard_remove = 1; // an open file that is removed leaves no hidden name behind
    return nullptr;
}

} // namespace

int main(int Count, char** Args) {
    if (Count != 3) {
        std::fprintf(stderr, "usage: no_exchange_fs BACKING MOUNTPOINT\n");
        return 2;
    }
    // Opened before the mount, so the descriptor still reaches the real folder even if the mount
    // then covers it.
    Backing = ::open(Args[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Backing < 0) {
        std::fprintf(stderr, "no_exchange_fs: %s: %s\n", Args[1], std::strerror(errno));
        return 1;
    }
    ::umask(0); // the kernel has applied the caller's umask already
    // Zeroed first: libfuse takes a null pointer as an operation that is not offered.
    fuse_operations Operations{};
    Operations.getattr = GetAttr;
    Operations.readlink = ReadLink;
    Operations.mknod = MakeNode;
    Operations.mkdir = MakeFolder;
    Operations.unlink = Unlink;
    Operations.rmdir = RemoveFolder;
    Operations.symlink = Symlink;
    Operations.rename = Rename;
    Operations.link = Link;
    Operations.chmod = ChangeMode;
    Operations.chown = ChangeOwner;
    Operations.truncate = Truncate;
    Operations.utimens = SetTimes;
    Operations.create = Create;
    Operations.open = Open;
    Operations.read = Read;
    Operations.write = Write;
    Operations.statfs = StatFs;
    Operations.release = Release;
    Operations.fsync = Sync;
    Operations.fallocate = Allocate;
    Operations.readdir = ReadFolder;
    Operations.init = Init;
    // The strings are named variables because fuse_main takes writable char pointers. With -f the
    // process stays in the foreground, so the process a test starts is the server itself. With
    // default_permissions the kernel checks access against the modes GetAttr reports; the server
    // does all its work as its own user.
    std::string Program = Args[0], Foreground = "-f", Options = "-o",
                Permissions = "default_permissions,fsname=no_exchange";
    char* FuseArgs[] = {Program.data(),     Foreground.data(), Options.data(),
                        Permissions.data(), Args[2],           nullptr};
    // The count of 5 leaves out the closing null. The call returns once the file system is
    // unmounted.
    return fuse_main(5, FuseArgs, &Operations, nullptr);
}
