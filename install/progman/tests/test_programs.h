// Running the outside programs the menu tests check their files with.
#pragma once

#include <string>
#include <vector>

namespace install::progman {

struct TProgramRun {
    int ExitCode = -1;  // -1: could not be started or did not exit normally
    std::string Output; // standard output and standard error together
};

// Runs Argv[0] (looked up on PATH when it has no '/') with Argv, in the current environment, and waits for
// it.
TProgramRun RunProgram(const std::vector<std::string>& Argv);

// Whether the checkers are there: desktop-file-validate on PATH, and the system python with the xdg module.
bool HaveDesktopFileValidate();
bool HavePythonXdg();

inline constexpr const char* SystemPython = "/usr/bin/python3";

} // namespace install::progman
