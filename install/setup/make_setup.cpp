// make_setup, the build's tool for the distribution: writes a distribution folder's list of files, and makes
// a setup file from the folder.
//
//   make_setup contents FOLDER
//   make_setup setup PROGRAM FOLDER OUTPUT [--expand] [--level N]
#include "setup/setup_writer.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::cerr << "usage: make_setup contents FOLDER\n"
                 "       make_setup setup PROGRAM FOLDER OUTPUT [--expand] [--level N]\n";
    return 2;
}

} // namespace

int main(int Argc, char** Argv) {
    const std::vector<std::string> Args(Argv + 1, Argv + Argc);
    try {
        if (Args.size() == 2 && Args[0] == "contents") {
            install::setup::WriteContentsList(Args[1]);
            return 0;
        }
        if (Args.size() < 4 || Args[0] != "setup")
            return Usage();
        install::setup::TSetupOptions Options;
        for (std::size_t I = 4; I < Args.size(); ++I) {
            if (Args[I] == "--expand")
                Options.Expand = true;
            else if (Args[I] == "--level" && I + 1 < Args.size())
                Options.Level = std::stoi(Args[++I]);
            else
                return Usage();
        }
        install::setup::WriteSetupFile(Args[1], Args[2], Args[3], Options);
        return 0;
    } catch (const std::exception& Error) {
        std::cerr << "make_setup: " << Error.what() << '\n';
        return 1;
    }
}
