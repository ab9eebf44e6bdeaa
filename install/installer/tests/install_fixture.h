// Test support for the install: a source folder with a script, a private home and desktop menu, programs run.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace install {

// What a program printed and how it ended.
struct TProgramResult {
    int ExitCode = -1; // -1: could not be started or did not exit normally
    std::string Out, Err;
};

// Runs Argv[0] with Argv in the current environment plus Environment (NAME=value each), and waits for it.
TProgramResult RunProgram(const std::vector<std::string>& Argv,
                          const std::vector<std::string>& Environment = {});

// A menu item and a submenu as the desktop's menu library shows them.
struct TMenuItem {
    std::string Name;
    std::vector<std::string> Argv;
    std::string Id, Icon, Categories;
};
struct TMenuGroup {
    std::string Name;
    std::vector<TMenuItem> Items;
};

// Whether /usr/bin/python3 with the xdg module is there to read menus back.
bool HaveMenuReader();

// A second user for the tests that need one, made (without a home folder or login shell) when this process
// runs as root; the reason it cannot be had otherwise. Run a program as that user with AsOtherUser.
struct TOtherUser {
    std::string Name;
    uid_t Uid = 0;
    gid_t Gid = 0;
    std::string Unavailable; // empty when the user is there
};
const TOtherUser& OtherUser();
// Argv run as OtherUser().
std::vector<std::string> AsOtherUser(const std::vector<std::string>& Argv);

// Every entry below Folder with its kind, mode and content (a file's modification time and a hash of its
// bytes, a link's target), by its path below Folder: what "as before" compares.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& Folder);

// A temporary root holding a source folder (src/), a home folder whose desktop menu is the only one seen
// (HOME and the XDG variables point into the root while the fixture lives, also for the programs it runs),
// and a current folder of its own.
class TInstallFixture : public ::testing::Test {
public:
    static void WriteFile(const std::filesystem::path& Path, const std::string& Bytes);
    static std::string ReadFile(const std::filesystem::path& Path);

protected:
    void SetUp() override;
    void TearDown() override;

    // The source folder, ending in '/'.
    std::string SrcDir() const { return (Root / "src").string() + "/"; }
    std::filesystem::path Path(const std::string& Relative) const { return Root / Relative; }

    void WriteManifest(const std::string& Text) const { WriteFile(Root / "src" / "manifest", Text); }

    // The Snapshot of each folder an install may change, dst (the install folder the tests use), data and
    // config, its entries under "dst/...", "data/..." and "config/...".
    std::map<std::string, std::string> Everything() const;

    // The groups of the desktop menu, read by the desktop's menu library.
    std::vector<TMenuGroup> MenuGroups() const;
    // True when the install wrote any menu file.
    bool MenuFilesWritten() const;

    std::filesystem::path Root;

private:
    std::filesystem::path OldFolder;
    std::map<std::string, std::string> OldEnvironment;
};

} // namespace install
