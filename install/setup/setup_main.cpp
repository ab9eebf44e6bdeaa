// The setup program, the head of a setup file such as kelvarn-setup: it installs the distribution appended to
// it. It links no window library, so that it starts at once; the installer it unpacks shows the form.
#include "setup/setup_program.h"

int main(int Argc, char** Argv) {
    return install::setup::RunSetup(Argc, Argv);
}
