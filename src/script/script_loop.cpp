// The script loop: the player sample, the pass with its five interval blocks, and the module's
// load, attach and detach. RunScript seeds the interval times from the game timer, then passes and
// waits, for ever.
#include "script/script.h"

#include "bystanders/bystander_falls.h"
#include "bystanders/bystander_vomiting.h"
#include "bystanders/roster.h"
#include "config/settings.h"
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
#include "script/script_state.h"

namespace wm {

// What the checker tells players about key codes is what the key table does with them.
static_assert(static_cast<int32_t>(KeyCount) == KeyCodeLimit, "the key table and the settings disagree on the key codes");

constinit ScriptState State;

bool IsPlayerReady() {
    return Call(native::PlayerReadyA, State.player.id) != 0 && Call(native::PlayerReadyB) == 0;
}

namespace {

// Game time since a block last ran. The timer is a 32-bit millisecond count that may wrap; the
// difference is taken modulo 2^32 and read as signed, so it stays right across the wrap.
int32_t ElapsedSince(int32_t last) {
    const uint32_t now = static_cast<uint32_t>(GameTime());
    return static_cast<int32_t>(now - static_cast<uint32_t>(last));
}

void SamplePlayer() {
    PlayerSample& player = State.player;
    // The bar test still sees the previous pass's player ped: it runs before the ped is re-read.
    player.clearOfBarCounters = IsClearOfBarCounters(player.ped);
    player.id = Call(native::GetPlayerId);
    player.ped = GetPlayerPed();
    player.drunkenness = GetPedDrunkenness(player.ped);
    player.drunkLevel = static_cast<float>(ReadGlobal(DrunkLevelGlobalIndex));
    WriteGlobal(ClearedGlobalIndex, 0);
}

void RunDrunkTick() {
    UpdateDrunkSounds(State.sounds, State.player);
    AgeSilentTrackingLatch(State.tracking);
    RegulateDrunkenness(State.regulation, State.player);
    if (IsPlayerReady()) {
        UpdateBystanderFalls(State.roster);
        UpdateBystanderVomiting(State.roster);
        UpdatePlayerFalls(State.falls, State.player);
    }
}

}  // namespace

IntervalTimes SeedIntervalTimes() {
    IntervalTimes times;
    times.drunk = GameTime();
    times.vomit = GameTime();
    times.dining = GameTime();
    times.roster = GameTime();
    times.upkeep = GameTime();
    return times;
}

void RunPass(IntervalTimes& times) {
    WatchReloadKey();
    UpdateStumbleSteering(State.player);
    if (GENERAL.DISABLE_DRUNK_SCREEN_EFFECT != 0) Call(native::StopScreenEffect, "PlayerDrunk01");

    if (Call(native::IsSuspended) == 0) {
        // Before the sample, so this pass samples and runs on the new settings as the first pass
        // after a load does.
        if (ReloadPending()) ReloadSettings();
        SamplePlayer();
        if (GENERAL.ENABLE_DURING_MISSIONS || Call(native::IsMissionActive) == 0) {
            if (ElapsedSince(times.drunk) > DrunkTickMs) {
                RunDrunkTick();
                times.drunk = GameTime();
            }
            if (IsPlayerReady() && GENERAL.ENABLE_VOMITING) {
                if (ElapsedSince(times.vomit) > VomitTickMs) {
                    UpdatePlayerVomiting(State.vomiting, State.player);
                    times.vomit = GameTime();
                }
                if (ElapsedSince(times.dining) > DiningTickMs) {
                    RunDiningCheck(State.player);
                    times.dining = GameTime();
                }
                if (ElapsedSince(times.roster) > RosterTickMs) {
                    RefreshBystanderRoster(State.roster);
                    times.roster = GameTime();
                }
                if (ElapsedSince(times.upkeep) > UpkeepTickMs) {
                    RunRagdollUpkeep(State.player);
                    times.upkeep = GameTime();
                }
            }
        }
        RunSilentTracking(State.tracking, State.player, State.roster);
        RunAirRagdoll(State.player, State.roster);
    }

    // A negative key code reads as a huge unsigned one and never counts as held.
    if (IsKeyDown(static_cast<uint32_t>(GENERAL.SING_KEY))) RunSinging(State.singing, State.player);
}

void PassAndWaitForever(IntervalTimes times) {
    for (;;) {
        RunPass(times);
        detail::WaitForHost(0);
    }
}

void RunScript() { PassAndWaitForever(SeedIntervalTimes()); }

void AttachModule(void* module) {
    Host.scriptRegister(module, &RunScript);
    Host.keyboardHandlerRegister(&RecordKeyEvent);
}

void DetachModule(void* module) {
    Host.scriptUnregister(module);
    Host.keyboardHandlerUnregister(&RecordKeyEvent);
}

namespace {

// Every member of State back to its load value, made now from the settings stored, but for the
// reload key's own state, which takes the value given. Copied from a fresh one rather than moved:
// a copy keeps the lists' buffers, as clearing them would, so a roster that had grown before a
// reload grows back without allocating.
void ResetState(const ReloadState& reload) {
    ScriptState fresh;
    fresh.reload = reload;
    State = fresh;
}

}  // namespace

void ResetToLoadValues() { ResetState(State.reload); }

void LoadModule() {
    ReadSettings(Host.getProfileInt);
    ResetKeyboardState();
    ResetState(ReloadState{});
}

}  // namespace wm
