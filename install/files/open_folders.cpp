// Open folders, kept by path.
#include "files/open_folders.h"

#include "files/beneath.h"
#include "text/path_text.h"

#include <fcntl.h>
#include <optional>

namespace install {

TOpenFolders::TOpenFolders(const TFolder* InstallFolder)
    : Install(InstallFolder), NotOpen(std::make_shared<const TFolder>()) {}

THeldFolder TOpenFolders::Open(const std::string& Path) {
    auto Found = Opened.find(Path);
    if (Found != Opened.end()) {
        Found->second.LastUse = ++Uses;
        return Found->second.Folder;
    }
    MakeRoom();
    const std::optional<std::string> Below =
        Install != nullptr ? PathBelow(Install->Path(), Path) : std::nullopt;
    TFolder Folder = Below ? TFolder(OpenBeneath(Install->Fd(), *Below, O_RDONLY | O_DIRECTORY), Path)
                           : TFolder::Open(Path);
    if (!Folder.IsOpen())
        return NotOpen; // tried again next time: the folder may be made meanwhile
    THeldFolder Held = std::make_shared<const TFolder>(std::move(Folder));
    Opened.emplace(Path, TKept{Held, ++Uses});
    return Held;
}

// Lets go of the least recently used folder that only this object holds, once MaxKept are kept.
void TOpenFolders::MakeRoom() {
    if (Opened.size() < MaxKept)
        return;
    auto Oldest = Opened.end();
    for (auto Each = Opened.begin(); Each != Opened.end(); ++Each) {
        if (Each->second.Folder.use_count() == 1 &&
            (Oldest == Opened.end() || Each->second.LastUse < Oldest->second.LastUse))
            Oldest = Each;
    }
    if (Oldest != Opened.end())
        Opened.erase(Oldest);
}

THeldFolder TOpenFolders::FolderOf(const std::string& Path) {
    return Open(install::FolderOf(Path));
}

bool TOpenFolders::Inside(const std::string& Path) const {
    return Install != nullptr && PathBelow(Install->Path(), Path).has_value();
}

} // namespace install
