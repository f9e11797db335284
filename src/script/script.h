// The script loop and its pass, the player values it samples each pass, and the sections it runs.
#pragma once

#include <cstdint>

#include "host/natives.h"

namespace wm {

// ---- Sampled each unsuspended pass; every section reads the most recent sample (State.player) ----
struct PlayerSample {
    int32_t id = 0;
    Ped ped = 0;
    float drunkenness = 0.0f;
    bool clearOfBarCounters = false;
    // The drunk-level global as read this pass, converted numerically from its unsigned 64-bit
    // value.
    float drunkLevel = 0.0f;
    // The player's height above the ground, measured at the end of the tracking section of each
    // unsuspended pass and read by the next pass's steering and air-ragdoll checks.
    float heightAboveGround = 0.0f;

    friend bool operator==(const PlayerSample&, const PlayerSample&) = default;
};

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

// Every section's state (State, host/script_state.h), and every start value derived from the
// settings, back to its load value from the settings now stored. The load runs it after reading the
// settings and a reload after reading them again, so the two cannot drift apart. It leaves alone
// what a reload must keep: the keyboard table, the reload key's own state and the loop's interval
// times. No host calls, no heap allocation.
void ResetToLoadValues();

// The player-ready condition, asked afresh wherever it is used.
bool IsPlayerReady();

// Reads and writes of the drunk-level global. A null slot from the host reads as 0 and takes no
// write.
uint64_t ReadGlobal(int32_t index);
void WriteGlobal(int32_t index, uint64_t value);

// ---- Sections, in the order a pass runs them ----
void UpdateStumbleSteering();     // first section of every pass
bool IsClearOfBarCounters();      // sampled into State.player.clearOfBarCounters
void UpdateDrunkSounds();         // drunk tick
void AgeSilentTrackingLatch();    // drunk tick
void RegulateDrunkenness();       // drunk tick
void UpdateBystanderFalls();      // drunk tick, fall routine
void UpdateBystanderVomiting();   // drunk tick, fall routine
void UpdatePlayerFalls();         // drunk tick, fall routine
void UpdatePlayerVomiting();      // vomit tick
void RunDiningCheck();            // dining tick
void RefreshBystanderRoster();    // roster tick
void RunRagdollUpkeep();          // upkeep tick
void RunSilentTracking();         // every unsuspended pass
void RunAirRagdoll();             // every unsuspended pass
void RunSinging();                // when the singing key is held, every pass

// The keyboard table back to "no message": only a load does this.
void ResetKeyboardState();

}  // namespace wm
