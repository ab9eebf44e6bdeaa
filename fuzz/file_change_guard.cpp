// The file-change guard: C library calls that change the file system, interposed by the fuzz program.
//
// The fuzz program defines these functions itself, so calls from the code under test and from the shared C++
// library reach them first; each asks the active policy and then calls the C library's own function. Calls
// made while no guard lives, and calls made by the policy itself, go straight through.
#include "file_change_guard.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

namespace {

// Set by the guard's constructor and deleted by its destructor. One pointer serves the whole
// process, and null means that each call below goes straight to the C library.
TFileChangePolicy* ActivePolicy = nullptr;
// True while this thread resolves a path or runs the policy, so file calls the policy makes are
// not checked again and cannot recurse. Being per thread, it leaves calls made meanwhile on other
// threads checked.
thread_local bool InPolicy = false;

// The C library's own definition of the function Name.
template <typename TFunction> TFunction NextDefinition(const char* Name) {
    // RTLD_NEXT starts the search after the object that holds this code. A default lookup could
    // find the interposed function itself, which would then call itself without end.
    void* Address = ::dlsym(RTLD_NEXT, Name);
    if (Address == nullptr) {
        std::fprintf(stderr, "file change guard: no C library function %s\n", Name);
        std::abort();
    }
    return reinterpret_cast<TFunction>(Address);
}

// Declares Next inside an interposed function, with its type taken from the header's declaration:
// FUZZ_NEXT(open) looks up "open" as a decltype(&::open). Being static, it is looked up on the
// first call only.
#define FUZZ_NEXT(Name) static const auto Next = fuzz::NextDefinition<decltype(&::Name)>(#Name)

// The folder a descriptor stands for, or an empty path when the system cannot tell.
std::filesystem::path FolderOfDescriptor(int DirFd) {
    if (DirFd == AT_FDCWD) {
        char Buffer[PATH_MAX];
        return ::getcwd(Buffer, sizeof Buffer) != nullptr ? std::filesystem::path(Buffer)
                                                          : std::filesystem::path();
    }
    char Buffer[PATH_MAX];
    const std::string Link = "/proc/self/fd/" + std::to_string(DirFd);
    // readlink writes no terminating null, so the string is built from the returned length.
    const ssize_t Length = ::readlink(Link.c_str(), Buffer, sizeof Buffer);
    return Length > 0 ? std::filesystem::path(std::string(Buffer, static_cast<std::size_t>(Length)))
                      : std::filesystem::path();
}

// Path as an absolute, lexically normal path without a trailing separator; a relative one is taken from
// the folder DirFd names (the current folder for AT_FDCWD).
std::filesystem::path Resolved(int DirFd, const char* Path) {
    // A null or empty path ends up as the folder itself: "" in /tmp becomes "/tmp/", and then
    // "/tmp".
    std::filesystem::path Result(Path != nullptr ? Path : "");
    if (!Result.is_absolute())
        Result = FolderOfDescriptor(DirFd) / Result;
    // This works on the text alone, so the path need not exist yet: "a/../b/" in /tmp gives
    // "/tmp/b/".
    Result = Result.lexically_normal();
    // A trailing separator leaves an empty file name, and parent_path drops it: "/tmp/b/" becomes
    // "/tmp/b". The root has no relative part and stays "/".
    if (!Result.has_filename() && Result.has_relative_path())
        Result = Result.parent_path();
    return Result;
}

// Returns only if the change is allowed or nothing is to be asked. A refusal ends the process, so
// the caller needs no error path and the code under test cannot carry on as if after an ordinary
// failure.
void Check(const char* Call, TFileChange Change, int DirFd, const char* Path) {
    if (ActivePolicy == nullptr || InPolicy)
        return;
    InPolicy = true;
    const std::filesystem::path Target = Resolved(DirFd, Path);
    const bool Allowed = (*ActivePolicy)(Change, Target);
    InPolicy = false;
    if (!Allowed) {
        std::fprintf(stderr, "file change refused: %s (%s) of %s\n", Call, ChangeName(Change).data(),
                     Target.c_str());
        std::abort();
    }
}

// The access mode is a field, not a single bit, hence the mask. A read-only open still counts when
// it may create or truncate a file. O_TMPFILE contains the O_DIRECTORY bit, so all its bits are
// compared; otherwise merely opening a folder would count as writing.
bool OpensForWriting(int Flags) {
    return (Flags & O_ACCMODE) != O_RDONLY || (Flags & (O_CREAT | O_TRUNC)) != 0 ||
           (Flags & O_TMPFILE) == O_TMPFILE;
}

// Callers pass a mode argument only with these flags; reading it with va_arg when it was not
// passed would be undefined.
bool TakesMode(int Flags) {
    return (Flags & O_CREAT) != 0 || (Flags & O_TMPFILE) == O_TMPFILE;
}

// "r" and "rb" only read; "w", "a" and "r+" can change the file.
bool WritingMode(const char* Mode) {
    return Mode != nullptr && std::strpbrk(Mode, "wa+") != nullptr;
}

} // namespace

