// The script loop, the player values it samples each pass, and the sections it runs.
#pragma once

#include <cstdint>

#include "host/natives.h"

namespace wm {

// ---- Sampled each unsuspended pass; every section reads the most recent sample ----
extern int32_t PlayerId;
extern Ped PlayerPed;
extern float PlayerDrunkenness;
extern bool ClearOfBarCounters;
// The drunk-level global as read this pass, converted numerically from its unsigned 64-bit value.
extern float DrunkLevelSample;
// The player's height above the ground, measured at the end of the tracking section of each
// unsuspended pass and read by the next pass's steering and air-ragdoll checks.
extern float HeightAboveGround;

// The script entry the host runs on its script thread. Never returns.
void RunScript();

// What the module does when the process attaches it (registers the entry and the keyboard
// handler) and detaches it (withdraws both, in the same order).
void AttachModule(void* module);
void DetachModule(void* module);

// Static initialisation: every piece of module state back to its load value, then the settings
// read from the file through the host table. The stand-in host calls it to load the module afresh.
void LoadModule();

// The player-ready condition, asked afresh wherever it is used.
bool IsPlayerReady();

// Reads and writes of the drunk-level global. A null slot from the host reads as 0 and takes no
// write.
uint64_t ReadGlobal(int32_t index);
void WriteGlobal(int32_t index, uint64_t value);

// ---- Sections, in the order a pass runs them ----
void UpdateStumbleSteering();     // first section of every pass
bool IsClearOfBarCounters();      // sampled into ClearOfBarCounters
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

// ---- Load values of each section's state ----
void ResetLoopState();
void ResetKeyboardState();
void ResetDrunkennessRegulationState();
void ResetPlayerFallState();
void ResetDrunkSoundState();
void ResetPlayerVomitState();
void ResetSingingState();
void ResetSilentTrackingState();
void ResetRosterState();

}  // namespace wm
