// The atomic writer: a file written under a temporary name beside its destination, flushed, and only then
// renamed into place, so that readers of the destination see the old file or the complete new one.
#pragma once

#include "files/descriptor.h"
#include "files/folder.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace install {

enum class TWriteMode {
    Replace,   // a file already there is replaced
    CreateNew, // a file already there is left alone and the write reports that it exists (EEXIST)
};

// Until Commit succeeds the destination is untouched: a file that did not exist stays absent, an existing one
// keeps its content. Destroying an uncommitted file removes the temporary file.
class TAtomicFile {
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(TAtomicFile&& Other) noexcept;
    TAtomicFile& operator=(TAtomicFile&& Other) noexcept;
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the temporary file for Path (a file-system path) in Path's folder, mode Mode (less the umask)
    // until Commit: under TempName, or under a fresh temporary name when TempName is empty. Folder, when
    // given, is Path's folder already open; it must outlive this file. False, with the reason in errno, when
    // the folder cannot take a new file, Path names a folder (EISDIR) or TempName is taken (EEXIST).
    bool Create(const std::string& Path, const TFolder* Folder = nullptr, const std::string& TempName = {},
                mode_t Mode = 0600);
    // The descriptor to write to; valid between Create and Commit.
    int Fd() const { return File.Get(); }
    // True when Create found something under the destination's name (a link counts as itself).
    bool FoundExisting() const { return Found; }
    // The destination's path, as Create was given it.
    const std::string& Path() const { return FinalPath; }
    // Where the file is until it is committed.
    std::string TempPath() const;
    // Gives the file the permission bits Permissions, flushes it to disk, puts it in place and flushes its
    // folder. False when any of these fails (EEXIST: CreateNew found a file there), with the reason in errno;
    // the temporary file is then removed.
    bool Commit(mode_t Permissions, TWriteMode Mode = TWriteMode::Replace);
    // Closes the file and hands its temporary name over to the caller, who then owns that file; the
    // destination stays untouched. Empty when the file was not open or did not close cleanly.
    std::string Release();

private:
    int FolderFd() const { return BorrowedFolder >= 0 ? BorrowedFolder : OwnFolder.Get(); }
    void Discard();

    TFd File;
    TFd OwnFolder;
    int BorrowedFolder = -1;
    std::string FolderPath;
    std::string FinalPath;
    std::string TempName;
    bool Found = false;
};

// Writes Text as the file Path with permission bits Permissions through a TAtomicFile: Written, Exists (only
// with CreateNew) or Failed (errno says why). On failure Path is as it was and no file is left behind.
// Folder, when given, is Path's folder already open.
enum class TWriteResult { Written, Exists, Failed };
TWriteResult WriteFileAtomically(const std::string& Path, std::string_view Text, mode_t Permissions,
                                 TWriteMode Mode = TWriteMode::Replace, const TFolder* Folder = nullptr);

} // namespace install
