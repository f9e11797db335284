// The wobblemere-sim command line, callable in-process so the tests can drive it.
#pragma once

#include <ostream>

namespace wm::sim {

// Runs the program with these arguments; returns its exit status: 0 done (or --check clean or
// with warnings only), 1 --check found errors, 2 bad input (a missing or malformed file, an
// unknown option), with one line on `err` naming the file, line and problem.
int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool outIsTerminal);

}  // namespace wm::sim
