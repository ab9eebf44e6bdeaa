// install, the script-driven installer: with options an install without a window, else its form, from the
// form library.
#include "installer/passes/form_library.h"
#include "installer/passes/options.h"

#include <iostream>
#include <optional>

using namespace install;

int main(int Argc, char** Argv) {
    const std::vector<std::string> Args(Argv + 1, Argv + Argc);
    const std::optional<std::string> UninstallFolder = UninstallFormFolder(Args);
    if (Argc > 1 && !UninstallFolder)
        return RunWithoutForm(Args, std::cout, std::cerr);
    return RunForm(Argc, Argv, UninstallFolder, std::cerr);
}
