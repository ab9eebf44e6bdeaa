// install, the script-driven installer: its form, or with options an install without a window.
#include "installer/command_line.h"
#include "installer/ins_frm.h"
#include "installer/install_app.h"

#include <iostream>

using namespace install;

int main(int Argc, char** Argv) {
    if (Argc > 1)
        return RunWithoutForm(std::vector<std::string>(Argv + 1, Argv + Argc), std::cout, std::cerr);
    TInstallApp App(Argc, Argv);
    TInsFrm InsFrm;
    InsFrm.show();
    return TInstallApp::exec();
}
