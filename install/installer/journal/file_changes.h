// What the script's commands change in the file system: folders made, files deleted, copies. The install
// pass makes these changes through its journal, so that they can be undone; the start-up pass and the
// uninstall section through TDirectChanges, at once.
#pragma once

#include "installer/copy/copy.h"

#include <string>

namespace install {

class TFileChanges {
public:
    virtual ~TFileChanges() = default;
    // Makes the folder Path (a whole file-system path). False, with the reason in errno, when it was not made
    // (also when it exists).
    virtual bool MakeFolder(const std::string& Path) = 0;
    // Deletes the file Path (a whole file-system path); a folder, or nothing at all, is left as it is.
    // Failures are silent.
    virtual void DeleteFile(const std::string& Path) = 0;
    // Puts the copies made so far where a program started now sees them.
    virtual void PutInPlace() = 0;
    // Where the copies go.
    virtual TCopyStaging& Copies() = 0;
};

// Changes made at once, each as it is asked for.
class TDirectChanges final : public TFileChanges {
public:
    bool MakeFolder(const std::string& Path) override;
    void DeleteFile(const std::string& Path) override;
    void PutInPlace() override {}
    TCopyStaging& Copies() override { return DirectCopies(); }
};

} // namespace install
