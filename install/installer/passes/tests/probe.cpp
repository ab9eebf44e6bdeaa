// A program for RunAndWait's tests: records its arguments, optionally after a pause.
//   fileops_probe OUT [--sleep=MS] [words...]
// Writes its process id to OUT.started at once, sleeps MS milliseconds when asked, then writes every argument
// (argv[0] first), each followed by a line end, to OUT; OUT appears only once it is complete.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const std::string Out = argv[1];
    std::ofstream(Out + ".started") << ::getpid() << '\n';
    if (argc > 2 && std::string(argv[2]).starts_with("--sleep=")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(std::string(argv[2]).substr(8))));
    }
    {
        std::ofstream Record(Out + ".part", std::ios::binary);
        for (int I = 0; I < argc; ++I) {
            Record << argv[I] << '\n';
        }
    }
    return std::rename((Out + ".part").c_str(), Out.c_str()) == 0 ? 0 : 1;
}
