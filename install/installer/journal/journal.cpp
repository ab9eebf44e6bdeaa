// The journal of one run: records written ahead of each change, undone or completed from them.
#include "installer/journal/journal.h"

#include "files/atomic_file.h"
#include "files/file_status.h"
#include "files/folder_lock.h"
#include "files/temporary_name.h"
#include "files/whole_file.h"
#include "installer/journal/install_log.h"
#include "installer/journal/record_text.h"
#include "text/path_text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace install {

// The kinds of record. ORDER VERBS: VerbNames follows this order.
enum TInstallJournal::TVerb : std::uint8_t {
    vbMkdir,      // mkdir PATH: the folder is about to be made
    vbStage,      // stage TEMP PATH: the temporary file TEMP beside PATH is about to be created
    vbUnstage,    // unstage TEMP PATH: TEMP is no copy of this run (taken by another, or dropped)
    vbPlace,      // place INO TEMP PATH: TEMP (inode INO) is about to be renamed to PATH, which is free
    vbSwap,       // swap INO OLDINO TEMP PATH: TEMP (INO) and PATH (OLDINO) are about to be exchanged
    vbAside,      // aside INO TEMP PATH: PATH (INO) is about to be renamed to TEMP, kept until the commit
    vbKeep,       // keep TEMP PATH: at the commit, the old file under TEMP goes to the replaced files
    vbMove,       // move INO FROM<TAB>PATH: FROM (INO) is about to be renamed to PATH
    vbExchange,   // exchange INO OLDINO FROM<TAB>PATH: FROM (INO) and PATH (OLDINO) are about to be exchanged
    vbCleanup,    // cleanup PATH: a source deleted at the commit
    vbDrop,       // drop PATH: a file deleted at the commit
    vbRmdir,      // rmdir PATH: a folder removed at the commit when empty
    vbMenuFolder, // menu-folder PATH: the menu is about to make the folder
    vbMenuNew,    // menu-new PATH: the menu is about to make the file or link, which is not there
    vbMenuWas,    // menu-was MODE TEXT<TAB>PATH: the menu is about to change the file, which holds TEXT
    vbMenuLink,   // menu-link TARGET<TAB>PATH: the menu is about to change the link to TARGET
    vbCommit,     // commit: every change is made; what is left is to delete what was kept aside
};

struct TInstallJournal::TRecord {
    TVerb Verb;
    std::string Path;
    std::string Temp; // a temporary name in Path's folder; for move and exchange, the path moved from
    std::uint64_t Inode = 0;
    std::uint64_t OldInode = 0;
    mode_t Mode = 0;
    std::string Text; // menu-was: the old content; menu-link: the link's target
};

