// wobblemere-sim: preview what a Wobblemere.ini will do over a simulated evening, or check it.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <thread>

#include "simulator/child_runs.h"
#include "simulator/sim_cli.h"

int main(int argc, char** argv) {
    try {
        wm::sim::SimEnvironment env;
        env.outIsTerminal = isatty(STDOUT_FILENO) == 1;
        env.errIsTerminal = isatty(STDERR_FILENO) == 1;
        env.selfPath = wm::sim::SelfExecutable(argc > 0 ? argv[0] : nullptr);
        env.cores = std::max(1u, std::thread::hardware_concurrency());
        return wm::sim::SimMain(argc, argv, std::cout, std::cerr, env);
    } catch (const std::exception& e) {
        std::cerr << "wobblemere-sim: " << e.what() << "\n";
        return 2;
    }
}
