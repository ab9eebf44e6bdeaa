// Wildcard matching and the folder search behind the copy command.
#include "installer/copy/folder_search.h"

#include "text/decoding.h"
#include "text/letter_case.h"
#include "text/path_text.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>

namespace install {

namespace {

// '*' and '?' matching without the ".*" rule, character by character. On a mismatch after a '*', that '*'
// takes one more character and matching resumes there; only the last '*' needs to be retried, so the work
// stays linear in both lengths' product.
bool MatchPlain(std::u32string_view Pattern, std::u32string_view Name) {
    const auto Same = [](char32_t A, char32_t B) {
        return A < 0x80 && B < 0x80 ? SameLetter(static_cast<char>(A), static_cast<char>(B)) : A == B;
    };
    std::size_t P = 0;
    std::size_t N = 0;
    std::size_t StarP = std::u32string_view::npos;
    std::size_t StarN = 0;
    while (N < Name.size()) {
        if (P < Pattern.size() && Pattern[P] == U'*') {
            StarP = P++;
            StarN = N;
        } else if (P < Pattern.size() && (Pattern[P] == U'?' || Same(Pattern[P], Name[N]))) {
            ++P;
            ++N;
        } else if (StarP != std::u32string_view::npos) {
            P = StarP + 1;
            N = ++StarN;
        } else {
            return false;
        }
    }
    while (P < Pattern.size() && Pattern[P] == U'*') {
        ++P;
    }
    return P == Pattern.size();
}

struct TDirCloser {
    void operator()(DIR* Dir) const { ::closedir(Dir); }
};

} // namespace

bool MatchesWildcard(std::string_view Pattern, std::string_view Name) {
    const std::u32string P = CodePoints(Pattern);
    const std::u32string N = CodePoints(Name);
    if (MatchPlain(P, N)) {
        return true;
    }
    const bool EndsInDotStar = P.size() >= 2 && P.ends_with(U".*");
    return EndsInDotStar && N.find(U'.') == std::u32string::npos &&
           MatchPlain(std::u32string_view(P).substr(0, P.size() - 2), N);
}

TSearchPath SplitSearchPath(std::string_view SearchPath) {
    const std::size_t Slash = LastSeparator(SearchPath);
    if (Slash == std::string_view::npos) {
        return {std::string(), std::string(SearchPath)};
    }
    return {std::string(SearchPath.substr(0, Slash + 1)), std::string(SearchPath.substr(Slash + 1))};
}

std::optional<std::vector<std::string>> FindEntries(const std::string& Folder, std::string_view NamePattern) {
    std::vector<std::string> Names;
    const std::string Path = Folder.empty() ? std::string(".") : FileSystemPath(Folder);
    const std::unique_ptr<DIR, TDirCloser> Dir(::opendir(Path.c_str()));
    if (!Dir) {
        // A folder that is not there holds nothing to copy; one that is there and cannot be read is a
        // failure, not an empty folder.
        if (errno == ENOENT || errno == ENOTDIR) {
            return Names;
        }
        return std::nullopt;
    }
    for (;;) {
        errno = 0;
        const dirent* Entry = ::readdir(Dir.get());
        if (Entry == nullptr) {
            break;
        }
        const std::string_view Name = Entry->d_name;
        if (Name != "." && Name != ".." && MatchesWildcard(NamePattern, Name)) {
            Names.emplace_back(Name);
        }
    }
    if (errno != 0) {
        return std::nullopt;
    }
    std::sort(Names.begin(), Names.end());
    return Names;
}

} // namespace install
