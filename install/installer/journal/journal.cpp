// The journal of one run: records written ahead of each change, undone or completed from them.
#include "installer/journal/journal.h"

#include "files/atomic_file.h"
#include "files/digest.h"
#include "files/file_status.h"
#include "files/folder_lock.h"
#include "files/open_folders.h"
#include "files/ownership.h"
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
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace install {

// The kinds of record. ORDER VERBS: VerbNames follows this order.
enum TInstallJournal::TVerb : std::uint8_t {
    vbMkdir,      // mkdir PATH: the folder is about to be made
    vbStage,      // stage TEMP PATH: the temporary file TEMP beside PATH is about to be created
    vbUnstage,    // unstage TEMP PATH: TEMP is no copy of this run (taken by another, or dropped)
    vbPlace,      // place INO TEMP PATH: TEMP (inode INO) is about to be renamed to PATH, which is free
    vbSwap,       // swap INO OLDINO TEMP PATH: TEMP (INO) and PATH (OLDINO) are about to be exchanged
    vbAside,      // aside INO TEMP PATH: PATH (INO) is about to be renamed to TEMP, kept until the commit
    vbKeep,       // keep TEMP PATH: the old file under TEMP goes to the replaced files before the commit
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
// The journal's name in the log folder.
constexpr const char* JournalName = "journal";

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

// The inode under the whole path Path, reached through Folders; nothing when no entry has that name.
std::optional<ino_t> InodeOf(TOpenFolders& Folders, const std::string& Path) {
    const THeldFolder Dir = Folders.FolderOf(Path);
    struct stat Info {};
    if (!Dir->IsOpen() ||
        ::fstatat(Dir->Fd(), std::string(NameOf(Path)).c_str(), &Info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return Info.st_ino;
}

bool Unlink(TOpenFolders& Folders, const std::string& Path) {
    const THeldFolder Dir = Folders.FolderOf(Path);
    return Dir->IsOpen() && ::unlinkat(Dir->Fd(), std::string(NameOf(Path)).c_str(), 0) == 0;
}

// Renames the file From to To, both whole paths (Flags as for renameat2); false (errno) when that fails.
// True when the entries From of FromFd and To of ToFd are the same file.
bool SameFile(int FromFd, const char* From, int ToFd, const char* To) {
    struct stat A {
    }, B{};
    return ::fstatat(FromFd, From, &A, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(ToFd, To, &B, AT_SYMLINK_NOFOLLOW) == 0 && A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Renames From to To unless To exists (EEXIST then). Where the file system has no flags of rename, a hard
// link under the new name, which fails when the name is taken, then the old name removed; a To that is
// From already is such a link of a run that was stopped, finished now. A folder, or a file on a file system
// without links, is renamed once its new name was seen free.
bool RenameNoReplace(int FromFd, const char* From, int ToFd, const char* To) {
    if (::renameat2(FromFd, From, ToFd, To, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::linkat(FromFd, From, ToFd, To, 0) == 0 || (errno == EEXIST && SameFile(FromFd, From, ToFd, To))) {
        if (::unlinkat(FromFd, From, 0) == 0)
            return true;
        const int Error = errno;
        ::unlinkat(ToFd, To, 0);
        errno = Error;
        return false;
    }
    if (errno == EEXIST)
        return false;
    struct stat Taken {};
    if (::fstatat(ToFd, To, &Taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(FromFd, From, ToFd, To) == 0;
}

bool Rename(TOpenFolders& Folders, const std::string& From, const std::string& To, unsigned Flags = 0) {
    const THeldFolder FromDir = Folders.FolderOf(From);
    const THeldFolder ToDir = Folders.FolderOf(To);
    if (!FromDir->IsOpen() || !ToDir->IsOpen())
        return false;
    const std::string FromName(NameOf(From)), ToName(NameOf(To));
    if (Flags == RENAME_NOREPLACE)
        return RenameNoReplace(FromDir->Fd(), FromName.c_str(), ToDir->Fd(), ToName.c_str());
    return ::renameat2(FromDir->Fd(), FromName.c_str(), ToDir->Fd(), ToName.c_str(), Flags) == 0;
}

void RemoveFolder(TOpenFolders& Folders, const std::string& Path) {
    const THeldFolder Dir = Folders.FolderOf(Path);
    if (Dir->IsOpen())
        RemoveEmptyFolder(Dir->Fd(), std::string(NameOf(Path))); // only when empty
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

std::runtime_error JournalError(const std::string& Path, const std::string& What) {
    return std::runtime_error("The journal \"" + Path + "\" of an interrupted run " + What +
                              "; nothing was changed");
}

// Copies the bytes of Source to Copy from their starts; false (errno) when a read or write fails.
bool CopyBytes(int Source, int Copy) {
    std::vector<char> Block(64 * 1024);
    for (off_t Offset = 0;;) {
        const ssize_t Got = ::pread(Source, Block.data(), Block.size(), Offset);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return false;
        if (Got == 0)
            return true;
        if (!WriteAll(Copy, std::string_view(Block.data(), static_cast<std::size_t>(Got))))
            return false;
        Offset += Got;
    }
}

// Copies the regular file Name of From to the new file Copy of To (a name the caller has recorded), with its
// mode and times; true when the copy is complete and on disk. A copy that fails is removed.
bool CopyFile(const TFolder& From, const std::string& Name, const TFolder& To, const std::string& Copy) {
    const TFd Source(::openat(From.Fd(), Name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat Info {};
    if (!Source || ::fstat(Source.Get(), &Info) != 0 || !S_ISREG(Info.st_mode))
        return false;
    TFd File = CreateNewFile(To.Fd(), Copy, 0600);
    if (!File)
        return false;
    const timespec Times[2] = {Info.st_atim, Info.st_mtim};
    if (CopyBytes(Source.Get(), File.Get()) && ::fchmod(File.Get(), Info.st_mode & 07777) == 0 &&
        ::futimens(File.Get(), Times) == 0 && ::fsync(File.Get()) == 0 && File.Close())
        return true;
    ::unlinkat(To.Fd(), Copy.c_str(), 0);
    return false;
}

// Makes the folders of Path that are missing, below the folder Top.
void MakeParents(TOpenFolders& Folders, const std::string& Top, const std::string& Path) {
    std::vector<std::string> Missing;
    for (std::string Each = FolderOf(Path); Each.size() > Top.size() && !Folders.Open(Each)->IsOpen();
         Each = FolderOf(Each))
        Missing.push_back(Each);
    for (auto Each = Missing.rbegin(); Each != Missing.rend(); ++Each) {
        const THeldFolder Parent = Folders.FolderOf(*Each);
        if (Parent->IsOpen())
            ::mkdirat(Parent->Fd(), std::string(NameOf(*Each)).c_str(), 0777);
    }
}

// The temporary files of the keep records, which hold old files for the replaced files.
std::set<std::string> KeptFiles(const std::vector<TRecord>& Records) {
    std::set<std::string> Kept;
    for (const TRecord& Record : Records) {
        if (Record.Verb == TInstallJournal::vbKeep)
            Kept.insert(TempPathOf(Record));
    }
    return Kept;
}

// The user's files that copies replaced, each as the move of its temporary file to its place among the
// replaced files: for each path the first temporary file kept that still holds its old file (a later one
// holds a version that this run wrote itself).
std::vector<TRecord> MovesToReplaced(const std::string& Folder, const std::vector<TRecord>& Records,
                                     TOpenFolders& Folders) {
    const std::set<std::string> Kept = KeptFiles(Records);
    std::set<std::string> Paths;
    std::vector<TRecord> Moves;
    for (const TRecord& Record : Records) {
        if (Record.Verb != TInstallJournal::vbSwap && Record.Verb != TInstallJournal::vbAside)
            continue;
        const std::string Temp = TempPathOf(Record);
        const std::uint64_t Old = Record.Verb == TInstallJournal::vbSwap ? Record.OldInode : Record.Inode;
        if (Kept.contains(Temp) && InodeOf(Folders, Temp) == Old && Paths.insert(Record.Path).second)
            Moves.push_back(
                TRecord{TInstallJournal::vbMove, ReplacedPathOf(Folder, Record.Path), Temp, Old, 0, 0, {}});
    }
    return Moves;
}

// A file of the user's that a copy replaced, kept in the replaced files when the move that the run recorded
// before its commit did not last; where that cannot be done, it stays aside under its temporary name rather
// than being lost.
void KeepOldFile(TOpenFolders& Folders, const std::string& Folder, const std::string& Temp,
                 const std::string& Path) {
    const std::string Kept = ReplacedPathOf(Folder, Path);
    MakeParents(Folders, LogFolderOf(Folder), Kept);
    if (Rename(Folders, Temp, Kept, RENAME_NOREPLACE))
        return;
    const THeldFolder From = Folders.FolderOf(Temp);
    const THeldFolder To = Folders.FolderOf(Kept);
    if (errno == EXDEV && From->IsOpen() && To->IsOpen() &&
        CopyFile(*From, std::string(NameOf(Temp)), *To, std::string(NameOf(Kept))))
        Unlink(Folders, Temp);
}

// Restores a menu file or link as it was before the menu changed it.
void RestoreMenuFile(TOpenFolders& Folders, const TRecord& Record) {
    const THeldFolder Dir = Folders.FolderOf(Record.Path);
    if (!Dir->IsOpen())
        return;
    const std::string Name(NameOf(Record.Path));
    switch (Record.Verb) {
    case TInstallJournal::vbMenuNew:
        ::unlinkat(Dir->Fd(), Name.c_str(), 0);
        break;
    case TInstallJournal::vbMenuWas:
        WriteFileAtomically(Record.Path, Record.Text, Record.Mode, TWriteMode::Replace, Dir.get());
        break;
    case TInstallJournal::vbMenuLink:
        ::unlinkat(Dir->Fd(), Name.c_str(), 0);
        ::symlinkat(Record.Text.c_str(), Dir->Fd(), Name.c_str());
        break;
    default:
        break;
    }
}

// What becomes of the folders that hold the journal, once it is gone.
enum THeldFolders {
    hfRemove,   // removed when empty: the run that made them ends here
    hfHandOver, // left to the run that finishes this one's journal and goes on in them
};

// Removes the journal of the open log folder LogFolder and the folders of Folders, each when empty, in order:
// those that do not hold the journal first (while it still tells a later run what is left to do), those that
// do afterwards, or, with hfHandOver, not at all. Returns the folders that hold the journal and were not
// removed, parents first.
std::vector<std::string> RemoveJournalAndFolders(TOpenFolders& Open, const TFolder& LogFolder,
                                                 const std::vector<std::string>& Folders, THeldFolders Held) {
    const auto HoldsJournal = [&](const std::string& Folder) {
        return LogFolder.Path() == Folder || LogFolder.Path().starts_with(Folder + "/");
    };
    for (const std::string& Folder : Folders) {
        if (!HoldsJournal(Folder))
            RemoveFolder(Open, Folder);
    }
    ::unlinkat(LogFolder.Fd(), JournalName, 0);
    std::vector<std::string> Left;
    for (const std::string& Folder : Folders) {
        if (!HoldsJournal(Folder))
            continue;
        if (Held == hfRemove)
            RemoveFolder(Open, Folder);
        else if (std::find(Left.begin(), Left.end(), Folder) == Left.end())
            Left.push_back(Folder);
    }
    std::sort(Left.begin(), Left.end(),
              [](const std::string& A, const std::string& B) { return A.size() < B.size(); });
    return Left;
}

// Undoes the changes of Records, last first, then removes the journal. Undoing is done again from the start
// when a run that undoes is killed itself, so each step checks what is there. A temporary file that holds an
// old file it could not put back is never deleted.
std::vector<std::string> UndoRecords(const std::vector<TRecord>& Records, TOpenFolders& Folders,
                                     const TFolder& LogFolder, THeldFolders Held) {
    std::set<std::string> Holding; // temporary files that still hold an old file
    std::vector<std::string> Made;
    for (auto Record = Records.rbegin(); Record != Records.rend(); ++Record) {
        const std::string Temp = Record->Temp.empty() ? std::string() : TempPathOf(*Record);
        const auto At = [&](const std::string& Path) { return InodeOf(Folders, Path); };
        switch (Record->Verb) {
        case TInstallJournal::vbPlace:
            if (At(Record->Path) == Record->Inode)
                Unlink(Folders, Record->Path);
            else if (At(Temp) == Record->Inode)
                Unlink(Folders, Temp);
            break;
        case TInstallJournal::vbSwap:
            if (At(Record->Path) == Record->Inode && At(Temp) == Record->OldInode) {
                if (!Rename(Folders, Temp, Record->Path))
                    Holding.insert(Temp);
            } else if (At(Temp) == Record->Inode) {
                Unlink(Folders, Temp);
            } else if (At(Temp) == Record->OldInode && At(Record->Path) == Record->OldInode) {
                Unlink(Folders, Temp); // a second name of the old file, made where names cannot be exchanged
            }
            break;
        case TInstallJournal::vbAside:
            if (At(Temp) != Record->Inode)
                break;
            if (At(Record->Path) == Record->Inode)
                Unlink(Folders, Temp); // only the second name was made
            else if (!Rename(Folders, Temp, Record->Path))
                Holding.insert(Temp);
            break;
        case TInstallJournal::vbMove:
            if (At(Record->Path) != Record->Inode)
                break;
            if (At(Record->Temp) == Record->Inode)
                Unlink(Folders, Record->Path); // only the link of a move without the extended rename was made
            else
                Rename(Folders, Record->Path, Record->Temp);
            break;
        case TInstallJournal::vbExchange:
            if (At(Record->Path) == Record->Inode && At(Record->Temp) == Record->OldInode)
                Rename(Folders, Record->Temp, Record->Path, RENAME_EXCHANGE);
            break;
        case TInstallJournal::vbStage:
            if (!Holding.contains(Temp)) {
                const THeldFolder Dir = Folders.FolderOf(Temp);
                struct stat Info {};
                if (Dir->IsOpen() &&
                    ::fstatat(Dir->Fd(), Record->Temp.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(Info.st_mode))
                    ::unlinkat(Dir->Fd(), Record->Temp.c_str(), 0);
            }
            break;
        case TInstallJournal::vbUnstage:
            Holding.insert(Temp); // not this run's: left alone
            break;
        case TInstallJournal::vbMkdir:
        case TInstallJournal::vbMenuFolder:
            Made.push_back(Record->Path);
            break;
        case TInstallJournal::vbMenuNew:
        case TInstallJournal::vbMenuWas:
        case TInstallJournal::vbMenuLink:
            RestoreMenuFile(Folders, *Record);
            break;
        default:
            break;
        }
    }
    return RemoveJournalAndFolders(Folders, LogFolder, Made, Held);
}

// Completes a committed run: what was kept aside is deleted (or kept with the replaced files), then the
// sources and files of cleanup and drop records; the journal goes before the folders of rmdir records. A
// file kept aside goes to the replaced files when its move there was recorded, or when the run recorded no
// move to its place there; another one of the same path is this run's own earlier version.
std::vector<std::string> CompleteRecords(const std::string& Folder, const std::vector<TRecord>& Records,
                                         TOpenFolders& Folders, const TFolder& LogFolder, THeldFolders Held) {
    const std::set<std::string> Kept = KeptFiles(Records);
    std::set<std::string> MovedFrom, MovedTo;
    for (const TRecord& Record : Records) {
        if (Record.Verb == TInstallJournal::vbMove) {
            MovedFrom.insert(Record.Temp);
            MovedTo.insert(Record.Path);
        }
    }
    for (const TRecord& Record : Records) {
        switch (Record.Verb) {
        case TInstallJournal::vbSwap:
        case TInstallJournal::vbAside: {
            const std::string Temp = TempPathOf(Record);
            const std::uint64_t Old = Record.Verb == TInstallJournal::vbSwap ? Record.OldInode : Record.Inode;
            if (InodeOf(Folders, Temp) != Old)
                break;
            if (Kept.contains(Temp) &&
                (MovedFrom.contains(Temp) || !MovedTo.contains(ReplacedPathOf(Folder, Record.Path))))
                KeepOldFile(Folders, Folder, Temp, Record.Path);
            else
                Unlink(Folders, Temp);
            break;
        }
        case TInstallJournal::vbExchange:
            if (InodeOf(Folders, Record.Temp) == Record.OldInode)
                Unlink(Folders, Record.Temp); // the file the exchange put out of the way
            break;
        case TInstallJournal::vbCleanup:
        case TInstallJournal::vbDrop:
            Unlink(Folders, Record.Path); // a failed delete is not reported
            break;
        default:
            break;
        }
    }
    std::vector<std::string> Removed;
    for (const TRecord& Record : Records) {
        if (Record.Verb == TInstallJournal::vbRmdir)
            Removed.push_back(Record.Path);
    }
    return RemoveJournalAndFolders(Folders, LogFolder, Removed, Held);
}

// The temporary files of the menu's own writes in the folders the menu changed. The menu writes each file
// under a temporary name and renames it at once; under the menu's lock nobody else writes there, so such a
// file was left by a run that was killed, and never holds anything else.
void RemoveMenuTemporaries(const std::vector<TRecord>& Records, TOpenFolders& Folders) {
    std::set<std::string> MenuFolders;
    for (const TRecord& Record : Records) {
        if (Record.Verb == TInstallJournal::vbMenuFolder)
            MenuFolders.insert(Record.Path);
        else if (Record.Verb >= TInstallJournal::vbMenuNew && Record.Verb <= TInstallJournal::vbMenuLink)
            MenuFolders.insert(FolderOf(Record.Path));
    }
    for (const std::string& Path : MenuFolders) {
        const THeldFolder Dir = Folders.Open(Path);
        if (Dir->IsOpen())
            RemoveTemporaryFiles(Dir->Fd());
    }
}

bool HasMenuRecords(const std::vector<TRecord>& Records) {
    return std::any_of(Records.begin(), Records.end(), [](const TRecord& Record) {
        return Record.Verb >= TInstallJournal::vbMenuFolder && Record.Verb <= TInstallJournal::vbMenuLink;
    });
}

// The menu's lock while its files are put back, when the user has a menu folder.
std::optional<TFolderLock> LockMenu() {
    if (const auto Xdg = progman::TXdgFolders::FromEnvironment())
        return progman::LockMenuFolder(progman::TMenuFolders(*Xdg), nullptr);
    return std::nullopt;
}

} // namespace

std::string JournalPathOf(const std::string& Folder) {
    return LogFolderOf(Folder) + "/" + JournalName;
}

TInstallJournal::TInstallJournal(const TFolder& Install, const TFolder& Log, std::vector<std::string> Made)
    : Folder(Install.Path()), LogFolder(Log), FoldersMade_(std::move(Made)), Folders(&Install) {}

TInstallJournal::~TInstallJournal() {
    if (!Finished)
        Rollback();
}

// The journal's file in the log folder, and the records of the folders made before it.
void TInstallJournal::OpenJournal() {
    Journal.Reset(::openat(LogFolder.Fd(), JournalName,
                           O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!Journal)
        return;
    std::string Text = JournalStart();
    for (const std::string& Made : FoldersMade_)
        Text += RecordLine(TRecord{vbMkdir, Made, {}, 0, 0, 0, {}});
    if (!WriteAll(Journal.Get(), Text)) {
        const int Reason = errno;
        Journal.Reset();
        ::unlinkat(LogFolder.Fd(), JournalName, 0);
        errno = Reason;
        return;
    }
    for (const std::string& Made : FoldersMade_)
        Records.push_back(TRecord{vbMkdir, Made, {}, 0, 0, 0, {}});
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
        if (!LogFolder.Sync())
            throw WriteError(JournalPathOf(Folder), errno);
        JournalLasts = true;
    }
}

THeldFolder TInstallJournal::FolderFor(const std::string& Path) {
    return Folders.FolderOf(Path);
}

bool TInstallJournal::MakeFolder(const std::string& Path) {
    if (Path.empty()) {
        errno = ENOENT;
        return false;
    }
    const THeldFolder Parent = FolderFor(Path);
    const std::string Name(NameOf(Path));
    struct stat Info {};
    if (!Parent->IsOpen() || ::fstatat(Parent->Fd(), Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = Parent->IsOpen() ? EEXIST : errno;
        return false;
    }
    try {
        Append(TRecord{vbMkdir, Path, {}, 0, 0, 0, {}});
    } catch (const ECopyError&) {
        return false;
    }
    // Never writable by group or others, so that the folder stays the user's alone.
    if (::mkdirat(Parent->Fd(), Name.c_str(), 0755) != 0)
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
        const THeldFolder Dir = FolderFor(Path);
        struct stat Info {};
        if (!Dir->IsOpen() ||
            ::fstatat(Dir->Fd(), std::string(NameOf(Path)).c_str(), &Info, AT_SYMLINK_NOFOLLOW) != 0 ||
            S_ISDIR(Info.st_mode)) {
            Failed.push_back({Path, S_ISDIR(Info.st_mode) ? EISDIR : errno});
            continue;
        }
        Planned.push_back({Path, NewTemporaryName(), Info.st_ino});
        Batch.push_back(TRecord{vbAside, Path, Planned.back().Temp, Info.st_ino, 0, 0, {}});
    }
    Append(Batch);
    Flush();
    for (TAside& File : Planned) {
        const THeldFolder Dir = FolderFor(File.Path);
        const std::string Name(NameOf(File.Path));
        for (int Attempt = 0;; ++Attempt) {
            if (Dir->IsOpen() && RenameNoReplace(Dir->Fd(), Name.c_str(), Dir->Fd(), File.Temp.c_str()))
                break;
            if (!Dir->IsOpen() || errno != EEXIST || Attempt == 100) {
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

bool TInstallJournal::Create(TAtomicFile& File, const std::string& DstPath, mode_t Permissions) {
    const THeldFolder Dir = FolderFor(DstPath);
    if (!Dir->IsOpen())
        return false;
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::string Temp = NewTemporaryName();
        try {
            Append(TRecord{vbStage, DstPath, Temp, 0, 0, 0, {}});
        } catch (const ECopyError&) {
            return false;
        }
        // Made with the bits it will have where that is safe, so that Take seldom has to change them: always
        // the owner's to read and write, never writable by group or others before it is complete.
        if (File.Create(DstPath, Dir.get(), Temp, (Permissions & 0755) | 0600))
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
    WritingFolder = Dir;
    Writing = File.Fd();
    WritebackStarted = 0;
    // The log folder's files (the installer's own copies, the log) are never listed with a digest.
    WritingDigested = !IsLogFolderPath(Folder, DstPath);
    DigestBeside = false;
    SameBytes = -1;
    SameBytesShown.clear();
    return true;
}

void TInstallJournal::SameBytesAs(TAtomicFile& /*File*/, int Source, const std::string& SrcPath) {
    SameBytes = Source;
    SameBytesShown = SrcPath;
}

void TInstallJournal::Written(TAtomicFile& File, std::uint64_t Bytes) {
    // A large copy is hashed by the digest threads while it is written; a small one by Take, at once.
    // It reads the plain source where there is one, which a cloned copy does not bring into memory; the
    // source must then stay as it is until it has been read.
    if (WritingDigested && !DigestBeside && Bytes > DigestAtOnceLimit) {
        if (!Digests)
            Digests = std::make_unique<TCopyDigests>();
        const int Fd = ::fcntl(SameBytes >= 0 ? SameBytes : File.Fd(), F_DUPFD_CLOEXEC, 0);
        if (Fd >= 0)
            Digests->Begin(Fd,
                           SameBytes >= 0); // without a descriptor Take finds no job and the copy fails there
        DigestBeside = true;
    }
    if (DigestBeside)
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
    struct stat Info {};
    if (::fstat(File.Fd(), &Info) != 0)
        return false;
    if ((Info.st_mode & 07777) != Permissions && ::fchmod(File.Fd(), Permissions) != 0)
        return false;
    std::optional<std::size_t> Job;
    std::string Digest;
    if (WritingDigested && DigestBeside) {
        Job = Digests->Complete(static_cast<std::uint64_t>(Info.st_size));
        if (!Job)
            return false;
    } else if (WritingDigested) {
        // Read back from the page cache, as the digest threads read a large copy.
        std::optional<std::string> Small = Sha256OfFd(File.Fd(), static_cast<std::uint64_t>(Info.st_size));
        if (!Small || Small->empty()) { // unreadable, or libcrypto could not be opened
            errno = EIO;
            return false;
        }
        Digest = std::move(*Small);
    }
    // The disk starts writing the rest of a large copy now; the one flush of the file system later has that
    // much less to wait for. Small files are left to that flush, which writes them together.
    if (Info.st_size >= static_cast<off_t>(WritebackStretch))
        ::sync_file_range(File.Fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    const std::string Path = File.Path();
    const bool Replaces = File.FoundExisting();
    const std::string TempPath = File.Release();
    WritingFolder.reset();
    if (TempPath.empty())
        return false;
    DropStaged(Path);
    Staged.push_back(
        TStaged{Path, Shown, std::string(NameOf(TempPath)), Info.st_ino,
                TWrittenFile{Path, static_cast<std::uint64_t>(Info.st_size), Permissions, Digest}, Job,
                Job && SameBytes >= 0 ? SameBytesShown : std::string(), Replaces});
    StagedByPath.emplace(Path, std::prev(Staged.end()));
    return true;
}

void TInstallJournal::RemoveSourceLater(const std::string& Path) {
    Append(TRecord{vbCleanup, Path, {}, 0, 0, 0, {}});
}

void TInstallJournal::StageText(const std::string& Path, std::string_view Text, mode_t Mode) {
    TAtomicFile File;
    if (!Create(File, Path, Mode))
        throw ECopyError("Error opening destination file \"" + Path + "\": " + std::strerror(errno));
    if (!WriteAll(File.Fd(), Text) || !Take(File, Mode, Path))
        throw WriteError(Path, errno);
}

void TInstallJournal::KeepReplaced(const std::string& Path) {
    KeepReplacedPaths.insert(Path);
}

bool TInstallJournal::MoveFile(const std::string& From, const std::string& To) {
    const std::optional<ino_t> Inode = InodeOf(Folders, From);
    if (!Inode)
        return false;
    Append(TRecord{vbMove, To, From, *Inode, 0, 0, {}});
    Flush();
    return Rename(Folders, From, To, RENAME_NOREPLACE);
}

bool TInstallJournal::ExchangeFiles(const std::string& From, const std::string& To) {
    const std::optional<ino_t> Inode = InodeOf(Folders, From);
    const std::optional<ino_t> OldInode = InodeOf(Folders, To);
    if (!Inode || !OldInode)
        return false;
    Append(TRecord{vbExchange, To, From, *Inode, *OldInode, 0, {}});
    Flush();
    if (Rename(Folders, From, To, RENAME_EXCHANGE))
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // No exchange on this file system: the file keeps a second name, the hidden one, while the other is
    // renamed over its name, so that the name holds one of the two at every moment.
    const THeldFolder Dir = FolderFor(To);
    const std::string Aside = NewTemporaryName();
    Append(TRecord{vbAside, To, Aside, *OldInode, 0, 0, {}});
    Append(TRecord{vbMove, To, From, *Inode, 0, 0, {}});
    Flush();
    if (!Dir->IsOpen() ||
        ::linkat(Dir->Fd(), std::string(NameOf(To)).c_str(), Dir->Fd(), Aside.c_str(), 0) != 0)
        return PutAside(To) && MoveFile(From, To); // a file system without links: a moment with neither
    return Rename(Folders, From, To);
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
    const THeldFolder Dir = FolderFor(Path);
    const std::string Name(NameOf(Path));
    struct stat Info {};
    TRecord Record{vbMenuNew, Path, {}, 0, 0, 0, {}};
    if (Dir->IsOpen() && ::fstatat(Dir->Fd(), Name.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(Info.st_mode)) {
            std::vector<char> Target(static_cast<std::size_t>(Info.st_size) + 2);
            const ssize_t Length = ::readlinkat(Dir->Fd(), Name.c_str(), Target.data(), Target.size());
            if (Length < 0)
                throw WriteError(Path, errno);
            Record.Verb = vbMenuLink;
            Record.Text.assign(Target.data(), static_cast<std::size_t>(Length));
        } else if (auto Text = ReadWholeFileAt(Dir->Fd(), Name, Info)) {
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
    const auto Found = StagedByPath.find(Path);
    if (Found == StagedByPath.end())
        return;
    const TStaged& File = *Found->second;
    const THeldFolder Dir = FolderFor(File.Path);
    if (Dir->IsOpen())
        ::unlinkat(Dir->Fd(), File.Temp.c_str(), 0);
    Append(TRecord{vbUnstage, File.Path, File.Temp, 0, 0, 0, {}});
    Staged.erase(Found->second);
    StagedByPath.erase(Found);
}

void TInstallJournal::DigestsDone() {
    for (TStaged& File : Staged) {
        if (!File.Written.Sha256.empty() || !File.DigestJob)
            continue;
        const std::optional<std::string> Digest = Digests->Result(*File.DigestJob);
        if (!Digest && !File.DigestSource.empty())
            throw ECopyError("Error reading source file \"" + File.DigestSource + "\""); // it changed
        if (!Digest || Digest->empty()) // unreadable, or libcrypto could not be opened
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
        const THeldFolder Dir = FolderFor(File.Path);
        struct stat Info {};
        if (!Dir->IsOpen() || ::fstat(Dir->Fd(), &Info) != 0)
            throw WriteError(File.Shown, errno);
        if (Flushed.contains(Info.st_dev))
            continue;
        if (::syncfs(Dir->Fd()) != 0)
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
    // A name that held nothing when its copy was made is not looked up again: a file that appeared since
    // makes the rename fail, and is then replaced like any other.
    std::vector<TRecord> Batch;
    for (TStaged& File : Staged) {
        const THeldFolder Dir = FolderFor(File.Path);
        struct stat Existing {};
        File.Replaces =
            File.Replaces && Dir->IsOpen() &&
            ::fstatat(Dir->Fd(), std::string(NameOf(File.Path)).c_str(), &Existing, AT_SYMLINK_NOFOLLOW) == 0;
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
    std::unordered_map<std::string, std::size_t> FolderIndex;
    for (TStaged& File : Staged) {
        const auto [Entry, New] = FolderIndex.try_emplace(FolderOf(File.Path), ByFolder.size());
        if (New)
            ByFolder.emplace_back();
        ByFolder[Entry->second].push_back(&File);
    }
    for (const std::vector<TStaged*>& Files : ByFolder)
        PutFolderInPlace(Files);
    for (const TStaged& File : Staged)
        Placed.push_back(File.Written);
    Staged.clear();
    StagedByPath.clear();
}

// Renames each staged file of one folder over its destination, then flushes the folder. An existing
// destination is exchanged with the staged file in one step, so its name always holds a complete file and the
// old one stays under the temporary name.
void TInstallJournal::PutFolderInPlace(const std::vector<TStaged*>& Files) {
    const THeldFolder Dir = FolderFor(Files.front()->Path);
    if (!Dir->IsOpen())
        throw WriteError(Files.front()->Shown, errno);
    for (const TStaged* File : Files) {
        const std::string Name(NameOf(File->Path));
        if (!File->Replaces) {
            if (RenameNoReplace(Dir->Fd(), File->Temp.c_str(), Dir->Fd(), Name.c_str()))
                continue;
            struct stat Appeared {};
            if (errno != EEXIST || ::fstatat(Dir->Fd(), Name.c_str(), &Appeared, AT_SYMLINK_NOFOLLOW) != 0 ||
                S_ISDIR(Appeared.st_mode))
                throw WriteError(File->Shown, errno == EEXIST ? EISDIR : errno);
            // A file made meanwhile under the copy's name is replaced like any other.
            Append(SwapRecords(*File, Appeared.st_ino));
            Flush();
        }
        if (::renameat2(Dir->Fd(), File->Temp.c_str(), Dir->Fd(), Name.c_str(), RENAME_EXCHANGE) == 0)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            throw WriteError(File->Shown, errno);
        ReplaceWithoutExchange(*Dir, *File);
    }
    if (!Dir->Sync())
        throw WriteError(Files.front()->Shown, errno);
}

// Where the file system cannot exchange two names, the old file gets a second name, the hidden one (a hard
// link, or a copy where links cannot be made) before the new file is renamed over its name: the name holds
// the old file or the new one at every moment, and the old one stays under the hidden name until Commit.
void TInstallJournal::ReplaceWithoutExchange(const TFolder& Dir, const TStaged& File) {
    const std::string Name(NameOf(File.Path));
    struct stat Existing {};
    if (::fstatat(Dir.Fd(), Name.c_str(), &Existing, AT_SYMLINK_NOFOLLOW) != 0)
        throw WriteError(File.Shown, errno);
    TStaged Aside = File;
    Aside.Temp = NewTemporaryName();
    ino_t Old = Existing.st_ino;
    Append(SwapRecords(Aside, Old));
    Flush();
    if (::linkat(Dir.Fd(), Name.c_str(), Dir.Fd(), Aside.Temp.c_str(), 0) != 0) {
        Append(TRecord{vbStage, File.Path, Aside.Temp, 0, 0, 0, {}});
        struct stat Copied {};
        if (!CopyFile(Dir, Name, Dir, Aside.Temp) ||
            ::fstatat(Dir.Fd(), Aside.Temp.c_str(), &Copied, AT_SYMLINK_NOFOLLOW) != 0)
            throw WriteError(File.Shown, errno);
        Old = Copied.st_ino;
        Append(SwapRecords(Aside, Old));
        Flush();
    }
    if (::renameat(Dir.Fd(), File.Temp.c_str(), Dir.Fd(), Name.c_str()) != 0)
        throw WriteError(File.Shown, errno);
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
    MoveReplacedFiles();
    if (!Journal) { // nothing was changed
        Finished = true;
        return;
    }
    Append(TRecord{vbCommit, {}, {}, 0, 0, 0, {}});
    Flush();
    Finish();
}

// Before the commit, so that a move that fails is undone with the rest of the run: each move and the
// folders it needs recorded, the moves flushed once before the first is made.
void TInstallJournal::MoveReplacedFiles() {
    const std::vector<TRecord> Moves = MovesToReplaced(Folder, Records, Folders);
    if (Moves.empty())
        return;
    for (const TRecord& Move : Moves)
        MakeReplacedFolders(Move.Path);
    Append(Moves);
    Flush();
    for (const TRecord& Move : Moves) {
        if (!Rename(Folders, Move.Temp, Move.Path, RENAME_NOREPLACE))
            throw WriteError(Move.Path, errno);
    }
}

// The folders of the replaced file Kept below the log folder that are missing, each made as this run's.
void TInstallJournal::MakeReplacedFolders(const std::string& Kept) {
    std::vector<std::string> Missing;
    for (std::string Each = FolderOf(Kept);
         Each.size() > LogFolder.Path().size() && !Folders.Open(Each)->IsOpen(); Each = FolderOf(Each))
        Missing.push_back(Each);
    for (auto Each = Missing.rbegin(); Each != Missing.rend(); ++Each) {
        if (!MakeFolder(*Each))
            throw WriteError(Kept, errno);
    }
}

void TInstallJournal::Finish() {
    Journal.Reset();
    Digests.reset();
    CompleteRecords(Folder, Records, Folders, LogFolder, hfRemove);
    Finished = true;
}

void TInstallJournal::Rollback() {
    Writing = -1;
    Digests.reset();
    Staged.clear(); // their stage records remove them
    StagedByPath.clear();
    Folders.Clear();
    std::optional<TFolderLock> MenuLock;
    try {
        if (HasMenuRecords(Records))
            MenuLock = LockMenu();
    } catch (const EFolderBusy&) {
        // The menu's files are put back all the same: the lock only keeps other installs out.
    }
    if (!Journal && Records.empty()) {
        // Nothing was recorded: the folders made before the pass are all there is to take back.
        for (const std::string& Made : FoldersMade_)
            Records.push_back(TRecord{vbMkdir, Made, {}, 0, 0, 0, {}});
    }
    Journal.Reset();
    if (MenuLock)
        RemoveMenuTemporaries(Records, Folders);
    UndoRecords(Records, Folders, LogFolder, hfRemove);
    Records.clear();
    Finished = true;
}

std::vector<TWrittenFile> TInstallJournal::WrittenFiles() {
    DigestsDone();
    std::vector<const TWrittenFile*> Versions;
    for (const TWrittenFile& File : Placed)
        Versions.push_back(&File);
    for (const TStaged& File : Staged)
        Versions.push_back(&File.Written);
    // A path written more than once is listed where its last version stands.
    std::unordered_map<std::string_view, std::size_t> Last;
    for (std::size_t Each = 0; Each < Versions.size(); ++Each)
        Last[Versions[Each]->Path] = Each;
    std::vector<TWrittenFile> Files;
    for (std::size_t Each = 0; Each < Versions.size(); ++Each) {
        if (Last[Versions[Each]->Path] == Each)
            Files.push_back(*Versions[Each]);
    }
    return Files;
}

std::vector<std::string> RecoverInterruptedRun(const TFolder& Install, const TFolder& LogFolder) {
    const std::string Path = JournalPathOf(Install.Path());
    struct stat Info {};
    const std::optional<std::string> Text = ReadWholeFileAt(LogFolder.Fd(), JournalName, Info);
    if (!Text) {
        if (errno == ENOENT)
            return {};
        throw JournalError(Path, "cannot be read");
    }
    // A journal that another user could have written would undo and delete whatever it names.
    if (!IsPrivateToUser(Info))
        throw JournalError(Path, ChangeableByOthers);
    const std::optional<std::vector<TRecord>> Records = ParseJournal(*Text);
    if (!Records)
        throw JournalError(Path, "cannot be read");
    TOpenFolders Folders(&Install);
    const bool Committed = std::any_of(Records->begin(), Records->end(), [](const TRecord& Record) {
        return Record.Verb == TInstallJournal::vbCommit;
    });
    if (Committed)
        return CompleteRecords(Install.Path(), *Records, Folders, LogFolder, hfHandOver);
    std::optional<TFolderLock> MenuLock;
    if (HasMenuRecords(*Records))
        MenuLock = LockMenu();
    if (MenuLock)
        RemoveMenuTemporaries(*Records, Folders);
    std::vector<std::string> Left = UndoRecords(*Records, Folders, LogFolder, hfHandOver);
    if (::fstatat(LogFolder.Fd(), JournalName, &Info, AT_SYMLINK_NOFOLLOW) == 0)
        throw JournalError(Path, "cannot be removed");
    return Left;
}

} // namespace install