namespace {

using TRecord = TInstallJournal::TRecord;
using TVerb = TInstallJournal::TVerb;

// ORDER VERBS: the key of each TVerb.
constexpr std::string_view VerbNames[] = {
    "mkdir",   "stage", "unstage", "place",       "swap",     "aside",    "keep",      "move",  "exchange",
    "cleanup", "drop",  "rmdir",   "menu-folder", "menu-new", "menu-was", "menu-link", "commit"};
static_assert(std::size(VerbNames) == TInstallJournal::vbCommit + 1, "VerbNames and TVerb must agree");

constexpr std::string_view JournalHeader = "# install journal: each change recorded before it is made";
constexpr std::string_view FormatLine = "journal 1";

// How many of the fields before the path each verb has.
std::size_t FieldCount(TVerb Verb) {
    switch (Verb) {
    case TInstallJournal::vbStage:
    case TInstallJournal::vbUnstage:
    case TInstallJournal::vbKeep:
    case TInstallJournal::vbMove:
    case TInstallJournal::vbMenuWas:
        return 1;
    case TInstallJournal::vbPlace:
    case TInstallJournal::vbAside:
    case TInstallJournal::vbExchange:
        return 2;
    case TInstallJournal::vbSwap:
        return 3;
    default:
        return 0;
    }
}

std::string RecordLine(const TRecord& Record) {
    std::string Line(VerbNames[Record.Verb]);
    const auto Field = [&](std::string_view Text) {
        Line += ' ';
        Line += Text;
    };
    switch (Record.Verb) {
    case TInstallJournal::vbPlace:
    case TInstallJournal::vbAside:
        Field(std::to_string(Record.Inode));
        Field(Record.Temp);
        break;
    case TInstallJournal::vbSwap:
        Field(std::to_string(Record.Inode));
        Field(std::to_string(Record.OldInode));
        Field(Record.Temp);
        break;
    case TInstallJournal::vbStage:
    case TInstallJournal::vbUnstage:
    case TInstallJournal::vbKeep:
        Field(Record.Temp);
        break;
    case TInstallJournal::vbMove:
        Field(std::to_string(Record.Inode));
        Line += ' ' + EscapedText(Record.Temp) + '\t';
        break;
    case TInstallJournal::vbExchange:
        Field(std::to_string(Record.Inode));
        Field(std::to_string(Record.OldInode));
        Line += ' ' + EscapedText(Record.Temp) + '\t';
        break;
    case TInstallJournal::vbMenuWas: {
        char Mode[16];
        std::snprintf(Mode, sizeof Mode, "%04o", static_cast<unsigned>(Record.Mode & 07777));
        Field(Mode);
        Line += ' ' + EscapedText(Record.Text) + '\t';
        break;
    }
    case TInstallJournal::vbMenuLink:
        Line += ' ' + EscapedText(Record.Text) + '\t';
        break;
    default:
        break;
    }
    if (Record.Verb == TInstallJournal::vbCommit)
        return Line + "\n";
    if (Line.back() != '\t')
        Line += ' ';
    return Line + EscapedText(Record.Path) + "\n";
}

std::optional<std::uint64_t> Number(std::string_view Text, int Base = 10) {
    std::uint64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
    if (Error != std::errc() || End != Text.data() + Text.size() || Text.empty())
        return std::nullopt;
    return Value;
}

std::optional<TRecord> ParseRecord(std::string_view Line) {
    const std::size_t Blank = Line.find(' ');
    const std::string_view Key = Line.substr(0, Blank);
    const auto Known = std::find(std::begin(VerbNames), std::end(VerbNames), Key);
    if (Known == std::end(VerbNames))
        return std::nullopt;
    TRecord Record{static_cast<TVerb>(Known - std::begin(VerbNames)), {}, {}, 0, 0, 0, {}};
    if (Record.Verb == TInstallJournal::vbCommit)
        return Record;
    const bool Paired =
        Record.Verb == TInstallJournal::vbMove || Record.Verb == TInstallJournal::vbExchange ||
        Record.Verb == TInstallJournal::vbMenuWas || Record.Verb == TInstallJournal::vbMenuLink;
    const auto Parts = SplitRecord(Line, FieldCount(Record.Verb));
    if (!Parts)
        return std::nullopt;
    std::string_view Rest = Parts->Rest;
    if (Paired) {
        const std::size_t Tab = Rest.find('\t');
        if (Tab == std::string_view::npos)
            return std::nullopt;
        auto First = UnescapedText(Rest.substr(0, Tab));
        if (!First)
            return std::nullopt;
        const bool FromPath =
            Record.Verb == TInstallJournal::vbMove || Record.Verb == TInstallJournal::vbExchange;
        (FromPath ? Record.Temp : Record.Text) = std::move(*First);
        Rest.remove_prefix(Tab + 1);
    }
    auto Path = UnescapedText(Rest);
    if (!Path || Path->empty())
        return std::nullopt;
    Record.Path = std::move(*Path);
    const auto& Fields = Parts->Fields;
    switch (Record.Verb) {
    case TInstallJournal::vbPlace:
    case TInstallJournal::vbAside: {
        const auto Inode = Number(Fields[0]);
        if (!Inode || !IsTemporaryName(Fields[1]))
            return std::nullopt;
        Record.Inode = *Inode;
        Record.Temp = Fields[1];
        break;
    }
    case TInstallJournal::vbSwap: {
        const auto Inode = Number(Fields[0]);
        const auto OldInode = Number(Fields[1]);
        if (!Inode || !OldInode || !IsTemporaryName(Fields[2]))
            return std::nullopt;
        Record.Inode = *Inode;
        Record.OldInode = *OldInode;
        Record.Temp = Fields[2];
        break;
    }
    case TInstallJournal::vbStage:
    case TInstallJournal::vbUnstage:
    case TInstallJournal::vbKeep:
        if (!IsTemporaryName(Fields[0]))
            return std::nullopt;
        Record.Temp = Fields[0];
        break;
    case TInstallJournal::vbMove: {
        const auto Inode = Number(Fields[0]);
        if (!Inode)
            return std::nullopt;
        Record.Inode = *Inode;
        break;
    }
    case TInstallJournal::vbExchange: {
        const auto Inode = Number(Fields[0]);
        const auto OldInode = Number(Fields[1]);
        if (!Inode || !OldInode)
            return std::nullopt;
        Record.Inode = *Inode;
        Record.OldInode = *OldInode;
        break;
    }
    case TInstallJournal::vbMenuWas: {
        const auto Mode = Number(Fields[0], 8);
        if (!Mode || *Mode > 07777)
            return std::nullopt;
        Record.Mode = static_cast<mode_t>(*Mode);
        break;
    }
    default:
        break;
    }
    return Record;
}

// The text a journal starts with, written before the first record.
std::string JournalStart() {
    return std::string(JournalHeader) + "\n" + std::string(FormatLine) + "\n";
}

// The records of a journal's text. A last line without its line end was cut short by a kill while it was
// written; the change it would have recorded was not made. A journal killed before its start was written
// whole records nothing.
std::optional<std::vector<TRecord>> ParseJournal(std::string_view Text) {
    std::vector<TRecord> Records;
    if (Text.size() < JournalStart().size() && JournalStart().starts_with(Text))
        return Records;
    bool FormatSeen = false;
    while (!Text.empty()) {
        const std::size_t End = Text.find('\n');
        if (End == std::string_view::npos)
            break;
        const std::string_view Line = Text.substr(0, End);
        Text.remove_prefix(End + 1);
        if (Line.empty() || Line.front() == '#')
            continue;
        if (!FormatSeen) {
            if (Line != FormatLine)
                return std::nullopt;
            FormatSeen = true;
            continue;
        }
        auto Record = ParseRecord(Line);
        if (!Record)
            return std::nullopt;
        Records.push_back(std::move(*Record));
    }
    if (!FormatSeen)
        return std::nullopt;
    return Records;
}

std::optional<ino_t> InodeOf(const std::string& Path) {
    struct stat Info {};
    if (::lstat(Path.c_str(), &Info) != 0)
        return std::nullopt;
    return Info.st_ino;
}

// The temporary file of a record, in its path's folder; for move and exchange, the path moved from.
std::string TempPathOf(const TRecord& Record) {
    if (Record.Verb == TInstallJournal::vbMove || Record.Verb == TInstallJournal::vbExchange)
        return Record.Temp;
    return JoinPath(FolderOf(Record.Path), Record.Temp);
}

ECopyError WriteError(const std::string& Shown, int Error) {
    std::string Message = "Error writing destination file \"" + Shown + "\"";
    if (Error != 0)
        Message += std::string(": ") + std::strerror(Error);
    return ECopyError(Message);
}

std::runtime_error JournalError(const std::string& Folder, const char* What) {
    return std::runtime_error("Cannot " + std::string(What) + " the journal \"" + JournalPathOf(Folder) +
                              "\" of an interrupted run; nothing was changed");
}

// Copies the regular file From to the new file To; true when To is complete and on disk.
bool CopyFile(const std::string& From, const std::string& To) {
    const TFd Source(::open(From.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat Info {};
    if (!Source || ::fstat(Source.Get(), &Info) != 0)
        return false;
    TAtomicFile Copy;
    if (!Copy.Create(To))
        return false;
    for (;;) {
        const ssize_t Done = ::copy_file_range(Source.Get(), nullptr, Copy.Fd(), nullptr, 1 << 20, 0);
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done < 0)
            return false;
        if (Done == 0)
            break;
    }
    return Copy.Commit(Info.st_mode & 07777, TWriteMode::CreateNew);
}

// Makes the folders of Path that are missing, up to and below Top.
void MakeParents(const std::string& Top, const std::string& Path) {
    std::vector<std::string> Missing;
    for (std::string Each = FolderOf(Path); Each.size() > Top.size() && !PathExists(Each);
         Each = FolderOf(Each))
        Missing.push_back(Each);
    for (auto Each = Missing.rbegin(); Each != Missing.rend(); ++Each)
        ::mkdir(Each->c_str(), 0777);
}

// A file of the user's that a copy replaced, kept in the replaced files; where that cannot be done, it stays
// aside under its temporary name rather than being lost.
void KeepOldFile(const std::string& Folder, const std::string& Temp, const std::string& Path) {
    const std::string Kept = ReplacedPathOf(Folder, Path);
    MakeParents(LogFolderOf(Folder), Kept);
    if (::rename(Temp.c_str(), Kept.c_str()) == 0)
        return;
    if (errno == EXDEV && CopyFile(Temp, Kept))
        ::unlink(Temp.c_str());
}

// Restores a menu file or link as it was before the menu changed it.
void RestoreMenuFile(const TRecord& Record) {
    switch (Record.Verb) {
    case TInstallJournal::vbMenuNew:
        ::unlink(Record.Path.c_str());
        break;
    case TInstallJournal::vbMenuWas:
        WriteFileAtomically(Record.Path, Record.Text, Record.Mode);
        break;
    case TInstallJournal::vbMenuLink:
        ::unlink(Record.Path.c_str());
        ::symlink(Record.Text.c_str(), Record.Path.c_str());
        break;
    default:
        break;
    }
}

// Removes the journal at JournalPath, the folders of Folders that do not hold it first (while the journal
// still tells a later run what is left to do), those that do afterwards, each when empty, in order.
void RemoveJournalAndFolders(const std::string& JournalPath, const std::vector<std::string>& Folders) {
    const auto HoldsJournal = [&](const std::string& Folder) {
        return JournalPath.starts_with(Folder + "/");
    };
    for (const std::string& Folder : Folders) {
        if (!HoldsJournal(Folder))
            ::rmdir(Folder.c_str()); // only when empty
    }
    ::unlink(JournalPath.c_str());
    for (const std::string& Folder : Folders) {
        if (HoldsJournal(Folder))
            ::rmdir(Folder.c_str());
    }
}

// Undoes the changes of Records, last first, then removes the journal at JournalPath. Undoing is done again
// from the start when a run that undoes is killed itself, so each step checks what is there. A temporary file
// that holds an old file it could not put back is never deleted.
void UndoRecords(const std::vector<TRecord>& Records, const std::string& JournalPath) {
    std::set<std::string> Holding; // temporary files that still hold an old file
    std::vector<std::string> Folders;
    for (auto Record = Records.rbegin(); Record != Records.rend(); ++Record) {
        const std::string Temp = Record->Temp.empty() ? std::string() : TempPathOf(*Record);
        switch (Record->Verb) {
        case TInstallJournal::vbPlace:
            if (InodeOf(Record->Path) == Record->Inode)
                ::unlink(Record->Path.c_str());
            else if (InodeOf(Temp) == Record->Inode)
                ::unlink(Temp.c_str());
            break;
        case TInstallJournal::vbSwap:
            if (InodeOf(Record->Path) == Record->Inode && InodeOf(Temp) == Record->OldInode) {
                if (::rename(Temp.c_str(), Record->Path.c_str()) != 0)
                    Holding.insert(Temp);
            } else if (InodeOf(Temp) == Record->Inode) {
                ::unlink(Temp.c_str());
            }
            break;
        case TInstallJournal::vbAside:
            if (InodeOf(Temp) == Record->Inode && ::rename(Temp.c_str(), Record->Path.c_str()) != 0)
                Holding.insert(Temp);
            break;
        case TInstallJournal::vbMove:
            if (InodeOf(Record->Path) == Record->Inode)
                ::rename(Record->Path.c_str(), Record->Temp.c_str());
            break;
        case TInstallJournal::vbExchange:
            if (InodeOf(Record->Path) == Record->Inode && InodeOf(Record->Temp) == Record->OldInode)
                ::renameat2(AT_FDCWD, Record->Temp.c_str(), AT_FDCWD, Record->Path.c_str(), RENAME_EXCHANGE);
            break;
        case TInstallJournal::vbStage:
            if (!Holding.contains(Temp)) {
                struct stat Info {};
                if (::lstat(Temp.c_str(), &Info) == 0 && S_ISREG(Info.st_mode))
                    ::unlink(Temp.c_str());
            }
            break;
        case TInstallJournal::vbUnstage:
            Holding.insert(Temp); // not this run's: left alone
            break;
        case TInstallJournal::vbMkdir:
        case TInstallJournal::vbMenuFolder:
            Folders.push_back(Record->Path);
            break;
        case TInstallJournal::vbMenuNew:
        case TInstallJournal::vbMenuWas:
        case TInstallJournal::vbMenuLink:
            RestoreMenuFile(*Record);
            break;
        default:
            break;
        }
    }
    RemoveJournalAndFolders(JournalPath, Folders);
}

// Completes a committed run: what was kept aside is deleted (or kept with the replaced files), then the
// sources and files of cleanup and drop records; the journal goes before the folders of rmdir records.
void CompleteRecords(const std::string& Folder, const std::vector<TRecord>& Records,
                     const std::string& JournalPath) {
    std::set<std::string> Kept;
    for (const TRecord& Record : Records) {
        if (Record.Verb == TInstallJournal::vbKeep)
            Kept.insert(TempPathOf(Record));
    }
    for (const TRecord& Record : Records) {
        switch (Record.Verb) {
        case TInstallJournal::vbSwap:
        case TInstallJournal::vbAside: {
            const std::string Temp = TempPathOf(Record);
            const std::uint64_t Old = Record.Verb == TInstallJournal::vbSwap ? Record.OldInode : Record.Inode;
            if (InodeOf(Temp) != Old)
                break;
            if (Kept.contains(Temp))
                KeepOldFile(Folder, Temp, Record.Path);
            else
                ::unlink(Temp.c_str());
            break;
        }
        case TInstallJournal::vbExchange:
            if (InodeOf(Record.Temp) == Record.OldInode)
                ::unlink(Record.Temp.c_str()); // the file the exchange put out of the way
            break;
        case TInstallJournal::vbCleanup:
        case TInstallJournal::vbDrop:
            ::unlink(Record.Path.c_str()); // a failed delete is not reported
            break;
        default:
            break;
        }
    }
    std::vector<std::string> Folders;
    for (const TRecord& Record : Records) {
        if (Record.Verb == TInstallJournal::vbRmdir)
            Folders.push_back(Record.Path);
    }
    RemoveJournalAndFolders(JournalPath, Folders);
}

// The temporary files of the menu's own writes in the folders the menu changed. The menu writes each file
// under a temporary name and renames it at once; under the menu's lock nobody else writes there, so such a
// file was left by a run that was killed, and never holds anything else.
void RemoveMenuTemporaries(const std::vector<TRecord>& Records) {
    std::set<std::string> Folders;
    for (const TRecord& Record : Records) {
        if (Record.Verb == TInstallJournal::vbMenuFolder)
            Folders.insert(Record.Path);
        else if (Record.Verb >= TInstallJournal::vbMenuNew && Record.Verb <= TInstallJournal::vbMenuLink)
            Folders.insert(FolderOf(Record.Path));
    }
    for (const std::string& Folder : Folders) {
        std::error_code Error;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error)) {
            if (IsTemporaryName(Entry.path().filename().string()) && Entry.is_regular_file(Error))
                ::unlink(Entry.path().c_str());
        }
    }
}

