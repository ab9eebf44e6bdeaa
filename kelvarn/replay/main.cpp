// kelvarn-replay BOARD_FILE [KEYS]: plays KEYS on a lesson board and prints the outcome.
#include "replay/replay.h"

#include <iostream>
#include <string>
#include <vector>

using namespace kelvarn;

int main(int argc, char** argv) {
    const std::vector<std::string> Args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return RunReplay(Args, std::cout, std::cerr);
}
