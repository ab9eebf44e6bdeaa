// Finding the lessons and sounds: the program's own folder first, then an installed system's share folder,
// then the install prefix's.
#include "board/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using kelvarn::DataFolderFor;

// A temporary prefix holding the folders and files a case asks for; removed with the object.
class TPrefix {
public:
    TPrefix(const std::vector<std::string>& Folders, const std::vector<std::string>& Files) {
        std::string Pattern = (fs::temp_directory_path() / "data-folder-test-XXXXXX").string();
        if (::mkdtemp(Pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        Root = Pattern;
        for (const std::string& Name : Folders)
            fs::create_directories(Root / Name);
        for (const std::string& Name : Files) {
            fs::create_directories((Root / Name).parent_path());
            std::ofstream(Root / Name) << "x";
        }
    }
    TPrefix(const TPrefix&) = delete;
    TPrefix& operator=(const TPrefix&) = delete;
    ~TPrefix() {
        std::error_code Ignored;
        fs::remove_all(Root, Ignored);
    }
    // A folder of the prefix as a program folder is written: with a closing '/'.
    std::string Folder(const std::string& Name) const { return (Root / Name).string() + '/'; }

private:
    fs::path Root;
};

TEST(DataFolder, OwnFolderFirstThenShareKelvarnThenInstalledElseOwnFolder) {
    struct TCase {
        std::vector<std::string> Folders;
        std::vector<std::string> Files;
        std::string Expected; // relative to the prefix; the program lies in games/, installed/ is built in
    };
    const std::vector<TCase> Cases = {
        {{"games/tutor"}, {}, "games"},
        {{"games", "share/kelvarn/tutor"}, {}, "share/kelvarn"},
        {{"games/tutor", "share/kelvarn/tutor"}, {}, "games"},
        {{"games"}, {}, "games"},
        {{"games/sound", "share/kelvarn/sound"}, {}, "games"},       // sounds alone are not a data folder
        {{"share/kelvarn/tutor"}, {"games/tutor"}, "share/kelvarn"}, // a file named tutor is not the folder
        {{"games", "share/kelvarn"}, {"share/kelvarn/tutor"}, "games"},
        {{"games", "share/games/kelvarn/tutor"}, {}, "games"},
        {{"games", "installed/tutor"}, {}, "installed"},
        {{"share/kelvarn/tutor", "installed/tutor"}, {}, "share/kelvarn"},
        {{"games/tutor", "installed/tutor"}, {}, "games"},
        {{"games", "installed/sound"}, {"installed/tutor"}, "games"},
    };
    for (const TCase& Case : Cases) {
        const TPrefix Prefix(Case.Folders, Case.Files);
        EXPECT_EQ(DataFolderFor(Prefix.Folder("games"), Prefix.Folder("installed")),
                  Prefix.Folder(Case.Expected))
            << Case.Folders.back() << " -> " << Case.Expected;
    }
}

TEST(DataFolder, FoundFromAnyProgramFolderOfThePrefix) {
    const TPrefix Prefix({"bin", "games", "share/kelvarn/tutor"}, {});
    const std::string Installed = Prefix.Folder("elsewhere");
    EXPECT_EQ(DataFolderFor(Prefix.Folder("bin"), Installed), Prefix.Folder("share/kelvarn"));
    EXPECT_EQ(DataFolderFor(Prefix.Folder("games"), Installed), Prefix.Folder("share/kelvarn"));
    EXPECT_EQ(DataFolderFor(Prefix.Folder("share/kelvarn"), Installed), Prefix.Folder("share/kelvarn"));
}

// With tutor/ in none of the places, the message names every folder searched, in the order searched, and
// each is a place whose tutor/ would have been found.
TEST(DataFolder, TheMessageForNoLessonsNamesEveryPlaceSearched) {
    const TPrefix Prefix({"games"}, {});
    const std::string Program = Prefix.Folder("games");
    const std::string Installed = Prefix.Folder("installed");
    EXPECT_EQ(kelvarn::NoLessonFolderMessage(Program, Installed),
              "No lessons found: there is no folder tutor in\n" + Program + "\n" +
                  Prefix.Folder("share/kelvarn") + "\n" + Installed);
    for (const std::string& Place : kelvarn::DataFolderPlaces(Program, Installed)) {
        fs::create_directories(Place + "tutor");
        EXPECT_EQ(DataFolderFor(Program, Installed), Place);
        fs::remove(Place + "tutor");
    }
}

// A program installed into the prefix it was built for finds the installed folder as its ../share/kelvarn/:
// the message names that folder once.
TEST(DataFolder, TheInstalledFolderIsSearchedOnce) {
    const TPrefix Prefix({"games"}, {});
    const std::string Program = Prefix.Folder("games");
    EXPECT_EQ(kelvarn::DataFolderPlaces(Program, Prefix.Folder("share/kelvarn")),
              (std::vector<std::string>{Program, Prefix.Folder("share/kelvarn")}));
}

} // namespace
