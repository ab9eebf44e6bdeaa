// install, the script-driven installer: its form, or with options an install without a window.
#include "installer/command_line.h"
#include "installer/ins_frm.h"
#include "installer/install_app.h"
#include "installer/uninstall_form.h"

#include <iostream>

using namespace install;

int main(int Argc, char** Argv) {
    if (Argc > 1) {
        const std::vector<std::string> Args(Argv + 1, Argv + Argc);
        if (const auto Folder = UninstallFormFolder(Args)) {
            TInstallApp App(Argc, Argv);
            return install::RunUninstallForm(*Folder);
        }
        return RunWithoutForm(Args, std::cout, std::cerr);
    }
    TInstallApp App(Argc, Argv);
    TInsFrm InsFrm;
    InsFrm.show();
    return TInstallApp::exec();
}
