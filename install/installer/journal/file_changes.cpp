// Changes made at once.
#include "installer/journal/file_changes.h"

#include <sys/stat.h>
#include <unistd.h>

namespace install {

bool TDirectChanges::MakeFolder(const std::string& Path) {
    return ::mkdir(Path.c_str(), 0777) == 0;
}

void TDirectChanges::DeleteFile(const std::string& Path) {
    ::unlink(Path.c_str()); // a failed delete is not reported
}

} // namespace install
