// What the pass benchmarks and the instruction counts share: a host that does nothing, the states a
// pass is measured in, and for each state the script's pass beside its floor (the same host calls,
// recorded once from the script and replayed by a tight loop).
//
// The host fills wm::Host with trivial functions. Each state describes its game as a scripted world
// (the player's drunkenness, whether it stands at a bar spot, 1024 bystanders with their own
// drunkenness); natives answer from that world into one static result area, and nothing is
// recorded while the script is measured. So the floor is what the host calls cost, and everything
// above it is the script's own work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wmbench {

// How a pass is driven.
//  - Direct: the script's pass (RunPass) and then scriptWait, called from the benchmark with a
//    scriptWait that returns (the harness checks that this makes exactly the loop's calls).
//  - Fiber: the script's loop (PassAndWaitForever) on the stand-in's fiber; scriptWait hands
//    control back to the benchmark, so every pass pays one round trip of the hand-off, and so does
//    its floor.
enum class Drive { Direct, Fiber };

const char* DriveName(Drive drive);

// Which interval blocks a state's pass runs besides the every-pass work. Game time advances by the
// state's step before each pass; a block either runs on every pass (its last-run time is seeded so
// that each step passes its interval) or on none (seeded half the clock's range ahead).
struct PassState {
    const char* name;
    float playerDrunkenness;
    bool suspended;
    bool atBarSpot;
    int32_t stepMs;
    bool drunkTick;
    bool rosterTick;
    int32_t drunkBystanders;        // of the world's 1024 peds, spread evenly over the list
    bool neverListedCrowd;          // every other ped is drunk too, but of the model never listed
    bool fillRosterBeforehand;      // one refresh at load, for states whose pass has no roster tick
    int32_t warmupPasses;           // until every timer has settled: the shipped file's first falls
                                    // come after up to 240 drunk ticks, then no drawn threshold is met
    int32_t passesPerIteration;     // script passes per benchmark iteration (and floor passes beside)
    double target;                  // at most this many times the floor
};

const std::vector<PassState>& AllStates();
const PassState* FindState(const std::string& name);

// One prepared state: the module loaded, the script warmed up to its steady pass, and that pass's
// host calls recorded for the floor.
class PassBench {
public:
    PassBench();
    ~PassBench();
    PassBench(const PassBench&) = delete;
    PassBench& operator=(const PassBench&) = delete;

    // False (and the reason in *error) when the script does not settle into one repeating pass, or
    // when the direct drive and the script's loop disagree on the calls.
    bool Prepare(const PassState& state, Drive drive, std::string* error);

    // n passes of the script (game time advances by the state's step before each) / of the floor.
    void ScriptPasses(int64_t n);
    void FloorPasses(int64_t n);

    // How many passes may run after Prepare before the script could leave the recorded pass: the
    // gates seeded never to run come due after 2^31 ms of game time, and the longest timer (a delay
    // drawn as 10^9 ms, counted 1000 ms a drunk tick) after 10^6 drunk ticks. Prepare again to go on.
    int64_t PassBudget() const;

    // Per pass, from the recording.
    size_t HostCallsPerPass() const;
    size_t NativeCallsPerPass() const;
    // Native calls the host has answered since Prepare (script and floor together), to check that
    // the script stayed in the recorded pass throughout.
    int64_t NativeCallsAnswered() const;
    // The recorded pass, one host call per line (for failure messages and for reading).
    std::string PassText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace wmbench
