// The folders a run works in, each opened once: those inside the install folder reached from its descriptor
// without following a link, so that a folder swapped for a link meanwhile cannot lead a change elsewhere.
#pragma once

#include "files/folder.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace install {

// An open folder as TOpenFolders hands it out: never null, and open for as long as it is held, also when
// TOpenFolders lets go of it meanwhile.
using THeldFolder = std::shared_ptr<const TFolder>;

class TOpenFolders {
public:
    // Install is the open install folder (it must outlive this object); without one every folder is opened
    // by its path.
    explicit TOpenFolders(const TFolder* InstallFolder = nullptr);

    // The open folder Path (a whole path): beneath the install folder opened from its descriptor without
    // following links, elsewhere (a script's own folders) by its path. IsOpen() is false, with the reason in
    // errno, when it cannot be opened.
    THeldFolder Open(const std::string& Path);
    // The open folder of the whole path Path and Path's last part, for the calls that act on a name in a
    // folder.
    THeldFolder FolderOf(const std::string& Path);
    // True when Path is the install folder or lies beneath it, as written.
    bool Inside(const std::string& Path) const;
    // Forgets the folders opened so far, as after a change that may have moved them. Those still held stay
    // open for their holders.
    void Clear() { Opened.clear(); }

private:
    // At most this many folders are kept open for later calls (each holds a descriptor); beyond that the
    // one used least recently that no caller holds is let go of. Folders that callers hold are never let go
    // of, however many.
    static constexpr std::size_t MaxKept = 64;
    struct TKept {
        THeldFolder Folder;
        std::uint64_t LastUse = 0;
    };

    void MakeRoom();

    const TFolder* Install;
    std::map<std::string, TKept> Opened;
    std::uint64_t Uses = 0;
    THeldFolder NotOpen; // what Open gives for a folder that cannot be opened: it is not kept
};

} // namespace install
