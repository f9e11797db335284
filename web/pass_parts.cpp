// The parts of a pass, kept functions of their own in the tuner's module.
//
// Binaryen inlines a function that has a single caller into that caller. Each part of a pass has
// one, so at -O2 and above they would all end up inside the script's main loop, which Asyncify
// must instrument because a song waits inside a pass; every native call of the pass then pays for
// the instrumentation, and an evening took seven times as long as natively. A function whose
// address is taken lives in the table and is not inlined that way, so the parts stay outside the
// loop, uninstrumented. Nothing calls through these addresses.
#include <emscripten/emscripten.h>

#include "bystanders/bystander_falls.h"
#include "bystanders/bystander_vomiting.h"
#include "bystanders/roster.h"
#include "host/keyboard.h"
#include "host/wrappers.h"
#include "player/air_ragdoll.h"
#include "player/bar_counters.h"
#include "player/dining_check.h"
#include "player/drunk_sounds.h"
#include "player/drunkenness_regulation.h"
#include "player/player_falls.h"
#include "player/player_vomiting.h"
#include "player/ragdoll_upkeep.h"
#include "player/silent_tracking.h"
#include "player/singing.h"
#include "player/stumble_steering.h"
#include "script/reload.h"
#include "script/script.h"

namespace {

template <typename F>
const void* Address(F* f) {
    return reinterpret_cast<const void*>(f);
}

const void* const PassParts[] = {
    Address(wm::WatchReloadKey),         Address(wm::UpdateStumbleSteering),   Address(wm::ReloadPending),
    Address(wm::ReloadSettings),         Address(wm::UpdateDrunkSounds),       Address(wm::AgeSilentTrackingLatch),
    Address(wm::RegulateDrunkenness),    Address(wm::UpdateBystanderFalls),    Address(wm::UpdateBystanderVomiting),
    Address(wm::UpdatePlayerFalls),      Address(wm::UpdatePlayerVomiting),    Address(wm::RunDiningCheck),
    Address(wm::RefreshBystanderRoster), Address(wm::RunRagdollUpkeep),        Address(wm::RunSilentTracking),
    Address(wm::RunAirRagdoll),          Address(wm::IsPlayerReady),           Address(wm::IsClearOfBarCounters),
    Address(wm::ReadGlobal),             Address(wm::WriteGlobal),             Address(wm::IsKeyDown),
};

}  // namespace

// Exported so that the linker keeps the table above; the page never calls it.
extern "C" EMSCRIPTEN_KEEPALIVE const void* wm_pass_parts() { return PassParts; }
