// The script loop and its pass, and the module's load, attach and detach: the top of the script,
// over every section (player/, bystanders/), the settings (config/) and the host seam (host/).
#pragma once

#include <cstdint>

namespace wm {

// ---- The loop ----

// The game time at which each interval block last ran.
struct IntervalTimes {
    int32_t drunk = 0;
    int32_t vomit = 0;
    int32_t dining = 0;
    int32_t roster = 0;
    int32_t upkeep = 0;
};

// A block runs again once more than its interval has gone by since it last ran.
inline constexpr int32_t DrunkTickMs = 1003;
inline constexpr int32_t VomitTickMs = 1009;
inline constexpr int32_t DiningTickMs = 10;
inline constexpr int32_t RosterTickMs = 5023;
inline constexpr int32_t UpkeepTickMs = 506;

// Every block counts from now: the game timer is read once per block, in the order above.
IntervalTimes SeedIntervalTimes();

// One pass, up to the wait that ends it: the steering, a pending reload of the settings (on a pass
// that is not suspended), the player sample, the interval blocks that are due (each notes its time
// in `times`), the tracking and the singing key.
void RunPass(IntervalTimes& times);

// A pass, then scriptWait(0) to hand the frame back to the host, for ever.
[[noreturn]] void PassAndWaitForever(IntervalTimes times);

// The script entry the host runs on its script thread: seeds the interval times, then passes and
// waits, for ever.
void RunScript();

// What the module does when the process attaches it (registers the entry and the keyboard
// handler) and detaches it (withdraws both, in the same order).
void AttachModule(void* module);
void DetachModule(void* module);

// Static initialisation: the settings read from the file through the host table, then every piece
// of module state back to its load value. The stand-in host calls it to load the module afresh.
void LoadModule();

// Every section's state (State, script/script_state.h), and every start value derived from the
// settings, back to its load value from the settings now stored. The load runs it after reading the
// settings and a reload after reading them again, so the two cannot drift apart. It leaves alone
// what a reload must keep: the keyboard table, the reload key's own state (State.reload) and the
// loop's interval times. No host calls, no heap allocation.
void ResetToLoadValues();

// The player-ready condition, asked afresh wherever it is used.
bool IsPlayerReady();

}  // namespace wm
