// The journal of one run on an install folder: every change recorded before it is made, so that the run can
// be undone however it ends.
#pragma once

#include "files/descriptor.h"
#include "files/folder.h"
#include "files/open_folders.h"
#include "files/written_file.h"
#include "installer/journal/copy_digests.h"
#include "installer/journal/file_changes.h"
#include "progman/desktop_menu.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace install {

// The journal's file inside the log folder of the install folder Folder.
std::string JournalPathOf(const std::string& Folder);

// One run's changes (an install's or an uninstall's), each recorded in the journal FOLDER/.install/journal
// before it is made, as databases and package managers keep theirs: a folder before it is made, a temporary
// file before it is created, the renames of staged copies (with the inodes of both files) before they are
// made, the old content of a menu file before the menu changes it. Should the run be killed or the power
// fail, RecoverInterruptedRun finishes it at the start of the next run on the folder: rolled back, or
// completed when it had committed. Failures and stops roll back at once (Rollback, also run by the
// destructor).
//
// Copies are staged: they stay under temporary names beside their destinations until PutInPlace, which
// flushes them to disk together (one flush per file system), records the renames and flushes the journal,
// then renames each over its destination and flushes each folder once. An existing destination is exchanged
// with the staged file in one step (where the file system cannot exchange, the old file first gets the
// temporary name as a second one), so its name always holds a complete file, and the old one stays under
// the temporary name until Commit; a deleted file is renamed aside the same way. Records are flushed only
// where a change of a real name follows, so the journal puts no flush per file back. Every folder inside the
// install folder is reached from its descriptor without following a link, the undoing included.
class TInstallJournal final : public TFileChanges, public TCopyStaging, public progman::TMenuWatcher {
public:
    // Install is the open install folder, LogFolder its open log folder, locked by the caller, with no
    // journal in it; both must outlive the journal. FoldersMade are the folders the run made before (the
    // install folder, its parents and the log folder), parents first. The journal's file is made with the
    // first change.
    TInstallJournal(const TFolder& Install, const TFolder& LogFolder,
                    std::vector<std::string> FoldersMade = {});
    ~TInstallJournal() override;
    TInstallJournal(const TInstallJournal&) = delete;
    TInstallJournal& operator=(const TInstallJournal&) = delete;

    bool MakeFolder(const std::string& Path) override;
    // The file goes from its name now, kept aside until Commit. A staged copy of that path is dropped.
    void DeleteFile(const std::string& Path) override;
    // Puts every staged file in place, durably. Raises ECopyError "Error writing destination file "%s"" when
    // a flush or rename fails; what was put in place until then is still undone by Rollback.
    void PutInPlace() override;
    TCopyStaging& Copies() override { return *this; }

    bool Create(TAtomicFile& File, const std::string& DstPath, mode_t Permissions) override;
    void Written(TAtomicFile& File, std::uint64_t Bytes) override;
    void SameBytesAs(TAtomicFile& File, int Source, const std::string& SrcPath) override;
    bool Take(TAtomicFile& File, mode_t Permissions, const std::string& Shown) override;
    void RemoveSourceLater(const std::string& Path) override;

    void BeforeChange(const std::filesystem::path& Path) override;
    void BeforeFolder(const std::filesystem::path& Path) override;

    // Writes Text as the file Path (a whole file-system path) with mode Mode, staged like a copy.
    void StageText(const std::string& Path, std::string_view Text, mode_t Mode);
    // When a staged copy replaces the file Path, the old file goes to ReplacedPathOf in Commit instead of
    // being deleted.
    void KeepReplaced(const std::string& Path);
    // Renames the file From to To, which must not exist; false (errno) when that fails.
    bool MoveFile(const std::string& From, const std::string& To);
    // Exchanges the files From and To in one step, so that To holds its old file or From's, never neither;
    // From's name holds To's old file until Commit deletes it. False (errno) when that fails.
    bool ExchangeFiles(const std::string& From, const std::string& To);
    // At Commit, once everything else is done: the file Path is deleted; the folder Path is removed when it
    // is empty (in the order given).
    void DropAtCommit(const std::string& Path);
    void RemoveFolderAtCommit(const std::string& Path);

    // Puts everything in place, moves the kept replaced files to ReplacedPathOf, records that the run is
    // complete, then deletes what was kept aside, the sources given to RemoveSourceLater and what
    // DropAtCommit and RemoveFolderAtCommit name, and the journal. Raises ECopyError "Error writing
    // destination file "%s"" (the path among the replaced files) when a move fails: nothing is committed
    // then, and Rollback undoes the run.
    void Commit();
    // Undoes every change in reverse order: staged and new files removed, replaced and deleted files back in
    // place, made folders removed when empty, the menu's files as they were. Best effort: what cannot be
    // undone stays as it is, and a file kept aside is never deleted then.
    void Rollback();

