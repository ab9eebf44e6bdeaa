// Uninstall: the install log's files, folders and menu entries taken away again.
#pragma once

#include "installer/journal/install_log.h"

#include <functional>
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

// Reads the log of the install in Folder. Raises "Cannot read the install log "%s"" when it is missing or
// cannot be read; nothing is changed then.
TUninstallPlan PlanUninstall(const std::string& Folder);

// Carries out the uninstall section of the script in ScriptFolder (ending in '/') for the install Log
// describes.
using TUninstallSection = std::function<void(const std::string& ScriptFolder, const TInstallLog& Log)>;

// Under the folder's lock: carries out the script's uninstall section (RunSection), removes the files of the
// plan that still match, the menu entries the install made (the group when no other item is left in it), the
// folders it made when empty, then the log folder and the install folder when empty. Returns the files kept
// because they changed. A failure part-way rewrites the log to list what is still installed and raises the
// error.
std::vector<std::string> CarryOutUninstall(const std::string& Folder, const TUninstallSection& RunSection);

// "Kept, changed since the install: " and the files, one per line; empty when none was kept.
std::string KeptText(const std::vector<std::string>& Kept);

} // namespace install
