// Everything one install changes, kept so that a failed or stopped install can be undone.
#pragma once

#include "installer/copy/copy.h"
#include "progman/desktop_menu.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace install {

// A file the install wrote, as it was written.
struct TWrittenFile {
    std::string Path; // file-system path
    std::uint64_t Size = 0;
    mode_t Mode = 0;
    std::string Sha256;
};

// One install's changes, in the order they were made. Copies are staged: they stay under hidden temporary
// names beside their destinations until PutInPlace, which flushes them all to disk at once (one flush per
// file system), renames them over their destinations and flushes each folder once. A destination that
// existed is kept aside under a hidden name in its folder, mode and times included, until Commit. Rollback
// (also run by the destructor when Commit was not reached) undoes everything in reverse order: staged and
// created files removed, replaced and deleted files back in place, folders it made removed when empty, the
// menu files it wrote removed and those it changed given back their old content.
class TInstallTransaction final : public TCopyStaging {
public:
    TInstallTransaction();
    ~TInstallTransaction() override;
    TInstallTransaction(const TInstallTransaction&) = delete;
    TInstallTransaction& operator=(const TInstallTransaction&) = delete;

    void Begin(TAtomicFile& File) override;
    void Written(std::uint64_t Bytes) override;
    bool Take(TAtomicFile& File, mode_t Permissions, const std::string& DstPath) override;
    void RemoveSourceLater(const std::string& Path) override;

    // Makes the folder Path (a file-system path); a folder made here is recorded. False, with errno set,
    // when it was not made (also when it exists).
    bool MakeFolder(const std::string& Path);
    // Deletes the file Path (a file-system path) by moving it aside: gone from its name now, deleted at
    // Commit. A staged copy of that path is dropped as well. Failures are silent.
    void DeleteFile(const std::string& Path);
    // Writes Text as the file Path (a file-system path) with mode Mode, staged like a copy.
    void StageText(const std::string& Path, std::string_view Text, mode_t Mode);

    // Puts every staged file in place, durably. Raises ECopyError "Error writing destination file "%s"" when
    // a flush or rename fails; what was put in place until then is still undone by Rollback.
    void PutInPlace();
    // Records the state of the user's menu folders; MenuWritten (or Rollback) compares against it.
    void WatchMenu(const progman::TXdgFolders& Folders);
    void MenuWritten();
    // PutInPlace, then drops the old files kept aside and deletes the sources given to RemoveSourceLater.
    void Commit();
    void Rollback();

    // What was put in place or staged so far, in order, each path once (its last version).
    std::vector<TWrittenFile> WrittenFiles();
    // The folders made, parents first.
    std::vector<std::string> FoldersMade() const;
    // The menu files written or changed, with their new content's digest.
    std::vector<TWrittenFile> MenuFiles() const;

private:
    struct TStaged {
        std::string Path;     // destination, file-system path
        std::string Shown;    // destination as the script gave it
        std::string TempPath; // where the complete copy is until it is put in place
        TWrittenFile Written; // its digest once DigestsDone has run
        std::size_t DigestJob = 0;
        bool Placed = false; // renamed into place by a PutInPlace that then failed
    };
    enum class TKind {
        FolderMade,
        FileCreated,
        FileReplaced,
        FileDeleted,
        MenuFolderMade,
        MenuFileMade,
        MenuFileChanged
    };
    struct TChange {
        TKind Kind;
        std::string Path;
        std::string Aside;   // FileReplaced, FileDeleted: where the old file is kept
        std::string OldText; // MenuFileChanged
        mode_t OldMode = 0;  // MenuFileChanged
        TWrittenFile Written;
    };
    struct TMenuState;
    class TDigests;

    void DropStaged(const std::string& Path);
    // Waits for the digests of the staged files, computed beside the copies, and fills them in.
    void DigestsDone();
    void FlushFileSystems();
    void PutFolderInPlace(const std::string& Folder, const std::vector<TStaged*>& Files);
    void UndoChange(const TChange& Change);

    std::vector<TStaged> Staged;
    std::vector<TChange> Changes;
    std::vector<std::string> SourcesToRemove;
    std::unique_ptr<TMenuState> Menu;
    std::unique_ptr<TDigests> Digests;
    // The copy being written, between Begin and Take, and its bytes the disk has been asked to write.
    static constexpr std::uint64_t WritebackStretch = 8 << 20;
    int Writing = -1;
    std::uint64_t WritebackStarted = 0;
    bool Finished = false;
};

} // namespace install
