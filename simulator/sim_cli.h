// The wobblemere-sim command line, callable in-process so the tests can drive it.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace wm::sim {

// What the program knows about where it runs.
struct SimEnvironment {
    bool outIsTerminal = false;  // a progress bar on stdout is welcome
    bool errIsTerminal = false;  // a progress bar on stderr is welcome (stdout may be a file)
    // This program's own executable. The evenings of --runs run in child processes of it, as many
    // at a time as `cores` says; empty: they run in this process, one after another.
    std::string selfPath;
    unsigned cores = 1;
};

// The exit status of a preview that ran, but on the built-in defaults because there was no settings
// file: everything was shown, yet not the player's settings, and a script or a launcher can tell
// that from the status alone.
inline constexpr int NoSettingsFileStatus = 3;

// Runs the program with these arguments; returns its exit status: 0 done (or --check clean or
// with warnings only), 1 --check found errors, 2 bad input (a missing or malformed file, an
// unknown option, an option where a value belongs, an output that cannot be written), with one
// line on `err` naming the argument and the problem, before any evening is run; 3
// (NoSettingsFileStatus) a preview done without a settings file.
int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const SimEnvironment& env);
int SimMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool outIsTerminal);

// What a command line asks for. Which options go with which is one table in sim_cli.cpp.
enum class SimMode {
    Help,
    Version,
    PrintScenario,
    Check,       // check a settings file
    OneEvening,  // a child of --runs: one evening's figures to a file
    Evening,     // one evening, shown whole
    Spread,      // many evenings of one settings file
    Compare,     // many evenings of two
    Find,        // the settings that meet a player's targets
    FigureEvening,  // a child of --find: one evening of a figure's situation, its sums to a file
};

// The mode the arguments (without the program's name) ask for, read as SimMain reads them, without
// reading a file or running anything; none, with the one line SimMain would print before exiting
// with 2 in `problem`.
std::optional<SimMode> ModeOfCommandLine(const std::vector<std::string>& args, std::string& problem);

}  // namespace wm::sim
