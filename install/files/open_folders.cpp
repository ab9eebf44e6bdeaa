// Open folders, kept by path.
#include "files/open_folders.h"

#include "files/beneath.h"
#include "text/path_text.h"

#include <fcntl.h>

namespace install {

const TFolder& TOpenFolders::Open(const std::string& Path) {
    auto Found = Opened.find(Path);
    if (Found != Opened.end())
        return Found->second;
    constexpr std::size_t MaxOpen = 64; // each holds a descriptor
    if (Opened.size() >= MaxOpen)
        Opened.clear();
    const std::optional<std::string> Below =
        Install != nullptr ? PathBelow(Install->Path(), Path) : std::nullopt;
    TFolder Folder = Below ? TFolder(OpenBeneath(Install->Fd(), *Below, O_RDONLY | O_DIRECTORY), Path)
                           : TFolder::Open(Path);
    if (!Folder.IsOpen())
        return NotOpen; // tried again next time: the folder may be made meanwhile
    return Opened.emplace(Path, std::move(Folder)).first->second;
}

const TFolder& TOpenFolders::FolderOf(const std::string& Path) {
    return Open(install::FolderOf(Path));
}

bool TOpenFolders::Inside(const std::string& Path) const {
    return Install != nullptr && PathBelow(Install->Path(), Path).has_value();
}

} // namespace install
