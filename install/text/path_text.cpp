// Joining and converting the path text of install scripts.
#include "text/path_text.h"

#include <algorithm>

namespace install {

// Joins, converts and takes apart path text by plain string work, without looking at the disk.
// LastSeparator accepts both separators, while FolderOf and NameOf see only '/', so script paths
// go through FileSystemPath before those two.
std::string JoinPath(std::string_view Folder, std::string_view Name) {
    std::string Path(Folder);
    if (Path.empty() || !IsPathSeparator(Path.back())) {
        Path += '/';
    }
    Path += Name;
    return Path;
}

std::string TypedPathText(std::string_view Typed) {
    std::string Result;
    Result.reserve(Typed.size());
    for (const char C : Typed) {
        if (C == '\\')
            Result += TypedBackslash;
        else
            Result += C;
    }
    return Result;
}

std::string RealBackslashes(std::string_view Text) {
    std::string Result;
    Result.reserve(Text.size());
    for (std::size_t Found = Text.find(TypedBackslash); Found != std::string_view::npos;
         Found = Text.find(TypedBackslash)) {
        Result.append(Text.substr(0, Found)).push_back('\\');
        // Dropping the part already copied makes the next search start after the mark; what is
        // left at the end has no mark and is appended whole.
        Text.remove_prefix(Found + TypedBackslash.size());
    }
    return Result.append(Text);
}

std::string FileSystemPath(std::string_view Path) {
    std::string Result(Path);
    // Separators must be turned first: after RealBackslashes a typed '\' would look like a
    // separator and become '/' too.
    std::replace(Result.begin(), Result.end(), '\\', '/');
    return RealBackslashes(Result);
}

std::size_t LastSeparator(std::string_view Path) {
    return Path.find_last_of("/\\");
}

std::string FolderOf(std::string_view Path) {
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string_view::npos)
        return ".";
    // A slash at index 0 is the root itself; cutting before it would give an empty folder.
    return Slash == 0 ? "/" : std::string(Path.substr(0, Slash));
}

std::string_view NameOf(std::string_view Path) {
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

} // namespace install
