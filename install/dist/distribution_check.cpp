// The distribution's list of files held against the folder.
#include "dist/distribution_check.h"

#include "files/descriptor.h"
#include "files/digest.h"
#include "files/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

namespace {

namespace fs = std::filesystem;

// Opens a file for reading without waiting on a FIFO or taking a terminal.
int OpenForReading(const std::string& Path) {
    // With O_NONBLOCK the open of a FIFO that has no writer returns at once, and the callers then
    // turn it away by its file type. On failure the result is -1 with errno set, which both
    // callers look at to tell an absent file from one that cannot be opened.
    return ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

std::string Quoted(const std::string& Path) {
    return "\"" + Path + "\"";
}

// A Reason of 0 leaves the message bare, since strerror(0) would add a text that speaks of no
// error.
std::string WithReason(const std::string& Message, int Reason) {
    return Reason == 0 ? Message : Message + ": " + std::strerror(Reason);
}

// Does not return, so ReadList can call it in the middle of its checks and go on below as if they
// had held.
[[noreturn]] void ListCannotBeRead(const std::string& ListPath, const std::string& Why) {
    throw EDistributionDamaged("The distribution is damaged: its list of files " + Quoted(ListPath) +
                               " cannot be read (" + Why + "); copy or download it again");
}

// The list's text, or nothing when the folder has none.
std::optional<std::string> ReadList(const std::string& ListPath) {
    const TFd File(OpenForReading(ListPath));
    if (File.Get() < 0) {
        // An absent name is the one case that counts as "no list". A list that exists but cannot
        // be opened, for example with EACCES, is reported as damage, so the check is not silently
        // skipped.
        if (errno == ENOENT)
            return std::nullopt;
        ListCannotBeRead(ListPath, std::strerror(errno));
    }
    // Whoever writes a distribution (a setup unpacking one) holds its list locked until it is complete;
    // the wait for it is time to open the digest library in.
    if (::flock(File.Get(), LOCK_SH | LOCK_NB) != 0) {
        PrepareDigests();
        // The blocking wait starts again when a signal interrupts it.
        while (::flock(File.Get(), LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    struct stat Info {};
    if (::fstat(File.Get(), &Info) != 0)
        ListCannotBeRead(ListPath, std::strerror(errno));
    // A folder or a FIFO can be opened for reading too, so the type is checked before anything is
    // read from the descriptor.
    if (!S_ISREG(Info.st_mode))
        ListCannotBeRead(ListPath, "it is not a file");
    // The limit is 16 << 20 = 16777216 bytes; a longer list comes back empty with EFBIG, which
    // gets its own wording below.
    std::optional<std::string> Text = ReadWholeFd(File.Get(), MaxContentsBytes);
    if (!Text)
        ListCannotBeRead(ListPath, errno == EFBIG ? "it is too long" : std::strerror(errno));
    return Text;
}

// Checks one listed file: present as a regular file, of the listed size and digest.
void CheckFile(const std::string& Folder, const TContentsEntry& Entry) {
    // Plain joining, so Folder must end in '/': "dist/" and "install" give "dist/install", while
    // "dist" would give "distinstall".
    const std::string Path = Folder + Entry.Path;
    const TFd File(OpenForReading(Path));
    struct stat Info {};
    // ENOENT and ENOTDIR (a parent folder replaced by a file) mean that the file is missing and
    // fall through to the next check. Other reasons say nothing about the distribution's state, so
    // they become a plain runtime_error.
    if (File.Get() < 0 && errno != ENOENT && errno != ENOTDIR)
        throw std::runtime_error(WithReason("Error opening source file " + Quoted(Path), errno));
    if (File.Get() < 0 || ::fstat(File.Get(), &Info) != 0 || !S_ISREG(Info.st_mode))
        throw EDistributionDamaged("The distribution is damaged: " + Quoted(Path) + " is missing");
    const std::string Differs = "The distribution is damaged: " + Quoted(Path) +
                                " differs from the one it was made with; copy or download it again";
    // The size is compared first because it is already known from fstat; a file of the wrong
    // length is refused without being read.
    if (static_cast<std::uint64_t>(Info.st_size) != Entry.Size)
        throw EDistributionDamaged(Differs);
    // The digest is taken from the descriptor that fstat described, so size and digest belong to
    // the same file even if the name is replaced meanwhile.
    const std::optional<std::string> Digest = Sha256OfFd(File.Get());
    if (!Digest)
        throw std::runtime_error(WithReason("Error reading source file " + Quoted(Path), errno));
    if (*Digest != Entry.Sha256)
        throw EDistributionDamaged(Differs);
}

} // namespace

std::vector<TContentsEntry> ContentsOfFolder(const std::string& Folder) {
    std::vector<TContentsEntry> Entries;
    const fs::path Root(Folder);
    // The walk visits folders and files in no fixed order, which is why the entries are sorted at
    // the end.
    for (auto It = fs::recursive_directory_iterator(Root); It != fs::recursive_directory_iterator(); ++It) {
        // symlink_status does not follow links, so a symbolic link is seen as a link and refused
        // below, even when it leads to a regular file.
        const fs::file_status Status = It->symlink_status();
        const std::string Path = fs::relative(It->path(), Root).generic_string();
        // Folders are not recorded themselves; an empty one leaves no trace in the list.
        if (Status.type() == fs::file_type::directory)
            continue;
        if (Status.type() != fs::file_type::regular)
            throw std::runtime_error("\"" + It->path().string() + "\" is neither a file nor a folder");
        // Path is relative to Root, so this skips the list at the top alone; a file such as
        // "sub/.contents" is listed like any other.
        if (Path == ContentsFileName)
            continue;
        if (!IsContentsPath(Path))
            throw std::runtime_error("\"" + It->path().string() + "\" has a name the list cannot hold");
        const std::optional<std::string> Digest = Sha256OfFile(It->path().string());
        if (!Digest)
            throw std::runtime_error(
                WithReason("Error reading source file " + Quoted(It->path().string()), errno));
        Entries.push_back({fs::file_size(It->path()), *Digest, Path});
    }
    std::sort(Entries.begin(), Entries.end(),
              [](const TContentsEntry& A, const TContentsEntry& B) { return A.Path < B.Path; });
    return Entries;
}

void CheckDistribution(const std::string& Folder) {
    const std::string ListPath = Folder + std::string(ContentsFileName);
    const std::optional<std::string> Text = ReadList(ListPath);
    if (!Text)
        return; // a distribution without a list installs as it is
    std::vector<TContentsEntry> Entries;
    // The whole list is parsed before the first file is opened, so a bad line near its end is
    // reported ahead of any damaged file.
    try {
        Entries = ParseContents(*Text);
    } catch (const std::invalid_argument& Error) {
        throw EDistributionDamaged("The distribution is damaged: its list of files " + Quoted(ListPath) +
                                   " is not valid (" + Error.what() + "); copy or download it again");
    }
    // The first file that fails ends the check by its exception. Files in the folder that the list
    // does not name are not looked at.
    for (const TContentsEntry& Entry : Entries)
        CheckFile(Folder, Entry);
}

} // namespace install
