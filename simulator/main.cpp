// wobblemere-sim: preview what a Wobblemere.ini will do over a simulated evening, or check it.
#include <unistd.h>

#include <exception>
#include <iostream>

#include "simulator/sim_cli.h"

int main(int argc, char** argv) {
    try {
        return wm::sim::SimMain(argc, argv, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
    } catch (const std::exception& e) {
        std::cerr << "wobblemere-sim: " << e.what() << "\n";
        return 2;
    }
}
