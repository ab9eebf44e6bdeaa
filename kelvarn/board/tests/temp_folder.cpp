// A temporary folder for tests that read lesson files from disk.
#include "temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace kelvarn {

namespace fs = std::filesystem;

// Makes a uniquely named folder, writes test files below it and removes the whole tree in the
// destructor.
TTempFolder::TTempFolder() {
    std::string Pattern = (fs::temp_directory_path() / "kelvarn-test-XXXXXX").string();
    if (::mkdtemp(Pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    Path = Pattern;
}

TTempFolder::~TTempFolder() {
    // With an error_code remove_all reports a failure there instead of throwing, which would end
    // the program from a destructor.
    std::error_code Ignored;
    fs::remove_all(Path, Ignored);
}

void TTempFolder::Write(const std::string& Name, std::string_view Bytes) const {
    fs::create_directories((Path / Name).parent_path());
    std::ofstream(Path / Name, std::ios::binary) << Bytes;
}

} // namespace kelvarn
