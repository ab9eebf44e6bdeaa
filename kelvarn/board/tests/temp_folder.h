// A temporary folder for tests that read lesson files from disk.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvarn {

// Made empty under the system's temporary folder, removed with everything in it when the object goes.
class TTempFolder {
public:
    TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    ~TTempFolder();

    // The folder as ProgramDir answers it: with a closing '/'.
    std::string Dir() const { return Path.string() + '/'; }
    // Writes the file Name (a path inside the folder; its folders are made) with Bytes.
    void Write(const std::string& Name, std::string_view Bytes) const;

private:
    std::filesystem::path Path;
};

} // namespace kelvarn
