// Path tests, whole paths and the umask.
#include "files/file_status.h"

#include "text/path_text.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

bool PathExists(const std::string& Path) {
    struct stat Info {};
    return ::lstat(Path.c_str(), &Info) == 0;
}

bool IsExecutableFile(const std::string& Path) {
    struct stat Info {};
    // stat follows links, so a link to a program counts. The regular-file test is needed because a
    // folder can pass X_OK too.
    return ::stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && ::access(Path.c_str(), X_OK) == 0;
}

std::string WholePath(std::string_view Path) {
    if (!Path.empty() && Path.front() == '/')
        return std::string(Path);
    std::error_code Error;
    const std::filesystem::path Current = std::filesystem::current_path(Error);
    // When the current folder cannot be determined, the relative path comes back unchanged, so the
    // result is not whole then.
    if (Error)
        return std::string(Path);
    return Path.empty() ? Current.string() : JoinPath(Current.string(), Path);
}

std::optional<std::string> ResolvedPath(const std::string& Path) {
    // Given a null buffer, realpath allocates the result with malloc, hence the free after
    // copying.
    char* Resolved = ::realpath(Path.c_str(), nullptr);
    if (Resolved == nullptr)
        return std::nullopt;
    std::string Text(Resolved);
    std::free(Resolved);
    return Text;
}

mode_t CurrentUmask() {
    const mode_t Mask = ::umask(0);
    ::umask(Mask);
    return Mask;
}

} // namespace install
