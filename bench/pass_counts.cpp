// Instruction counts of the same passes, for callgrind: instruction counts do not change with the
// load on the machine, so they settle what the timings on a shared machine can only suggest.
//
//   valgrind --tool=callgrind --collect-atstart=no pass_counts [--passes N] [--state NAME]
//
// For every state and drive it prepares the pass as the benchmark does, then collects N script
// passes into one dump and N floor passes into the next. Each dump's description reads
//   "<script|floor> <state> <drive> passes=<N> host_calls=<per pass> natives=<per pass>"
// so scripts/bench.sh can take the totals apart: the instructions in the DoNothing* functions are
// the host's (the same in both dumps), everything else in a script dump is the script's own work.
//
// Outside valgrind it runs the same passes and only prints what it would collect. --print-pass
// prints each state's recorded pass, one host call per line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "harness.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define WM_COUNT_START() CALLGRIND_TOGGLE_COLLECT
#define WM_COUNT_STOP(desc) \
    do {                            \
        CALLGRIND_TOGGLE_COLLECT;   \
        CALLGRIND_DUMP_STATS_AT(desc); \
    } while (0)
#else
#define WM_COUNT_START() ((void)0)
#define WM_COUNT_STOP(desc) ((void)(desc))
#endif

namespace {

using wmbench::Drive;

__attribute__((noinline)) void CollectScript(wmbench::PassBench& b, int64_t n) { b.ScriptPasses(n); }
__attribute__((noinline)) void CollectFloor(wmbench::PassBench& b, int64_t n) { b.FloorPasses(n); }

}  // namespace

int main(int argc, char** argv) {
    int64_t passes = 32;
    std::string only;
    std::string onlyDrive;
    bool printPass = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--passes" && i + 1 < argc) {
            passes = std::atoll(argv[++i]);
        } else if (a == "--state" && i + 1 < argc) {
            only = argv[++i];
        } else if (a == "--drive" && i + 1 < argc) {
            onlyDrive = argv[++i];
        } else if (a == "--print-pass") {
            printPass = true;
        } else {
            std::fprintf(stderr, "usage: %s [--passes N] [--state NAME] [--drive direct|fiber] [--print-pass]\n",
                         argv[0]);
            return 2;
        }
    }
    if (passes < 1) passes = 1;
    if (!only.empty() && !wmbench::FindState(only)) {
        std::fprintf(stderr, "no state named %s\n", only.c_str());
        return 2;
    }

    int failures = 0;
    for (const wmbench::PassState& state : wmbench::AllStates()) {
        if (!only.empty() && only != state.name) continue;
        for (Drive drive : {Drive::Direct, Drive::Fiber}) {
            if (!onlyDrive.empty() && onlyDrive != wmbench::DriveName(drive)) continue;
            wmbench::PassBench bench;
            std::string error;
            if (!bench.Prepare(state, drive, &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                ++failures;
                continue;
            }
            const std::string tail = std::string(state.name) + " " + wmbench::DriveName(drive) +
                                     " passes=" + std::to_string(passes) +
                                     " host_calls=" + std::to_string(bench.HostCallsPerPass()) +
                                     " natives=" + std::to_string(bench.NativeCallsPerPass());
            std::printf("%s\n", tail.c_str());
            if (printPass) std::printf("%s\n", bench.PassText().c_str());
            std::fflush(stdout);

            const std::string script = "script " + tail;
            const std::string floor = "floor " + tail;
            WM_COUNT_START();
            CollectScript(bench, passes);
            WM_COUNT_STOP(script.c_str());
            WM_COUNT_START();
            CollectFloor(bench, passes);
            WM_COUNT_STOP(floor.c_str());
        }
    }
    return failures ? 1 : 0;
}
