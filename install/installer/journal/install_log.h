// The install log: what an install made, kept in the hidden folder .install of the install folder so that
// uninstall can take it away again.
#pragma once

#include "files/written_file.h"

#include <cstdint>
#include <optional>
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
// The log read back; nothing when the text is not a log of this format.
std::optional<TInstallLog> ParseInstallLog(std::string_view Text);

// The log of the install in Folder (a file-system path), when there is one that can be read.
std::optional<TInstallLog> ReadInstallLog(const std::string& Folder);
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
