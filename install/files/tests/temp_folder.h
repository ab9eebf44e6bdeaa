// Test helpers: a temporary folder removed with everything in it, and whole-file reads and writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace install {

// Gives a test a folder of its own and small helpers to fill it, read it back and list it. The
// object owns the folder on disk from construction to destruction, and the helpers take plain path
// strings, which operator/ builds. WriteFile and ReadFile throw when a file cannot be opened, so a
// broken set-up stops the test.
class TTempFolder {
public:
    TTempFolder() {
        // mkdtemp writes the chosen name over the six X in place, so it needs a string that can be
        // changed.
        std::string Template = (std::filesystem::temp_directory_path() / "fileops-XXXXXX").string();
        if (::mkdtemp(Template.data()) == nullptr) {
            throw std::runtime_error("cannot make a temporary folder");
        }
        Path_ = Template;
    }
    ~TTempFolder() {
        // With an error code remove_all reports a failure there; an exception leaving the
        // destructor would end the program.
        std::error_code Ignored;
        std::filesystem::remove_all(Path_, Ignored);
    }
    // A copy would remove the folder while the other object still uses it.
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder, without a final '/'.
    const std::string& Path() const { return Path_; }
    // Plain joining: unlike with std::filesystem::path, a Name that starts with '/' does not
    // replace the folder.
    std::string operator/(const std::string& Name) const { return Path_ + "/" + Name; }

private:
    std::string Path_;
};

inline void WriteFile(const std::string& Path, const std::string& Content) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    if (!Out) {
        throw std::runtime_error("cannot write " + Path);
    }
}

inline std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) {
        throw std::runtime_error("cannot read " + Path);
    }
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& Path) {
    struct stat Info {};
    // lstat does not follow a final link, so a link whose target is gone still counts as existing.
    return ::lstat(Path.c_str(), &Info) == 0;
}

// The names in a folder, hidden ones included.
inline std::set<std::string> Listing(const std::string& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) {
        Names.insert(Entry.path().filename().string());
    }
    return Names;
}

// Size bytes of text runs mixed with pseudo-random bytes: compressible, yet with every byte value present.
inline std::string SampleData(std::size_t Size, std::uint32_t Seed = 1) {
    std::string Data;
    Data.reserve(Size);
    const std::string Text = "Stones fall, arrows fly and monsters chase the player. ";
    while (Data.size() < Size) {
        Seed = Seed * 1103515245u + 12345u;
        // With Seed 1 the first step gives 1103527590, whose upper 16 bits are 16838; the
        // remainder by 3 is 2, so the data begins with the text.
        if ((Seed >> 16) % 3 == 0) {
            for (int I = 0; I < 64 && Data.size() < Size; ++I) {
                Seed = Seed * 1103515245u + 12345u;
                Data += static_cast<char>(Seed >> 24);
            }
        } else {
            Data += Text.substr(0, std::min(Text.size(), Size - Data.size()));
        }
    }
    return Data;
}

} // namespace install
