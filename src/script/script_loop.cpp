// The script loop: the player sample, the pass with its five interval blocks, and the module's
// load, attach and detach. RunScript seeds the interval times from the game timer, then passes and
// waits, for ever.
#include "config/settings.h"
#include "host/keyboard.h"
#include "host/reload.h"
#include "host/script.h"
#include "host/script_state.h"
#include "host/wrappers.h"

namespace wm {

constinit ScriptState State;

uint64_t ReadGlobal(int32_t index) {
    const uint64_t* slot = Host.getGlobalPtr(index);
    return slot ? *slot : 0u;
}

void WriteGlobal(int32_t index, uint64_t value) {
    if (uint64_t* slot = Host.getGlobalPtr(index)) *slot = value;
}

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
    player.clearOfBarCounters = IsClearOfBarCounters();
    player.id = Call(native::GetPlayerId);
    player.ped = GetPlayerPed();
    player.drunkenness = GetPedDrunkenness(player.ped);
    player.drunkLevel = static_cast<float>(ReadGlobal(DrunkLevelGlobalIndex));
    WriteGlobal(ClearedGlobalIndex, 0);
}

void RunDrunkTick() {
    UpdateDrunkSounds();
    AgeSilentTrackingLatch();
    RegulateDrunkenness();
    if (IsPlayerReady()) {
        UpdateBystanderFalls();
        UpdateBystanderVomiting();
        UpdatePlayerFalls();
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
    UpdateStumbleSteering();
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
                    UpdatePlayerVomiting();
                    times.vomit = GameTime();
                }
                if (ElapsedSince(times.dining) > DiningTickMs) {
                    RunDiningCheck();
                    times.dining = GameTime();
                }
                if (ElapsedSince(times.roster) > RosterTickMs) {
                    RefreshBystanderRoster();
                    times.roster = GameTime();
                }
                if (ElapsedSince(times.upkeep) > UpkeepTickMs) {
                    RunRagdollUpkeep();
                    times.upkeep = GameTime();
                }
            }
        }
        RunSilentTracking();
        RunAirRagdoll();
    }

    // A negative key code reads as a huge unsigned one and never counts as held.
    if (IsKeyDown(static_cast<uint32_t>(GENERAL.SING_KEY))) RunSinging();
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

void ResetToLoadValues() {
    // Copied from a fresh one rather than moved: a copy keeps the lists' buffers, as clearing them
    // would, so a roster that had grown before a reload grows back without allocating.
    const ScriptState fresh;
    State = fresh;
}

void LoadModule() {
    ReadSettings();
    ResetKeyboardState();
    ResetReloadState();
    ResetToLoadValues();
}

}  // namespace wm
