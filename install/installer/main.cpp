// install, the script-driven installer: its form, or with options an install without a window.
#include "installer/command_line.h"
#include "installer/display_check.h"
#include "installer/ins_frm.h"
#include "installer/install_app.h"

#include <iostream>
#include <optional>

using namespace install;

int main(int Argc, char** Argv) {
    if (Argc > 1)
        return RunWithoutForm(std::vector<std::string>(Argv + 1, Argv + Argc), std::cout, std::cerr);
    if (!install::DisplayAvailable()) {
        std::cerr << install::NoDisplayMessage << '\n';
        return 2;
    }
    std::optional<install::TNoDisplayGuard> Guard(std::in_place);
    TInstallApp App(Argc, Argv);
    Guard.reset(); // a window system was found
    TInsFrm InsFrm;
    InsFrm.show();
    return TInstallApp::exec();
}
