// Paths opened beneath an open folder without following a symbolic link anywhere on the way, so that a name
// that another process swaps for a link cannot lead a change somewhere else.
#pragma once

#include "files/descriptor.h"

#include <optional>
#include <string>
#include <string_view>

namespace install {

// True when Relative is a path of names separated by single '/', none of them empty, "." or "..": one that
// stays beneath the folder it starts from as it is written. The empty path (the folder itself) is one.
bool IsPlainRelativePath(std::string_view Relative);

// The path of Path below Folder (both whole file-system paths), "" for Folder itself; nothing when Path is
// not Folder or a plain relative path below it, as written.
std::optional<std::string> PathBelow(std::string_view Folder, std::string_view Path);

// Opens the plain relative path Relative beneath the open folder FolderFd (the folder itself for ""), with
// the open flags Flags (O_CLOEXEC and O_NOFOLLOW are added; O_CREAT is not allowed): openat2 with
// RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS, or OpenBeneathByWalk where the kernel has no openat2. Not open on
// failure, with the reason in errno: ELOOP or ENOTDIR for a link on the way or at the end, EINVAL for a path
// that is not plain.
TFd OpenBeneath(int FolderFd, std::string_view Relative, int Flags);
// The same, one part at a time: each folder on the way opened with O_NOFOLLOW from the one before.
TFd OpenBeneathByWalk(int FolderFd, std::string_view Relative, int Flags);

} // namespace install