// Moves the policy to the heap and turns checking on for the whole process until the destructor
// runs. A second guard while one lives aborts.
TFileChangeGuard::TFileChangeGuard(TFileChangePolicy Policy) {
    if (ActivePolicy != nullptr) {
        std::fprintf(stderr, "file change guard: one guard at a time\n");
        std::abort();
    }
    ActivePolicy = new TFileChangePolicy(std::move(Policy));
}

TFileChangeGuard::~TFileChangeGuard() {
    delete ActivePolicy;
    ActivePolicy = nullptr;
}

// Each name must stay a string literal: Check prints data() with %s, which needs the terminating
// null a plain view does not promise.
std::string_view ChangeName(TFileChange Change) {
    switch (Change) {
    case TFileChange::MakeFolder:
        return "make folder";
    case TFileChange::WriteFile:
        return "write file";
    case TFileChange::Remove:
        return "remove";
    case TFileChange::LinkTo:
        return "link or rename to";
    case TFileChange::SetPermissions:
        return "set permissions";
    }
    return "change";
}

} // namespace fuzz

using fuzz::Check;
using fuzz::TFileChange;

// The interposed C library functions. Their declarations follow the C library's headers exactly.
extern "C" {

int open(const char* Path, int Flags, ...) {
    FUZZ_NEXT(open);
    mode_t Mode = 0;
    if (fuzz::TakesMode(Flags)) {
        va_list Args;
        va_start(Args, Flags);
        // A variadic argument arrives promoted, so it is read as unsigned and then narrowed to
        // mode_t.
        Mode = static_cast<mode_t>(va_arg(Args, unsigned));
        va_end(Args);
    }
    if (fuzz::OpensForWriting(Flags))
        Check("open", TFileChange::WriteFile, AT_FDCWD, Path);
    // Without a creating flag Mode is 0, and the C library ignores it.
    return Next(Path, Flags, Mode);
}

// The 64 variants are symbols of their own, called by code built for large file offsets, so each
// needs its own check.
int open64(const char* Path, int Flags, ...) {
    FUZZ_NEXT(open64);
    mode_t Mode = 0;
    if (fuzz::TakesMode(Flags)) {
        va_list Args;
        va_start(Args, Flags);
        Mode = static_cast<mode_t>(va_arg(Args, unsigned));
        va_end(Args);
    }
    if (fuzz::OpensForWriting(Flags))
        Check("open64", TFileChange::WriteFile, AT_FDCWD, Path);
    return Next(Path, Flags, Mode);
}

int openat(int DirFd, const char* Path, int Flags, ...) {
    FUZZ_NEXT(openat);
    mode_t Mode = 0;
    if (fuzz::TakesMode(Flags)) {
        va_list Args;
        va_start(Args, Flags);
        Mode = static_cast<mode_t>(va_arg(Args, unsigned));
        va_end(Args);
    }
    // DirFd matters only for a relative path; Resolved leaves an absolute one as it is.
    if (fuzz::OpensForWriting(Flags))
        Check("openat", TFileChange::WriteFile, DirFd, Path);
    return Next(DirFd, Path, Flags, Mode);
}

int openat64(int DirFd, const char* Path, int Flags, ...) {
    FUZZ_NEXT(openat64);
    mode_t Mode = 0;
    if (fuzz::TakesMode(Flags)) {
        va_list Args;
        va_start(Args, Flags);
        Mode = static_cast<mode_t>(va_arg(Args, unsigned));
        va_end(Args);
    }
    if (fuzz::OpensForWriting(Flags))
        Check("openat64", TFileChange::WriteFile, DirFd, Path);
    return Next(DirFd, Path, Flags, Mode);
}

int creat(const char* Path, mode_t Mode) {
    FUZZ_NEXT(creat);
    // creat always creates or truncates, so there are no flags to test.
    Check("creat", TFileChange::WriteFile, AT_FDCWD, Path);
    return Next(Path, Mode);
}

int creat64(const char* Path, mode_t Mode) {
    FUZZ_NEXT(creat64);
    Check("creat64", TFileChange::WriteFile, AT_FDCWD, Path);
    return Next(Path, Mode);
}

FILE* fopen(const char* __restrict Path, const char* __restrict Mode) {
    FUZZ_NEXT(fopen);
    if (fuzz::WritingMode(Mode))
        Check("fopen", TFileChange::WriteFile, AT_FDCWD, Path);
    return Next(Path, Mode);
}

FILE* fopen64(const char* __restrict Path, const char* __restrict Mode) {
    FUZZ_NEXT(fopen64);
    if (fuzz::WritingMode(Mode))
        Check("fopen64", TFileChange::WriteFile, AT_FDCWD, Path);
    return Next(Path, Mode);
}

// The temporary file's name is known only once it is made; a refused one stops the program all the same.
int mkstemp(char* Template) {
    FUZZ_NEXT(mkstemp);
    const int Fd = Next(Template);
    // A failed call has made no file, so there is nothing to ask about. On success Template holds
    // the final name.
    if (Fd >= 0)
        Check("mkstemp", TFileChange::WriteFile, AT_FDCWD, Template);
    return Fd;
}

int mkostemp(char* Template, int Flags) {
    FUZZ_NEXT(mkostemp);
    const int Fd = Next(Template, Flags);
    if (Fd >= 0)
        Check("mkostemp", TFileChange::WriteFile, AT_FDCWD, Template);
    return Fd;
}

int mkdir(const char* Path, mode_t Mode) noexcept {
    FUZZ_NEXT(mkdir);
    Check("mkdir", TFileChange::MakeFolder, AT_FDCWD, Path);
    return Next(Path, Mode);
}

int mkdirat(int DirFd, const char* Path, mode_t Mode) noexcept {
    FUZZ_NEXT(mkdirat);
    Check("mkdirat", TFileChange::MakeFolder, DirFd, Path);
    return Next(DirFd, Path, Mode);
}

int rename(const char* From, const char* To) noexcept {
    FUZZ_NEXT(rename);
    // A rename takes away one name and may replace another, so both must be allowed before
    // anything moves: rename("a", "b") in /tmp asks to remove /tmp/a, then to link to /tmp/b.
    Check("rename", TFileChange::Remove, AT_FDCWD, From);
    Check("rename", TFileChange::LinkTo, AT_FDCWD, To);
    return Next(From, To);
}

int renameat(int FromFd, const char* From, int ToFd, const char* To) noexcept {
    FUZZ_NEXT(renameat);
    Check("renameat", TFileChange::Remove, FromFd, From);
    Check("renameat", TFileChange::LinkTo, ToFd, To);
    return Next(FromFd, From, ToFd, To);
}

int renameat2(int FromFd, const char* From, int ToFd, const char* To, unsigned Flags) noexcept {
    FUZZ_NEXT(renameat2);
    Check("renameat2", TFileChange::Remove, FromFd, From);
    Check("renameat2", TFileChange::LinkTo, ToFd, To);
    return Next(FromFd, From, ToFd, To, Flags);
}

int link(const char* From, const char* To) noexcept {
    FUZZ_NEXT(link);
    // Only the new name is checked, since the existing file keeps its name and contents.
    Check("link", TFileChange::LinkTo, AT_FDCWD, To);
    return Next(From, To);
}

int linkat(int FromFd, const char* From, int ToFd, const char* To, int Flags) noexcept {
    FUZZ_NEXT(linkat);
    Check("linkat", TFileChange::LinkTo, ToFd, To);
    return Next(FromFd, From, ToFd, To, Flags);
}

int symlink(const char* Target, const char* Path) noexcept {
    FUZZ_NEXT(symlink);
    // Target is just the text stored in the link and need not exist; the change happens at Path.
    Check("symlink", TFileChange::LinkTo, AT_FDCWD, Path);
    return Next(Target, Path);
}

int symlinkat(const char* Target, int DirFd, const char* Path) noexcept {
    FUZZ_NEXT(symlinkat);
    Check("symlinkat", TFileChange::LinkTo, DirFd, Path);
    return Next(Target, DirFd, Path);
}

int unlink(const char* Path) noexcept {
    FUZZ_NEXT(unlink);
    Check("unlink", TFileChange::Remove, AT_FDCWD, Path);
    return Next(Path);
}

int unlinkat(int DirFd, const char* Path, int Flags) noexcept {
    FUZZ_NEXT(unlinkat);
    // With AT_REMOVEDIR in Flags this removes a folder; both cases count as Remove.
    Check("unlinkat", TFileChange::Remove, DirFd, Path);
    return Next(DirFd, Path, Flags);
}

int rmdir(const char* Path) noexcept {
    FUZZ_NEXT(rmdir);
    Check("rmdir", TFileChange::Remove, AT_FDCWD, Path);
    return Next(Path);
}

int remove(const char* Path) noexcept {
    FUZZ_NEXT(remove);
    // Checked here because the C library's remove does its work internally and need not pass
    // through unlink or rmdir above.
    Check("remove", TFileChange::Remove, AT_FDCWD, Path);
    return Next(Path);
}

int truncate(const char* Path, off_t Length) noexcept {
    FUZZ_NEXT(truncate);
    Check("truncate", TFileChange::WriteFile, AT_FDCWD, Path);
    return Next(Path, Length);
}

int chmod(const char* Path, mode_t Mode) noexcept {
    FUZZ_NEXT(chmod);
    Check("chmod", TFileChange::SetPermissions, AT_FDCWD, Path);
    return Next(Path, Mode);
}

int fchmodat(int DirFd, const char* Path, mode_t Mode, int Flags) noexcept {
    FUZZ_NEXT(fchmodat);
    Check("fchmodat", TFileChange::SetPermissions, DirFd, Path);
    return Next(DirFd, Path, Mode, Flags);
}

int fsync(int Fd) {
    FUZZ_NEXT(fsync);
    // While a guard lives the flush to disk is skipped, for the policy's own calls too. F_GETFD
    // only tests the descriptor, so a closed one still gives -1 with EBADF, as a real fsync would.
    if (fuzz::ActivePolicy != nullptr)
        return ::fcntl(Fd, F_GETFD) == -1 ? -1 : 0;
    return Next(Fd);
}

int fdatasync(int Fd) {
    FUZZ_NEXT(fdatasync);
    // The same shortcut as in fsync: success for an open descriptor, without waiting for the disk.
    if (fuzz::ActivePolicy != nullptr)
        return ::fcntl(Fd, F_GETFD) == -1 ? -1 : 0;
    return Next(Fd);
}

} // extern "C"
