// The user's home folder, as every part of the installer reads it.
#pragma once

#include <optional>
#include <string>

namespace install {

// HOME when it is an absolute path, else the password database's entry for the user; without a final '/'
// (empty for the root folder). Nothing when neither names an absolute folder.
std::optional<std::string> HomeFolder();

} // namespace install
