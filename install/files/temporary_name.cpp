// Temporary names: a fixed prefix and six random letters and digits.
#include "files/temporary_name.h"

#include <array>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace install {

namespace {

// Makes and recognises names of a fixed prefix and random characters, creates files that must not
// exist yet, and clears leftovers from a folder. Maker and recogniser share this character set and
// one length, so each name made passes the test by which the removal picks files.
constexpr std::string_view NameCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::mt19937_64& Generator() {
    // One generator for each thread, seeded at its first use there, so drawing names needs no
    // lock.
    thread_local std::mt19937_64 Random = [] {
        std::array<std::uint64_t, 4> Seed{};
        if (::getrandom(Seed.data(), sizeof Seed, 0) != static_cast<ssize_t>(sizeof Seed))
            Seed[0] = static_cast<std::uint64_t>(::getpid()) ^ reinterpret_cast<std::uintptr_t>(&Seed);
        std::seed_seq Sequence(Seed.begin(), Seed.end());
        return std::mt19937_64(Sequence);
    }();
    return Random;
}

bool IsNameCharacter(char C) {
    return NameCharacters.find(C) != std::string_view::npos;
}

} // namespace

std::string NewTemporaryName() {
    std::string Name(TemporaryPrefix);
    std::uniform_int_distribution<std::size_t> Pick(0, NameCharacters.size() - 1);
    for (std::size_t I = 0; I < TemporarySuffixLength; ++I)
        Name += NameCharacters[Pick(Generator())];
    return Name;
}

bool IsTemporaryName(std::string_view Name) {
    // The length must be exactly 9 + 6 = 15: ".install-ab" has 11 characters and fails here.
    if (Name.size() != TemporaryPrefix.size() + TemporarySuffixLength || !Name.starts_with(TemporaryPrefix))
        return false;
    for (const char C : Name.substr(TemporaryPrefix.size())) {
        if (!IsNameCharacter(C))
            return false;
    }
    return true;
}

TFd CreateNewFile(int FolderFd, const std::string& Name, mode_t Mode) {
    return TFd(::openat(FolderFd, Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode));
}

void RemoveTemporaryFiles(int FolderFd) {
    // closedir also closes the descriptor under the stream, so the stream gets a duplicate and
    // FolderFd stays open for the caller.
    DIR* Dir = ::fdopendir(::fcntl(FolderFd, F_DUPFD_CLOEXEC, 0));
    if (Dir == nullptr)
        return;
    // Names are gathered first, so that nothing is unlinked while readdir is still going through
    // the folder.
    std::vector<std::string> Names;
    while (const dirent* Entry = ::readdir(Dir)) {
        if (IsTemporaryName(Entry->d_name))
            Names.emplace_back(Entry->d_name);
    }
    ::closedir(Dir);
    for (const std::string& Name : Names) {
        struct stat Info {};
        if (::fstatat(FolderFd, Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(Info.st_mode))
            ::unlinkat(FolderFd, Name.c_str(), 0);
    }
}

} // namespace install
