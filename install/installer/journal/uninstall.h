// Uninstall: the install log's files, folders and menu entries taken away again, through a journal of its own
// so that an uninstall that is killed is undone by the next run on the folder. It acts only inside the
// install folder and on this product's own files of the user's menu, and obeys only a log and a script that
// no other user can change.
#pragma once

#include "installer/journal/install_log.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace install {

// What an uninstall of a folder will do, read from its log.
struct TUninstallPlan {
    std::string Folder; // the install folder, absolute and resolved, a file-system path
    TInstallLog Log;
    std::vector<std::string> Remove;  // files whose type, size and content are still what the install wrote
    std::vector<std::string> Kept;    // files changed since the install: they stay
    std::vector<std::string> Ignored; // records that name nothing inside the install folder: never touched
};

// Nothing is installed in the folder: it holds no install log (it is gone, or was never made).
class ENotInstalled : public std::runtime_error {
public:
    explicit ENotInstalled(const std::string& InstallFolder)
        : std::runtime_error("Nothing is installed in \"" + InstallFolder + "\""), Folder(InstallFolder) {}
    const std::string Folder;
};

// Reads the log of the install in Folder (a link to it is fine). Raises ENotInstalled when there is none,
// "Cannot read the install log "%s"" when it cannot be read, and refuses (nothing was removed) a log folder
// or log that is a link or that other users can change; nothing is changed then.
TUninstallPlan PlanUninstall(const std::string& Folder);

// Carries out the uninstall section of Script (the script's bytes, read from the log folder; nothing when
// it has none) from ScriptFolder (ending in '/') for the install Log describes.
using TUninstallSection = std::function<void(
    const std::string& ScriptFolder, const std::optional<std::string>& Script, const TInstallLog& Log)>;

// What an uninstall left: files changed since the install, the files of the user's that the install had
// replaced and that could not be put back (the installed file in their place was changed), still in the log
// folder, and the records it did not obey.
struct TUninstallResult {
    std::vector<std::string> Kept;
    std::vector<std::string> ReplacedKept;
    std::vector<std::string> Ignored;
};

// Under the folder's lock, once a run that was interrupted there is finished: carries out the script's
// uninstall section (RunSection; a script that other users can change is refused first), removes the files
// of the plan that still match, puts back the user's files the install had replaced, removes the menu
// entries the install made (the group when no other item is left in it), the folders it made when empty
// (inside the install folder, above it, and the menu's), then the log folder and the install folder when
// empty. Every path is reached from the install folder's descriptor without following a link. A failure
// part-way keeps what was removed until then and rewrites the log to list what is still installed, so that
// another uninstall finishes the work, and raises the error.
TUninstallResult CarryOutUninstall(const std::string& Folder, const TUninstallSection& RunSection);

// "Kept, changed since the install: " and the files, one per line, then "Kept, the file the install had
// replaced: " and each such file, then "Ignored, outside the install folder: " and each record not obeyed;
// empty when there is none of them.
std::string KeptText(const TUninstallResult& Result);

} // namespace install
