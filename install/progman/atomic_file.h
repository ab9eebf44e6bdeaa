// Writing a whole file at once: readers see the old file or the complete new one, never a part.
#pragma once

#include <filesystem>
#include <string_view>

namespace install::progman {

enum class TWriteMode {
    Replace,   // a file already there is replaced
    CreateNew, // a file already there is left alone and the write reports Exists
};

enum class TWriteResult { Written, Exists, Failed };

// Writes Text into a temporary file beside Path (mode 0644 less the umask), flushes it to disk, then renames
// it to Path (Replace) or links it there only if Path does not exist yet (CreateNew). On any failure the
// temporary file is removed and Path is as it was.
TWriteResult WriteFileAtomically(const std::filesystem::path& Path, std::string_view Text, TWriteMode Mode);

} // namespace install::progman
