// The folders a run works in, each opened once: those inside the install folder reached from its descriptor
// without following a link, so that a folder swapped for a link meanwhile cannot lead a change elsewhere.
#pragma once

#include "files/folder.h"

#include <map>
#include <string>

namespace install {

class TOpenFolders {
public:
    // Install is the open install folder (it must outlive this object); without one every folder is opened
    // by its path.
    explicit TOpenFolders(const TFolder* InstallFolder = nullptr) : Install(InstallFolder) {}

    // The open folder Path (a whole path): beneath the install folder opened from its descriptor without
    // following links, elsewhere (a script's own folders) by its path. IsOpen() is false, with the reason in
    // errno, when it cannot be opened.
    const TFolder& Open(const std::string& Path);
    // The open folder of the whole path Path and Path's last part, for the calls that act on a name in a
    // folder.
    const TFolder& FolderOf(const std::string& Path);
    // True when Path is the install folder or lies beneath it, as written.
    bool Inside(const std::string& Path) const;
    // Forgets the folders opened so far, as after a change that may have moved them.
    void Clear() { Opened.clear(); }

private:
    const TFolder* Install;
    std::map<std::string, TFolder> Opened;
    TFolder NotOpen; // what Open gives for a folder that cannot be opened: it is not kept
};

} // namespace install
