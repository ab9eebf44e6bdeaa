// Who can change a file or a folder: the test the installer makes before it obeys a log or a script, or
// works in a folder, as ssh asks it of the keys it trusts.
#pragma once

#include "files/folder.h"

#include <string>
#include <sys/stat.h>

namespace install {

// True when the entry Info describes belongs to the user running the installer or to root, and neither its
// group nor others may write it.
bool IsPrivateToUser(const struct stat& Info);
// True when no other user can rename or replace what stands in the folder Info describes: it belongs to the
// user or to root, and its group or others may write it only with the sticky bit set (as in /tmp).
bool IsFolderOfUser(const struct stat& Info);

// The words after a refused file's or folder's name: why it is not obeyed.
inline constexpr const char* ChangeableByOthers = "can be changed by other users";

// The folder at Path, a whole path without links (as ResolvedPath gives it), opened from the root one part
// at a time without following a link, every folder on the way looked at as it is opened.
struct TOpenedFolder {
    TFolder Folder;     // not open when a part cannot be opened (errno says why; ELOOP: a link appeared)
    std::string Unsafe; // the first folder on the way, Path included, that fails IsFolderOfUser; or empty
};
TOpenedFolder OpenFolderOfUser(const std::string& Path);

} // namespace install
