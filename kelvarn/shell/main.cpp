// Kelvarn, the Quellor tutorial: the program start.
#include "shell/about_box.h"
#include "shell/art/artwork.h"
#include "shell/kelvarn_app.h"
#include "shell/legend_dlg.h"
#include "shell/main_form.h"

int main(int Argc, char** Argv) {
    // On a high-density screen the whole window scales by a whole factor, so the pixel art stays sharp.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    TKelvarnApp App(Argc, Argv);
    QApplication::setWindowIcon(WindowIcon());

    TQuelForm QuelForm; // the main window
    TAboutBox AboutBox;
    TLegendDlg LegendDlg;
    QuelForm.SetDialogs(&AboutBox, &LegendDlg);
    QuelForm.show();
    return TKelvarnApp::exec();
}
