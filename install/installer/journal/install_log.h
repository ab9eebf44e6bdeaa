// The install log: what an install made, kept in the hidden folder .install of the install folder so that
// uninstall can take it away again.
#pragma once

#include "files/folder.h"
#include "files/written_file.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace install {

// The hidden folder inside the install folder that holds the log, the installer and the script.
inline constexpr std::string_view LogFolderName = ".install";
// The installer's form library, beside the installer in its distribution and in the log folder.
inline constexpr std::string_view FormLibraryName = "install-form.so";

struct TInstallLog {
    std::string Product;
    std::string Time;   // when the install ended, as "2026-12-21 13:05:00 +0000"
    std::string Folder; // the install folder, a file-system path
    std::string DstDir; // dstdir as the install had it
    std::string Group;
    std::vector<std::string> FoldersMade; // parents first
    std::vector<TWrittenFile> Files;
    std::vector<TWrittenFile> MenuFiles;
    // Files of the user's that the install replaced, kept under ReplacedPathOf to be put back by uninstall.
    std::vector<std::string> Replaced;
};

// The log as text: one record per line, "key value"; paths and names stand last on their lines, with '\',
// line ends, other control characters and bytes that are not UTF-8 written as \\, \n, \r and \xHH.
std::string InstallLogText(const TInstallLog& Log);
// The log read back, strictly: modes 0 to 7777 in octal, sizes of digits only, digests of 64 hex digits,
// paths free of control characters. Nothing when the text is not a log of this format; Problem, when given,
// then names the line and what is wrong with it.
std::optional<TInstallLog> ParseInstallLog(std::string_view Text, std::string* Problem = nullptr);

// What ends the message of a refusal: what the run did not do.
inline constexpr std::string_view NothingRemoved = "nothing was removed";
inline constexpr std::string_view NothingInstalled = "nothing was installed";

// The log cannot be read: missing its records' form, cut short, or a read error.
class ELogUnreadable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The log folder of the open install folder Install, opened without following a link; not open (errno
// ENOENT) when there is none. Raises "The folder "%s" is a symbolic link; <Consequence>" or "The folder "%s"
// can be changed by other users; <Consequence>" for a log folder that the installer must not obey: a link,
// no folder, or one that is not the user's own or that group or others may write.
TFolder OpenLogFolder(const TFolder& Install, std::string_view Consequence);
// The same, made first when it is missing (never writable by group or others); Made tells whether it was.
TFolder MakeLogFolder(const TFolder& Install, std::string_view Consequence, bool& Made);
// The whole file Name of the open log folder LogFolder, for the installer to obey: nothing when it cannot be
// read (errno; ENOENT when missing). Raises "<What> "%s" is a symbolic link; <Consequence>" or "<What> "%s"
// can be changed by other users; <Consequence>" as OpenLogFolder does.
std::optional<std::string> ReadTrustedFile(const TFolder& LogFolder, const std::string& Name,
                                           std::string_view What, std::string_view Consequence);
// The log of the open log folder LogFolder; nothing when it has none. Raises as ReadTrustedFile does, and
// ELogUnreadable "Cannot read the install log "%s"" (with ": line N: <what is wrong>" for text that is not a
// log) when it cannot be read.
std::optional<TInstallLog> ReadInstallLog(const TFolder& LogFolder, std::string_view Consequence);
std::string LogFolderOf(const std::string& Folder);
std::string LogPathOf(const std::string& Folder);
// Where a replaced user's file Path below the install folder Folder is kept: .install/replaced/ and its path
// below Folder.
std::string ReplacedPathOf(const std::string& Folder, const std::string& Path);
// True when Path lies below the install folder Folder (not in its log folder).
bool IsInstalledPath(const std::string& Folder, const std::string& Path);
// True when Path is the log folder of the install folder Folder or lies in it.
bool IsLogFolderPath(const std::string& Folder, const std::string& Path);

// The new log of a repair or upgrade: Newer, and what Older recorded that Newer did not write again or
// remove.
TInstallLog MergeInstallLogs(const TInstallLog& Older, TInstallLog Newer);

// The bytes the log folder takes: the log, and the copies of the installer, its form library and its script,
// CopiedBytes together.
std::uint64_t LogSpaceNeeded(std::uint64_t CopiedBytes);

// The current time as the log writes it.
std::string LogTimeNow();

} // namespace install
