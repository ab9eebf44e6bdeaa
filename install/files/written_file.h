// A file as the installer wrote it: what its log records and what uninstall compares.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace install {

struct TWrittenFile {
    std::string Path; // whole file-system path
    std::uint64_t Size = 0;
    mode_t Mode = 0;
    std::string Sha256;
};

} // namespace install
