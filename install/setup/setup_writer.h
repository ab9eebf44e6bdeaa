// Making a setup file from a distribution folder, and the folder's list of files: what the build's dist and
// setup targets run.
#pragma once

#include <string>

namespace install::setup {

struct TSetupOptions {
    bool Expand = false; // carry SZDD-compressed files expanded
    int Level = 19;      // zstd's compression level
};

// Writes Folder's list of files, Folder/.contents, unless it already holds exactly that list.
void WriteContentsList(const std::string& Folder);

// Makes the setup file Output (mode 0755, written under another name and renamed into place): the setup
// program Program, then an archive of Folder with its own list of files first, the installer and its script
// next, then the trailer. A folder with a list must match it. Throws std::runtime_error.
void WriteSetupFile(const std::string& Program, const std::string& Folder, const std::string& Output,
                    const TSetupOptions& Options);

} // namespace install::setup
