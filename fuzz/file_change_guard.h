// Watches every change a fuzz target's code makes to the file system, and stops at one it does not allow.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace fuzz {

// What a watched call changes: a file or folder made, written, renamed onto, linked, removed or given new
// permissions. Rename and link report both paths, each as its own change.
enum class TFileChange { MakeFolder, WriteFile, Remove, LinkTo, SetPermissions };

// Answers whether the change to Path (absolute and lexically normal) is allowed.
using TFileChangePolicy = std::function<bool(TFileChange Change, const std::filesystem::path& Path)>;

// While a TFileChangeGuard lives, the C library calls that change the file system (open for writing, creat,
// mkstemp, mkdir, rename, link, symlink, unlink, rmdir, remove, truncate, chmod, fopen for writing and their
// *at forms) first ask Policy; a change it refuses is reported with its call and path, and the process
// aborts, so the fuzzer keeps the input. fsync does nothing while a guard lives: nothing here needs to reach
// the disk, and flushing would slow every run down. One guard at a time.
class TFileChangeGuard {
public:
    explicit TFileChangeGuard(TFileChangePolicy Policy);
    ~TFileChangeGuard();
    TFileChangeGuard(const TFileChangeGuard&) = delete;
    TFileChangeGuard& operator=(const TFileChangeGuard&) = delete;
};

// A short name for a change, for reports.
std::string_view ChangeName(TFileChange Change);

} // namespace fuzz