    // What was put in place or staged so far, in order, each path once (its last version), with digests (but
    // for the log folder's files, which no log lists).
    std::vector<TWrittenFile> WrittenFiles();
    // The folders made, the menu's included, parents first.
    const std::vector<std::string>& FoldersMade() const { return FoldersMade_; }
    // The files whose old version Commit keeps among the replaced files: those KeepReplaced names that a copy
    // replaces, or has replaced.
    std::vector<std::string> ReplacedFiles() const;
    // Deletes the file Path by renaming it aside until Commit; false, with the reason in errno, when that
    // fails or Path names nothing (ENOENT) or a folder (EISDIR).
    bool PutAside(const std::string& Path);
    // The same for every file of Paths, with one flush for all; the files that were not put aside.
    struct TAsideFailure {
        std::string Path;
        int Reason;
    };
    std::vector<TAsideFailure> PutAside(const std::vector<std::string>& Paths);

    enum TVerb : std::uint8_t;
    struct TRecord;

private:
    struct TStaged {
        std::string Path;  // destination, whole file-system path
        std::string Shown; // destination as the script gave it
        std::string Temp;  // temporary name in the destination's folder, until put in place
        ino_t Inode = 0;
        TWrittenFile Written; // its digest once DigestsDone has run, but for the log folder's files
        std::optional<std::size_t> DigestJob;
        std::string DigestSource; // the source its digest job reads, as shown; empty when it reads the copy
        bool Replaces = false;    // a file stood under its name when staged (PutInPlace then looks again)
    };

    void Append(const TRecord& Record);
    // Records written together, in one write.
    void Append(const std::vector<TRecord>& Batch);
    // Makes the records written so far last through a power cut.
    void Flush();
    void OpenJournal();
    THeldFolder FolderFor(const std::string& Path);
    void DropStaged(const std::string& Path);
    void DigestsDone();
    // Flushes each file system that holds staged files; true when the journal's is one of them, so that its
    // records last as well.
    bool FlushFileSystems();
    void PutFolderInPlace(const std::vector<TStaged*>& Files);
    void ReplaceWithoutExchange(const TFolder& Dir, const TStaged& File);
    // The records of an exchange of File with the file Existing under its name.
    std::vector<TRecord> SwapRecords(const TStaged& File, ino_t Existing) const;
    void MoveReplacedFiles();
    void MakeReplacedFolders(const std::string& Kept);
    void Finish();

    std::string Folder;
    const TFolder& LogFolder;
    std::vector<std::string> FoldersMade_;
    std::vector<TRecord> Records;
    TFd Journal;
    bool JournalLasts = false; // the journal's own name has been flushed
    TOpenFolders Folders;
    std::list<TStaged> Staged;
    // Each staged file by its destination: an install of many files looks each one up once, not among all.
    std::unordered_map<std::string, std::list<TStaged>::iterator> StagedByPath;
    std::vector<TWrittenFile> Placed;
    std::set<std::string> KeepReplacedPaths;
    std::set<std::string> MenuPathsSeen;
    std::unique_ptr<TCopyDigests> Digests;
    // The copy being written, between Create and Take, and its bytes the disk has been asked to write. Its
    // folder is held open meanwhile: the atomic file works in it by its descriptor.
    static constexpr std::uint64_t WritebackStretch = 8 << 20;
    THeldFolder WritingFolder;
    int Writing = -1;
    bool WritingDigested = false;
    // Copies up to this size are hashed at once when complete, without a thread's round trip for each.
    static constexpr std::uint64_t DigestAtOnceLimit = 64 << 10;
    bool DigestBeside = false; // the digest threads hash the copy being written
    int SameBytes = -1;        // the plain source of the copy being written, which its digest may read
    std::string SameBytesShown;
    std::uint64_t WritebackStarted = 0;
    bool Finished = false;
};

// Finishes the run whose journal is in the log folder LogFolder of the open install folder Install, if there
// is one: undone, or completed when it had committed. Call it under the folder's lock before anything else
// is done there; the menu is locked here while its files are restored. Raises an error naming the journal
// when it cannot be read or removed, or when other users can change it (it is then not obeyed). The folders
// that run made and that hold the log folder (the log folder, the install folder, its parents) are left to
// the caller, who goes on in them: returned, parents first, for its own run to take back or keep.
std::vector<std::string> RecoverInterruptedRun(const TFolder& Install, const TFolder& LogFolder);

} // namespace install
