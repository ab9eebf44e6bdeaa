// The setup program: the program in front of a setup file. Started, it checks its own file, unpacks the
// distribution into a private folder and runs the unpacked installer there as a child with the same
// arguments; the folder goes when the child ends, however it ends.
#pragma once

namespace install::setup {

// The prefix of the private folders the setup unpacks into.
inline constexpr const char* UnpackFolderPrefix = "install-setup-";

// Runs the setup program with its command line and returns its exit status.
int RunSetup(int Argc, char** Argv);

} // namespace install::setup
