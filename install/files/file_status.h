// What a path names, as the installer asks it, and the process's file-creation mask.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace install {

// True when something (a link included, whatever it points to) stands at Path.
bool PathExists(const std::string& Path);
// True when Path (a relative one against the current folder) names a regular file the user may execute.
bool IsExecutableFile(const std::string& Path);

// Path made whole: a relative path is put after the current folder, as it is now. The paths of the
// install's records are whole, so that a later change of the current folder does not move them.
std::string WholePath(std::string_view Path);

// Path with every link and every "." and ".." resolved, as realpath gives it; nothing (errno) when a part of
// it is missing or cannot be looked up.
std::optional<std::string> ResolvedPath(const std::string& Path);

// The process's file-creation mask. Reading it means setting it for a moment, which is safe as no other
// thread of the installer creates files.
mode_t CurrentUmask();

} // namespace install
