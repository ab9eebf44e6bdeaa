// SHA-256 digests of files and texts, written as 64 lower-case hex digits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace install {

// The digest of the whole file open as Fd, read from its start without moving its offset; nothing when it
// cannot be read.
std::optional<std::string> Sha256OfFd(int Fd);
// The digest of the file at Path (a file-system path); nothing when it cannot be opened or read.
std::optional<std::string> Sha256OfFile(const std::string& Path);
std::string Sha256OfText(std::string_view Text);

} // namespace install