bool HasMenuRecords(const std::vector<TRecord>& Records) {
    return std::any_of(Records.begin(), Records.end(), [](const TRecord& Record) {
        return Record.Verb >= TInstallJournal::vbMenuFolder && Record.Verb <= TInstallJournal::vbMenuLink;
    });
}

// The menu folder's lock, while the menu's files are put back.
std::optional<TFolderLock> LockMenu() {
    std::optional<TFolderLock> Lock;
    if (const auto Xdg = progman::TXdgFolders::FromEnvironment()) {
        const std::string Merged = progman::TMenuFolders(*Xdg).Merged.string();
        if (PathExists(Merged))
            Lock.emplace(Merged);
    }
    return Lock;
}

} // namespace

std::string JournalPathOf(const std::string& Folder) {
    return LogFolderOf(Folder) + "/journal";
}

TInstallJournal::TInstallJournal(std::string InstallFolder, std::vector<std::string> Made)
    : Folder(std::move(InstallFolder)), FoldersMade_(std::move(Made)) {}

TInstallJournal::~TInstallJournal() {
    if (!Finished)
        Rollback();
}

// The journal's file, made with the log folder when that is missing, and the records of the folders made
// before it.
void TInstallJournal::OpenJournal() {
    const std::string LogFolder = LogFolderOf(Folder);
    const bool LogFolderMade = ::mkdir(LogFolder.c_str(), 0777) == 0;
    if (!LogFolderMade && errno != EEXIST)
        return;
    Journal.Reset(::open(JournalPathOf(Folder).c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!Journal) {
        const int Reason = errno;
        if (LogFolderMade)
            ::rmdir(LogFolder.c_str());
        errno = Reason;
        return;
    }
    std::string Text = JournalStart();
    for (const std::string& Made : FoldersMade_)
        Text += RecordLine(TRecord{vbMkdir, Made, {}, 0, 0, 0, {}});
    if (LogFolderMade)
        Text += RecordLine(TRecord{vbMkdir, LogFolder, {}, 0, 0, 0, {}});
    if (!WriteAll(Journal.Get(), Text)) {
        const int Reason = errno;
        Journal.Reset();
        ::unlink(JournalPathOf(Folder).c_str());
        if (LogFolderMade)
            ::rmdir(LogFolder.c_str());
        errno = Reason;
        return;
    }
    for (const std::string& Made : FoldersMade_)
        Records.push_back(TRecord{vbMkdir, Made, {}, 0, 0, 0, {}});
    if (LogFolderMade)
        Records.push_back(TRecord{vbMkdir, LogFolder, {}, 0, 0, 0, {}});
}

// Records are written before the change they announce; a journal that cannot take one stops the change
// (ECopyError with the journal's path and the reason).
void TInstallJournal::Append(const TRecord& Record) {
    Append(std::vector<TRecord>{Record});
}

void TInstallJournal::Append(const std::vector<TRecord>& Batch) {
    if (!Journal)
        OpenJournal();
    std::string Text;
    for (const TRecord& Record : Batch)
        Text += RecordLine(Record);
    if (!Journal || !WriteAll(Journal.Get(), Text))
        throw WriteError(JournalPathOf(Folder), errno);
    Records.insert(Records.end(), Batch.begin(), Batch.end());
}

void TInstallJournal::Flush() {
    if (!Journal)
        return;
    if (::fdatasync(Journal.Get()) != 0)
        throw WriteError(JournalPathOf(Folder), errno);
    if (!JournalLasts) {
        const TFolder LogFolder = TFolder::Open(LogFolderOf(Folder));
        if (!LogFolder.IsOpen() || !LogFolder.Sync())
            throw WriteError(JournalPathOf(Folder), errno);
        JournalLasts = true;
    }
}

// The open folder of Path, kept for the next copies into it.
const TFolder& TInstallJournal::FolderFor(const std::string& Path) {
    const std::string Name = FolderOf(Path);
    auto Found = OpenFolders.find(Name);
    if (Found == OpenFolders.end()) {
        constexpr std::size_t MaxOpenFolders = 64; // each holds a descriptor
        if (OpenFolders.size() >= MaxOpenFolders)
            OpenFolders.clear();
        Found = OpenFolders.emplace(Name, TFolder::Open(Name)).first;
    }
    return Found->second;
}

bool TInstallJournal::MakeFolder(const std::string& Path) {
    if (Path.empty() || PathExists(Path)) {
        errno = Path.empty() ? ENOENT : EEXIST;
        return false;
    }
    try {
        Append(TRecord{vbMkdir, Path, {}, 0, 0, 0, {}});
    } catch (const ECopyError&) {
        return false;
    }
    if (::mkdir(Path.c_str(), 0777) != 0)
        return false;
    FoldersMade_.push_back(Path);
    return true;
}

void TInstallJournal::DeleteFile(const std::string& Path) {
    DropStaged(Path);
    PutAside(Path); // a failed delete is not reported
}

bool TInstallJournal::PutAside(const std::string& Path) {
    const std::vector<TAsideFailure> Failed = PutAside(std::vector<std::string>{Path});
    if (Failed.empty())
        return true;
    errno = Failed.front().Reason;
    return false;
}

// Every rename is recorded and the records flushed once, before the first is made.
std::vector<TInstallJournal::TAsideFailure> TInstallJournal::PutAside(const std::vector<std::string>& Paths) {
    struct TAside {
        std::string Path, Temp;
        ino_t Inode;
    };
    std::vector<TAsideFailure> Failed;
    std::vector<TAside> Planned;
    std::vector<TRecord> Batch;
    for (const std::string& Path : Paths) {
        struct stat Info {};
        if (::lstat(Path.c_str(), &Info) != 0 || S_ISDIR(Info.st_mode)) {
            Failed.push_back({Path, S_ISDIR(Info.st_mode) ? EISDIR : errno});
            continue;
        }
        Planned.push_back({Path, NewTemporaryName(), Info.st_ino});
        Batch.push_back(TRecord{vbAside, Path, Planned.back().Temp, Info.st_ino, 0, 0, {}});
    }
    Append(Batch);
    Flush();
    for (TAside& File : Planned) {
        const TFolder& Dir = FolderFor(File.Path);
        const std::string Name(NameOf(File.Path));
        for (int Attempt = 0;; ++Attempt) {
            if (Dir.IsOpen() &&
                ::renameat2(Dir.Fd(), Name.c_str(), Dir.Fd(), File.Temp.c_str(), RENAME_NOREPLACE) == 0)
                break;
            if (!Dir.IsOpen() || errno != EEXIST || Attempt == 100) {
                Failed.push_back({File.Path, errno});
                break;
            }
            File.Temp = NewTemporaryName(); // taken by another file: that one is no concern of this run
            Append(TRecord{vbAside, File.Path, File.Temp, File.Inode, 0, 0, {}});
            Flush();
        }
    }
    return Failed;
}

std::vector<std::string> TInstallJournal::ReplacedFiles() const {
    std::vector<std::string> Paths;
    for (const TRecord& Record : Records) {
        if (Record.Verb == vbKeep)
            Paths.push_back(Record.Path);
    }
    for (const TStaged& File : Staged) {
        if (KeepReplacedPaths.contains(File.Path) && File.Replaces)
            Paths.push_back(File.Path);
    }
    return Paths;
}

bool TInstallJournal::Create(TAtomicFile& File, const std::string& DstPath) {
    const TFolder& Dir = FolderFor(DstPath);
    if (!Dir.IsOpen())
        return false;
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::string Temp = NewTemporaryName();
        try {
            Append(TRecord{vbStage, DstPath, Temp, 0, 0, 0, {}});
        } catch (const ECopyError&) {
            return false;
        }
        if (File.Create(DstPath, &Dir, Temp))
            break;
        const int Reason = errno;
        Append(TRecord{vbUnstage, DstPath, Temp, 0, 0, 0, {}});
        if (Reason != EEXIST) {
            errno = Reason;
            return false;
        }
    }
    if (File.Fd() < 0)
        return false;
    Writing = File.Fd();
    WritebackStarted = 0;
    // The log folder's files (the installer's own copies, the log) are never listed with a digest.
    WritingDigested = !IsLogFolderPath(Folder, DstPath);
    if (!WritingDigested)
        return true;
    if (!Digests)
        Digests = std::make_unique<TCopyDigests>();
    const int Fd = ::fcntl(File.Fd(), F_DUPFD_CLOEXEC, 0);
    if (Fd >= 0)
        Digests->Begin(Fd); // without a descriptor Take finds no job and the copy fails there
    return true;
}

