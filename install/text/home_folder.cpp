// The user's home folder from HOME or the password database.
#include "text/home_folder.h"

#include <array>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace install {

namespace {

// Takes the home folder from HOME, then from the password database, with both going through the
// same check and trimming. The root folder comes out as an empty string, so a caller must test the
// optional and not the text.
std::optional<std::string> AbsoluteFolder(const char* Path) {
    if (Path == nullptr || Path[0] != '/')
        return std::nullopt;
    std::string Folder = Path;
    while (!Folder.empty() && Folder.back() == '/')
        Folder.pop_back();
    return Folder;
}

} // namespace

std::optional<std::string> HomeFolder() {
    if (auto Home = AbsoluteFolder(std::getenv("HOME")))
        return Home;
    std::array<char, 4096> Buffer{};
    passwd Entry{};
    passwd* Found = nullptr;
    // A missing entry also returns 0 but leaves Found null, hence both tests.
    if (::getpwuid_r(::getuid(), &Entry, Buffer.data(), Buffer.size(), &Found) == 0 && Found != nullptr)
        return AbsoluteFolder(Found->pw_dir);
    return std::nullopt;
}

} // namespace install
