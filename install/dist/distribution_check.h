// The distribution's list of files held against the folder: the list of a folder's files, and the check that
// the installer makes before it installs.
#pragma once

#include "dist/distribution_contents.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace install {

// The error of a distribution that is not as it was made; its message is the one the user sees.
class EDistributionDamaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every regular file below Folder except the list itself, in path order, each with its size and digest.
// Throws std::runtime_error for an entry that is neither a regular file nor a folder, a name the list cannot
// hold, or a file that cannot be read.
std::vector<TContentsEntry> ContentsOfFolder(const std::string& Folder);

// Checks the distribution in Folder (ending in '/') against its list: every listed file present, of the
// same size and digest. Nothing happens when the folder has no list. The list is read under a shared lock
// (flock), so that a distribution still being unpacked is checked once it is complete. Throws
// EDistributionDamaged:
//   The distribution is damaged: "%s" is missing
//   The distribution is damaged: "%s" differs from the one it was made with; copy or download it again
// with the file's path in place of %s, and the same kind of message when the list itself cannot be read or
// is not a list. A listed file that cannot be opened or read gives the copy's own errors ("Error opening
// source file "%s"", "Error reading source file "%s"", with the system's reason).
void CheckDistribution(const std::string& Folder);

} // namespace install
