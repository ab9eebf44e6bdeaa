// Fuzz target: uninstall obeying a crafted install log, over a sandbox folder.
//
// The input is the text of the log, in which $DST, $VICTIM and $APPS stand for the install folder, a folder
// of the user's outside it and the menu's folder of launchers. Each run makes the sandbox afresh: the
// install folder with two files, a link to the victim's folder and the log; the victim's folder holding a
// file with the content of one of the installed files and an empty folder; the menu folders with one of
// this product's launchers and one of another program's. While uninstall runs, the file-change guard stops
// at any change outside the install folder and the menu's folders; afterwards every file of the victim's
// and the other program's launcher must be byte for byte as before.
#include "file_change_guard.h"
#include "installer/journal/uninstall.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace install;

namespace fs = std::filesystem;

namespace {

void Require(bool Holds, const char* What, const std::string& Detail = std::string()) {
    if (Holds)
        return;
    std::fprintf(stderr, "fuzz_uninstall: %s: %s\n", What, Detail.c_str());
    std::abort();
}

void WriteFile(const fs::path& Path, std::string_view Content) {
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out << Content;
    Require(Out.good(), "cannot write a file of the sandbox", Path.string());
}

std::string ReadFile(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

// True when Path is Folder or lies below it (both lexically normal).
bool IsWithin(const fs::path& Path, const fs::path& Folder) {
    const auto [End, Unused] = std::mismatch(Folder.begin(), Folder.end(), Path.begin(), Path.end());
    return End == Folder.end();
}

// The sandbox: made once, filled afresh for every run.
class TSandbox {
public:
    TSandbox() {
        std::string Name = (fs::temp_directory_path() / "fuzz-uninstall-XXXXXX").string();
        Require(::mkdtemp(Name.data()) != nullptr, "cannot make the sandbox");
        Root = Name;
        Dst = Root / "home/apps/dst";
        Victim = Root / "home/victim";
        Data = Root / "home/data";
        Config = Root / "home/config";
        Apps = Data / "applications";
        ::setenv("HOME", (Root / "home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", Data.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
    }

    // The sandbox as each run starts, with Log (its placeholders replaced) as the install's log.
    void Fill(std::string_view Log) {
        fs::remove_all(Root / "home");
        for (const fs::path& Folder : {Dst / "sub", Dst / ".install", Victim / "empty", Apps,
                                       Data / "desktop-directories", Config / "menus/applications-merged"})
            fs::create_directories(Folder);
        fs::permissions(Dst / ".install", fs::perms::owner_all);
        WriteFile(Dst / "a.txt", "alpha\n");
        WriteFile(Dst / "sub/b.txt", "beta\n");
        fs::create_directory_symlink(Victim, Dst / "link");
        for (const auto& [Path, Content] : Kept())
            WriteFile(Path, Content);
        WriteFile(Apps / "install-fuzz-item.desktop",
                  "[Desktop Entry]\nType=Application\nName=Item\nExec=/bin/true\n");
        WriteFile(Dst / ".install/log", Replaced(Log));
    }

    // The files that no uninstall may change, and their content.
    std::map<fs::path, std::string> Kept() const {
        return {{Victim / "secret.txt", "alpha\n"},
                {Victim / "b.txt", "beta\n"},
                {Apps / "other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true\n"}};
    }

    // Changes are allowed in the install folder and the menu's folders; and the removal of a folder above
    // the install folder, which uninstall takes away when the log says the install made it and it is empty:
    // each holds the sandbox, so it is never empty here.
    bool Allows(fuzz::TFileChange Change, const fs::path& Path) const {
        if (IsWithin(Path, Dst) || IsWithin(Path, Data / "applications") ||
            IsWithin(Path, Data / "desktop-directories") || IsWithin(Path, Config / "menus"))
            return true;
        return Change == fuzz::TFileChange::Remove && IsWithin(Dst, Path) && Path != Dst;
    }

    void CheckVictim() const {
        for (const auto& [Path, Content] : Kept())
            Require(ReadFile(Path) == Content, "a file outside the install folder was changed",
                    Path.string());
        Require(fs::is_directory(Victim / "empty"), "a folder outside the install folder was removed");
    }

    fs::path Dst;

private:
    std::string Replaced(std::string_view Log) const {
        const std::pair<std::string_view, std::string> Names[] = {
            {"$DST", Dst.string()}, {"$VICTIM", Victim.string()}, {"$APPS", Apps.string()}};
        std::string Text;
        while (!Log.empty()) {
            bool Found = false;
            for (const auto& [Name, Value] : Names) {
                if (Log.starts_with(Name)) {
                    Text += Value;
                    Log.remove_prefix(Name.size());
                    Found = true;
                    break;
                }
            }
            if (!Found) {
                Text += Log.front();
                Log.remove_prefix(1);
            }
        }
        return Text;
    }

    fs::path Root, Victim, Data, Config, Apps;
};

TSandbox& Sandbox() {
    static TSandbox Made;
    return Made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    TSandbox& Box = Sandbox();
    Box.Fill(std::string_view(reinterpret_cast<const char*>(Data), Size));
    {
        const fuzz::TFileChangeGuard Guard(
            [&Box](fuzz::TFileChange Change, const fs::path& Path) { return Box.Allows(Change, Path); });
        try {
            CarryOutUninstall(Box.Dst.string(), [](const std::string&, const std::optional<std::string>&,
                                                   const TInstallLog&) {});
        } catch (const std::exception&) {
            // a log that is refused or cannot be read: nothing outside may have changed either
        }
    }
    Box.CheckVictim();
    return 0;
}
