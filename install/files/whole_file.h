// Whole files read and written at once, for the installer's small files (logs, scripts, menu files).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace install {

// Files larger than this are not read whole: none of the installer's own small files comes near it.
inline constexpr std::size_t WholeFileLimit = 16 << 20;

enum class TLinks {
    NoFollow, // a link in the final place of the path is not read through (ELOOP)
    Follow,
};

// Writes all of Text to Fd; false with the reason in errno (ENOSPC for a write that takes nothing).
bool WriteAll(int Fd, std::string_view Text);

// The whole content of the regular file at Path. Never waits on a FIFO or device. Nothing, with the reason in
// errno, when it cannot be opened or read, is no regular file (EINVAL) or holds more than MaxBytes (EFBIG).
std::optional<std::string> ReadWholeFile(const std::string& Path, TLinks Links = TLinks::NoFollow,
                                         std::size_t MaxBytes = WholeFileLimit);
// The whole content of the regular file Name of the open folder FolderFd, never read through a link; Info
// tells what the file is. Nothing as for ReadWholeFile.
std::optional<std::string> ReadWholeFileAt(int FolderFd, const std::string& Name, struct stat& Info,
                                           std::size_t MaxBytes = WholeFileLimit);
// The whole content of the open file Fd, read from its start without moving its offset.
std::optional<std::string> ReadWholeFd(int Fd, std::size_t MaxBytes = WholeFileLimit);

} // namespace install
