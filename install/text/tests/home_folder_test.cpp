// The home folder: HOME when it is absolute, else the user's entry in the password database.
#include "text/home_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace install {

namespace {

// Runs HomeFolder under several values of HOME, unset included, and compares each result with the
// expected folder. The password database entry, read beforehand, is what the relative, empty and
// unset cases must give. HOME belongs to the whole process, so it is put back at the end.
TEST(HomeFolderTest, AbsoluteHomeWithoutItsFinalSlashElseThePasswordDatabase) {
    const char* Saved = std::getenv("HOME");
    // Copied because the setenv calls below may invalidate the pointer getenv returned.
    const std::string Old = Saved != nullptr ? Saved : "";
    const passwd* User = ::getpwuid(::getuid());
    ASSERT_NE(User, nullptr);
    std::string Database = User->pw_dir;
    // Trimmed as HomeFolder trims, so an entry ending in '/' still compares equal.
    while (!Database.empty() && Database.back() == '/')
        Database.pop_back();
    struct TCase {
        const char* Home; // nullptr: unset
        std::string Expected;
    };
    for (const TCase& Case :
         {TCase{"/home/someone/", "/home/someone"}, TCase{"/home/someone", "/home/someone"}, TCase{"/", ""},
          TCase{"relative/home", Database}, TCase{"", Database}, TCase{nullptr, Database}}) {
        if (Case.Home != nullptr)
            ::setenv("HOME", Case.Home, 1);
        else
            ::unsetenv("HOME");
        EXPECT_EQ(HomeFolder(), std::optional<std::string>(Case.Expected))
            << (Case.Home != nullptr ? Case.Home : "(unset)");
    }
    // Saved is only tested for null here, to tell an unset HOME from an empty one.
    if (Saved != nullptr)
        ::setenv("HOME", Old.c_str(), 1);
    else
        ::unsetenv("HOME");
}

} // namespace

} // namespace install
