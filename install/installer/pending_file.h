// A file written under a temporary name beside its destination and put in place only once it is complete.
#pragma once

#include <string>
#include <sys/types.h>

namespace install {

// Until Commit succeeds the destination is untouched: a file that did not exist stays absent, an existing one
// keeps its content. Destroying an uncommitted file removes the temporary file.
class TPendingFile {
public:
    TPendingFile() = default;
    ~TPendingFile();
    TPendingFile(const TPendingFile&) = delete;
    TPendingFile& operator=(const TPendingFile&) = delete;

    // Creates the temporary file in the folder of Path (a file-system path), named ".install-" and six
    // characters, and holds an advisory lock (flock) on it until it is committed or discarded. False, with
    // the reason in errno, when that folder cannot take a new file or Path names a folder.
    bool Create(const std::string& Path);
    // The descriptor to write to; valid between Create and Commit.
    int Fd() const { return Fd_; }
    // Gives the file the permission bits Permissions, flushes it to disk and renames it over the destination.
    // False when any of these fails, with the reason in errno; the temporary file is then removed.
    bool Commit(mode_t Permissions);
    // The destination's path, as Create was given it.
    const std::string& Path() const { return FinalPath; }
    // Closes the file and hands its temporary name over to the caller, who then owns that file; the
    // destination stays untouched. Empty when Create did not succeed.
    std::string Release();

private:
    void Discard();

    std::string FinalPath;
    std::string TempPath;
    int Fd_ = -1;
};

} // namespace install
