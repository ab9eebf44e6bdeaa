// install, the script-driven installer: its form, or with options an install without a window.
#include "installer/form/display_check.h"
#include "installer/form/ins_frm.h"
#include "installer/form/install_app.h"
#include "installer/form/uninstall_form.h"
#include "installer/passes/options.h"
#include "shell/exit_after_first_paint.h"

#include <iostream>
#include <optional>

using namespace install;

int main(int Argc, char** Argv) {
    const std::vector<std::string> Args(Argv + 1, Argv + Argc);
    const std::optional<std::string> UninstallFolder = UninstallFormFolder(Args);
    if (Argc > 1 && !UninstallFolder)
        return RunWithoutForm(Args, std::cout, std::cerr);
    if (!install::DisplayAvailable()) {
        std::cerr << install::NoDisplayMessage << '\n';
        return 2;
    }
    std::optional<install::TNoDisplayGuard> Guard(std::in_place);
    TInstallApp App(Argc, Argv);
    Guard.reset(); // a window system was found
    if (UninstallFolder)
        return install::RunUninstallForm(*UninstallFolder);
    TInsFrm InsFrm;
    if (InsFrm.ScriptUnopened())
        return 1;                           // the form has shown why
    kelvarn::ExitAfterFirstPaintOf(InsFrm); // the start-up benchmark times the form as it times Kelvarn
    InsFrm.show();
    return TInstallApp::exec();
}
