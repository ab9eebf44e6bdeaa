// Uninstall: the install log's files, folders and menu entries taken away again, through a journal of its own
// so that an uninstall that is killed is undone by the next run on the folder.
#pragma once

#include "installer/journal/install_log.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace install {

// What an uninstall of a folder will do, read from its log.
struct TUninstallPlan {
    std::string Folder; // the install folder, absolute, a file-system path
    TInstallLog Log;
    std::vector<std::string> Remove; // files whose content is still what the install wrote
    std::vector<std::string> Kept;   // files changed since the install: they stay
};

// Nothing is installed in the folder: it holds no install log (it is gone, or was never made).
class ENotInstalled : public std::runtime_error {
public:
    explicit ENotInstalled(const std::string& InstallFolder)
        : std::runtime_error("Nothing is installed in \"" + InstallFolder + "\""), Folder(InstallFolder) {}
    const std::string Folder;
};

// Reads the log of the install in Folder. Raises ENotInstalled when there is none, "Cannot read the install
// log "%s"" when it cannot be read; nothing is changed then.
TUninstallPlan PlanUninstall(const std::string& Folder);

// Carries out the uninstall section of the script in ScriptFolder (ending in '/') for the install Log
// describes.
using TUninstallSection = std::function<void(const std::string& ScriptFolder, const TInstallLog& Log)>;

// What an uninstall left: files changed since the install, and the files of the user's that the install had
// replaced and that could not be put back (the installed file in their place was changed), still in the log
// folder.
struct TUninstallResult {
    std::vector<std::string> Kept;
    std::vector<std::string> ReplacedKept;
};

// Under the folder's lock, once a run that was interrupted there is finished: carries out the script's
// uninstall section (RunSection), removes the files of the plan that still match, puts back the user's files
// the install had replaced, removes the menu entries the install made (the group when no other item is left
// in it), the folders it made when empty, then the log folder and the install folder when empty. A failure
// part-way keeps what was removed until then and rewrites the log to list what is still installed, so that
// another uninstall finishes the work, and raises the error.
TUninstallResult CarryOutUninstall(const std::string& Folder, const TUninstallSection& RunSection);

// "Kept, changed since the install: " and the files, one per line, then "Kept, the file the install had
// replaced: " and each such file; empty when none was kept.
std::string KeptText(const TUninstallResult& Result);

} // namespace install
