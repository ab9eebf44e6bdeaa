// An open folder: its descriptor and its path, so that files are made, renamed and flushed relative to it.
#pragma once

#include "files/descriptor.h"

#include <string>
#include <string_view>

namespace install {

class TFolder {
public:
    TFolder() = default;
    // The folder open as Descriptor, known as Path.
    TFolder(TFd Descriptor, std::string Path) : Descriptor_(std::move(Descriptor)), Path_(std::move(Path)) {}
    // Opens the folder Path (a file-system path); IsOpen() is false, with the reason in errno and in
    // OpenError(), when it cannot be opened or is no folder.
    static TFolder Open(const std::string& Path);

    bool IsOpen() const { return static_cast<bool>(Descriptor_); }
    // Why Open could not open the folder (an errno value); 0 when it is open or was not opened by Open.
    int OpenError() const { return OpenError_; }
    int Fd() const { return Descriptor_.Get(); }
    const std::string& Path() const { return Path_; }
    // The path of the entry Name of the folder.
    std::string PathOf(std::string_view Name) const;
    // Flushes the folder's entries to disk, so that names made or changed in it last; false (errno) when that
    // fails.
    bool Sync() const;

private:
    TFd Descriptor_;
    std::string Path_;
    int OpenError_ = 0;
};

} // namespace install