void TInstallJournal::Written(TAtomicFile& /*File*/, std::uint64_t Bytes) {
    if (WritingDigested)
        Digests->Written(Bytes);
    // The disk starts writing each stretch of a large copy while the rest is copied, so that the one flush
    // at the end has little left to wait for.
    if (Writing >= 0 && Bytes >= WritebackStarted + WritebackStretch) {
        ::sync_file_range(Writing, static_cast<off_t>(WritebackStarted),
                          static_cast<off_t>(Bytes - WritebackStarted), SYNC_FILE_RANGE_WRITE);
        WritebackStarted = Bytes;
    }
}

bool TInstallJournal::Take(TAtomicFile& File, mode_t Permissions, const std::string& Shown) {
    Writing = -1;
    if (::fchmod(File.Fd(), Permissions) != 0)
        return false;
    struct stat Info {};
    if (::fstat(File.Fd(), &Info) != 0)
        return false;
    std::optional<std::size_t> Job;
    if (WritingDigested) {
        Job = Digests->Complete(static_cast<std::uint64_t>(Info.st_size));
        if (!Job)
            return false;
    }
    // The disk starts writing the rest of a large copy now; the one flush of the file system later has that
    // much less to wait for. Small files are left to that flush, which writes them together.
    if (Info.st_size >= static_cast<off_t>(WritebackStretch))
        ::sync_file_range(File.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    const std::string Path = File.Path();
    const bool Replaces = File.FoundExisting();
    const std::string TempPath = File.Release();
    if (TempPath.empty())
        return false;
    DropStaged(Path);
    Staged.push_back(TStaged{Path, Shown, std::string(NameOf(TempPath)), Info.st_ino,
                             TWrittenFile{Path, static_cast<std::uint64_t>(Info.st_size), Permissions, {}},
                             Job, Replaces});
    return true;
}

void TInstallJournal::RemoveSourceLater(const std::string& Path) {
    Append(TRecord{vbCleanup, Path, {}, 0, 0, 0, {}});
}

void TInstallJournal::StageText(const std::string& Path, std::string_view Text, mode_t Mode) {
    TAtomicFile File;
    if (!Create(File, Path))
        throw ECopyError("Error opening destination file \"" + Path + "\": " + std::strerror(errno));
    if (!WriteAll(File.Fd(), Text) || !Take(File, Mode, Path))
        throw WriteError(Path, errno);
}

void TInstallJournal::KeepReplaced(const std::string& Path) {
    KeepReplacedPaths.insert(Path);
}

bool TInstallJournal::MoveFile(const std::string& From, const std::string& To) {
    const std::optional<ino_t> Inode = InodeOf(From);
    if (!Inode)
        return false;
    Append(TRecord{vbMove, To, From, *Inode, 0, 0, {}});
    Flush();
    return ::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0;
}

bool TInstallJournal::ExchangeFiles(const std::string& From, const std::string& To) {
    const std::optional<ino_t> Inode = InodeOf(From);
    const std::optional<ino_t> OldInode = InodeOf(To);
    if (!Inode || !OldInode)
        return false;
    Append(TRecord{vbExchange, To, From, *Inode, *OldInode, 0, {}});
    Flush();
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_EXCHANGE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No exchange on this file system: the file goes aside first, then the other takes its name.
    return PutAside(To) && MoveFile(From, To);
}

void TInstallJournal::DropAtCommit(const std::string& Path) {
    Append(TRecord{vbDrop, Path, {}, 0, 0, 0, {}});
}

void TInstallJournal::RemoveFolderAtCommit(const std::string& Path) {
    Append(TRecord{vbRmdir, Path, {}, 0, 0, 0, {}});
}

// The menu's file before its first change in this run: its content, or that it was not there. The record
// must last before the menu writes, as the menu's files are renamed into place at once.
void TInstallJournal::BeforeChange(const std::filesystem::path& MenuPath) {
    const std::string Path = MenuPath.string();
    if (!MenuPathsSeen.insert(Path).second)
        return;
    struct stat Info {};
    TRecord Record{vbMenuNew, Path, {}, 0, 0, 0, {}};
    if (::lstat(Path.c_str(), &Info) == 0) {
        if (S_ISLNK(Info.st_mode)) {
            std::error_code Error;
            Record.Verb = vbMenuLink;
            Record.Text = std::filesystem::read_symlink(MenuPath, Error).string();
        } else if (auto Text = ReadWholeFile(Path)) {
            Record.Verb = vbMenuWas;
            Record.Mode = Info.st_mode & 07777;
            Record.Text = std::move(*Text);
        } else {
            throw WriteError(Path, errno); // a file that cannot be put back must not be changed
        }
    }
    Append(Record);
    Flush();
}

void TInstallJournal::BeforeFolder(const std::filesystem::path& Path) {
    Append(TRecord{vbMenuFolder, Path.string(), {}, 0, 0, 0, {}});
    FoldersMade_.push_back(Path.string());
}

void TInstallJournal::DropStaged(const std::string& Path) {
    const auto Found =
        std::find_if(Staged.begin(), Staged.end(), [&](const TStaged& Each) { return Each.Path == Path; });
    if (Found == Staged.end())
        return;
    ::unlink(JoinPath(FolderOf(Found->Path), Found->Temp).c_str());
    Append(TRecord{vbUnstage, Found->Path, Found->Temp, 0, 0, 0, {}});
    Staged.erase(Found);
}

void TInstallJournal::DigestsDone() {
    for (TStaged& File : Staged) {
        if (!File.Written.Sha256.empty() || !File.DigestJob)
            continue;
        const std::optional<std::string> Digest = Digests->Result(*File.DigestJob);
        if (!Digest)
            throw WriteError(File.Shown, EIO);
        File.Written.Sha256 = *Digest;
    }
}

// The staged data reaches the disk with one flush of each file system that holds staged files, instead of
// one flush per file.
bool TInstallJournal::FlushFileSystems() {
    std::set<std::string> Seen;
    std::set<dev_t> Flushed;
    for (const TStaged& File : Staged) {
        if (!Seen.insert(FolderOf(File.Path)).second)
            continue;
        const TFolder& Dir = FolderFor(File.Path);
        struct stat Info {};
        if (!Dir.IsOpen() || ::fstat(Dir.Fd(), &Info) != 0)
            throw WriteError(File.Shown, errno);
        if (Flushed.contains(Info.st_dev))
            continue;
        if (::syncfs(Dir.Fd()) != 0)
            throw WriteError(File.Shown, errno);
        Flushed.insert(Info.st_dev);
    }
    struct stat JournalInfo {};
    return Journal && ::fstat(Journal.Get(), &JournalInfo) == 0 && Flushed.contains(JournalInfo.st_dev);
}

void TInstallJournal::PutInPlace() {
    if (Staged.empty())
        return;
    // Every rename is recorded, with the inodes that show afterwards whether it was made, and the records
    // flushed, before the first is made: with the staged data when the journal shares their file system.
    std::vector<TRecord> Batch;
    for (TStaged& File : Staged) {
        const TFolder& Dir = FolderFor(File.Path);
        struct stat Existing {};
        File.Replaces = (Dir.IsOpen() ? ::fstatat(Dir.Fd(), std::string(NameOf(File.Path)).c_str(), &Existing,
                                                  AT_SYMLINK_NOFOLLOW)
                                      : ::lstat(File.Path.c_str(), &Existing)) == 0;
        if (File.Replaces && S_ISDIR(Existing.st_mode))
            throw WriteError(File.Shown, EISDIR); // a folder made meanwhile under the file's name
        if (File.Replaces) {
            const std::vector<TRecord> Swap = SwapRecords(File, Existing.st_ino);
            Batch.insert(Batch.end(), Swap.begin(), Swap.end());
        } else {
            Batch.push_back(TRecord{vbPlace, File.Path, File.Temp, File.Inode, 0, 0, {}});
        }
    }
    Append(Batch);
    if (FlushFileSystems())
        JournalLasts = true; // its name too
    else
        Flush();
    DigestsDone();
    // Folder by folder, in the order of their first file, so that each folder is flushed once.
    std::vector<std::vector<TStaged*>> ByFolder;
    for (TStaged& File : Staged) {
        auto Entry = std::find_if(ByFolder.begin(), ByFolder.end(), [&](const std::vector<TStaged*>& Files) {
            return FolderOf(Files.front()->Path) == FolderOf(File.Path);
        });
        if (Entry == ByFolder.end())
            ByFolder.push_back({&File});
        else
            Entry->push_back(&File);
    }
    for (const std::vector<TStaged*>& Files : ByFolder)
        PutFolderInPlace(Files);
    for (const TStaged& File : Staged)
        Placed.push_back(File.Written);
    Staged.clear();
}

// Renames each staged file of one folder over its destination, then flushes the folder. An existing
// destination is exchanged with the staged file in one step, so its name always holds a complete file and the
// old one stays under the temporary name; where the file system cannot exchange, the old file is renamed
// aside first.
void TInstallJournal::PutFolderInPlace(const std::vector<TStaged*>& Files) {
    const TFolder& Dir = FolderFor(Files.front()->Path);
    if (!Dir.IsOpen())
        throw WriteError(Files.front()->Shown, errno);
    for (const TStaged* File : Files) {
        const std::string Name(NameOf(File->Path));
        if (!File->Replaces) {
            if (::renameat2(Dir.Fd(), File->Temp.c_str(), Dir.Fd(), Name.c_str(), RENAME_NOREPLACE) == 0)
                continue;
            struct stat Appeared {};
            if (errno != EEXIST || ::fstatat(Dir.Fd(), Name.c_str(), &Appeared, AT_SYMLINK_NOFOLLOW) != 0 ||
                S_ISDIR(Appeared.st_mode))
                throw WriteError(File->Shown, errno == EEXIST ? EISDIR : errno);
            // A file made meanwhile under the copy's name is replaced like any other.
            Append(SwapRecords(*File, Appeared.st_ino));
            Flush();
        }
        if (::renameat2(Dir.Fd(), File->Temp.c_str(), Dir.Fd(), Name.c_str(), RENAME_EXCHANGE) == 0)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            throw WriteError(File->Shown, errno);
        // No exchange on this file system: the old file goes aside, then the new one takes its name.
        struct stat Existing {};
        if (::fstatat(Dir.Fd(), Name.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) != 0)
            throw WriteError(File->Shown, errno);
        const std::string Aside = NewTemporaryName();
        Append(TRecord{vbAside, File->Path, Aside, Existing.st_ino, 0, 0, {}});
        if (KeepReplacedPaths.contains(File->Path))
            Append(TRecord{vbKeep, File->Path, Aside, 0, 0, 0, {}});
        Append(TRecord{vbPlace, File->Path, File->Temp, File->Inode, 0, 0, {}});
        Flush();
        if (::renameat2(Dir.Fd(), Name.c_str(), Dir.Fd(), Aside.c_str(), RENAME_NOREPLACE) != 0 ||
            ::renameat2(Dir.Fd(), File->Temp.c_str(), Dir.Fd(), Name.c_str(), RENAME_NOREPLACE) != 0)
            throw WriteError(File->Shown, errno);
    }
    if (!Dir.Sync())
        throw WriteError(Files.front()->Shown, errno);
}

std::vector<TInstallJournal::TRecord> TInstallJournal::SwapRecords(const TStaged& File,
                                                                   ino_t Existing) const {
    std::vector<TRecord> Swap{TRecord{vbSwap, File.Path, File.Temp, File.Inode, Existing, 0, {}}};
    if (KeepReplacedPaths.contains(File.Path))
        Swap.push_back(TRecord{vbKeep, File.Path, File.Temp, 0, 0, 0, {}});
    return Swap;
}

void TInstallJournal::Commit() {
    PutInPlace();
    if (!Journal) { // nothing was changed
        Finished = true;
        return;
    }
    Append(TRecord{vbCommit, {}, {}, 0, 0, 0, {}});
    Flush();
    Finish();
}

void TInstallJournal::Finish() {
    Journal.Reset();
    Digests.reset();
    CompleteRecords(Folder, Records, JournalPathOf(Folder));
    Finished = true;
}

void TInstallJournal::Rollback() {
    Writing = -1;
    Digests.reset();
    Staged.clear(); // their stage records remove them
    OpenFolders.clear();
    std::optional<TFolderLock> MenuLock;
    try {
        if (HasMenuRecords(Records))
            MenuLock = LockMenu();
    } catch (const EFolderBusy&) {
        // The menu's files are put back all the same: the lock only keeps other installs out.
    }
    Journal.Reset();
    if (MenuLock)
        RemoveMenuTemporaries(Records);
    UndoRecords(Records, JournalPathOf(Folder));
    Records.clear();
    Finished = true;
}

std::vector<TWrittenFile> TInstallJournal::WrittenFiles() {
    DigestsDone();
    std::vector<TWrittenFile> Files;
    const auto Add = [&](const TWrittenFile& File) {
        std::erase_if(Files, [&](const TWrittenFile& Each) { return Each.Path == File.Path; });
        Files.push_back(File);
    };
    for (const TWrittenFile& File : Placed)
        Add(File);
    for (const TStaged& File : Staged)
        Add(File.Written);
    return Files;
}

void RecoverInterruptedRun(const std::string& Folder) {
    const std::string Path = JournalPathOf(Folder);
    const std::optional<std::string> Text = ReadWholeFile(Path);
    if (!Text) {
        if (errno == ENOENT)
            return;
        throw JournalError(Folder, "read");
    }
    const std::optional<std::vector<TRecord>> Records = ParseJournal(*Text);
    if (!Records)
        throw JournalError(Folder, "read");
    const bool Committed = std::any_of(Records->begin(), Records->end(), [](const TRecord& Record) {
        return Record.Verb == TInstallJournal::vbCommit;
    });
    if (Committed) {
        CompleteRecords(Folder, *Records, Path);
        return;
    }
    std::optional<TFolderLock> MenuLock;
    if (HasMenuRecords(*Records))
        MenuLock = LockMenu();
    if (MenuLock)
        RemoveMenuTemporaries(*Records);
    UndoRecords(*Records, Path);
    if (PathExists(Path))
        throw JournalError(Folder, "remove");
}

} // namespace install
