// The one rule for the names of the installer's temporary files.
#pragma once

#include "files/descriptor.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace install {

// A temporary file is named ".install-" and six letters or digits: hidden, short whatever the name it stands
// in for, and without the suffix that a reader of its folder looks for (.desktop, .menu).
inline constexpr std::string_view TemporaryPrefix = ".install-";
inline constexpr std::size_t TemporarySuffixLength = 6;

// A fresh temporary name, chosen at random.
std::string NewTemporaryName();
// True when Name has the form of a temporary name.
bool IsTemporaryName(std::string_view Name);

// Creates the new file Name in the open folder FolderFd, with permission bits Mode, open for reading and
// writing: never through a link and never over a name that exists (EEXIST then). Not open on failure, with
// the reason in errno.
TFd CreateNewFile(int FolderFd, const std::string& Name, mode_t Mode);

// Removes every regular file with a temporary name from the open folder FolderFd: what writers killed
// midway left, where the caller knows that no temporary file there holds anything else.
void RemoveTemporaryFiles(int FolderFd);

} // namespace install
