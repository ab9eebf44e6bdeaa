// The form library's entry point: the application object, then the install form or the uninstall form.
#include "installer/form/display_check.h"
#include "installer/form/ins_frm.h"
#include "installer/form/install_app.h"
#include "installer/form/uninstall_form.h"
#include "installer/passes/form_library.h"
#include "shell/exit_after_first_paint.h"

#include <optional>

using namespace install;

namespace {

// install: the form, unless the script cannot serve an install (the form has shown why).
int RunInstallForm() {
    TInsFrm Form;
    if (Form.ScriptUnusable())
        return 1;
    kelvarn::ExitAfterFirstPaintOf(Form);
    Form.show();
    return TInstallApp::exec();
}

// install --uninstall FOLDER: the form, or the error box when the folder has no readable log.
int RunUninstallForm(const std::string& Folder) {
    std::optional<TUninstallPlan> Plan = PlanUninstallOrShowError(Folder);
    if (!Plan)
        return 1;
    TUninstallForm Form(std::move(*Plan));
    kelvarn::ExitAfterFirstPaintOf(Form);
    Form.show();
    return TInstallApp::exec();
}

} // namespace

extern "C" int InstallFormMain(int Argc, char** Argv, const char* UninstallFolder) {
    std::optional<TNoDisplayGuard> Guard(std::in_place, NoDisplayText(UninstallFolder != nullptr));
    TInstallApp App(Argc, Argv);
    Guard.reset(); // a window system was found
    return UninstallFolder != nullptr ? RunUninstallForm(UninstallFolder) : RunInstallForm();
}
