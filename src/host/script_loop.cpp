#include "config/settings.h"
#include "host/keyboard.h"
#include "host/script.h"

namespace wm {

int32_t PlayerId = 0;
Ped PlayerPed = 0;
float PlayerDrunkenness = 0.0f;
bool ClearOfBarCounters = false;
float DrunkLevelSample = 0.0f;
float HeightAboveGround = 0.0f;

void ResetLoopState() {
    PlayerId = 0;
    PlayerPed = 0;
    PlayerDrunkenness = 0.0f;
    ClearOfBarCounters = false;
    DrunkLevelSample = 0.0f;
    HeightAboveGround = 0.0f;
}

uint64_t ReadGlobal(int32_t index) {
    const uint64_t* slot = Host.getGlobalPtr(index);
    return slot ? *slot : 0u;
}

void WriteGlobal(int32_t index, uint64_t value) {
    if (uint64_t* slot = Host.getGlobalPtr(index)) *slot = value;
}

bool IsPlayerReady() {
    return Call(native::PlayerReadyA, PlayerId) != 0 && Call(native::PlayerReadyB) == 0;
}

namespace {

// Game time since a block last ran. The timer is a 32-bit millisecond count that may wrap; the
// difference is taken modulo 2^32 and read as signed, so it stays right across the wrap.
int32_t ElapsedSince(int32_t last) {
    const uint32_t now = static_cast<uint32_t>(GameTime());
    return static_cast<int32_t>(now - static_cast<uint32_t>(last));
}

// The last-run game times of the five interval blocks. They live as long as the loop does.
struct IntervalTicks {
    int32_t LastDrunkTick;
    int32_t LastVomitTick;
    int32_t LastDiningTick;
    int32_t LastRosterTick;
    int32_t LastUpkeepTick;
};

inline constexpr int32_t DrunkTickMs = 1003;
inline constexpr int32_t VomitTickMs = 1009;
inline constexpr int32_t DiningTickMs = 10;
inline constexpr int32_t RosterTickMs = 5023;
inline constexpr int32_t UpkeepTickMs = 506;

void SamplePlayer() {
    // The bar test still sees the previous pass's player ped: it runs before the ped is re-read.
    ClearOfBarCounters = IsClearOfBarCounters();
    PlayerId = Call(native::GetPlayerId);
    PlayerPed = GetPlayerPed();
    PlayerDrunkenness = GetPedDrunkenness(PlayerPed);
    DrunkLevelSample = static_cast<float>(ReadGlobal(DrunkLevelGlobalIndex));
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

void RunPass(IntervalTicks& t) {
    UpdateStumbleSteering();
    if (GENERAL.DISABLE_DRUNK_SCREEN_EFFECT != 0) Call(native::StopScreenEffect, "PlayerDrunk01");

    if (Call(native::IsSuspended) == 0) {
        SamplePlayer();
        if (GENERAL.ENABLE_DURING_MISSIONS || Call(native::IsMissionActive) == 0) {
            if (ElapsedSince(t.LastDrunkTick) > DrunkTickMs) {
                RunDrunkTick();
                t.LastDrunkTick = GameTime();
            }
            if (IsPlayerReady() && GENERAL.ENABLE_VOMITING) {
                if (ElapsedSince(t.LastVomitTick) > VomitTickMs) {
                    UpdatePlayerVomiting();
                    t.LastVomitTick = GameTime();
                }
                if (ElapsedSince(t.LastDiningTick) > DiningTickMs) {
                    RunDiningCheck();
                    t.LastDiningTick = GameTime();
                }
                if (ElapsedSince(t.LastRosterTick) > RosterTickMs) {
                    RefreshBystanderRoster();
                    t.LastRosterTick = GameTime();
                }
                if (ElapsedSince(t.LastUpkeepTick) > UpkeepTickMs) {
                    RunRagdollUpkeep();
                    t.LastUpkeepTick = GameTime();
                }
            }
        }
        RunSilentTracking();
        RunAirRagdoll();
    }

    // A negative key code reads as a huge unsigned one and never counts as held.
    if (IsKeyDown(static_cast<uint32_t>(GENERAL.SING_KEY))) RunSinging();
}

}  // namespace

void RunScript() {
    IntervalTicks ticks;
    ticks.LastDrunkTick = GameTime();
    ticks.LastVomitTick = GameTime();
    ticks.LastDiningTick = GameTime();
    ticks.LastRosterTick = GameTime();
    ticks.LastUpkeepTick = GameTime();
    for (;;) {
        RunPass(ticks);
        Host.scriptWait(0);
    }
}

void AttachModule(void* module) {
    Host.scriptRegister(module, &RunScript);
    Host.keyboardHandlerRegister(&RecordKeyEvent);
}

void DetachModule(void* module) {
    Host.scriptUnregister(module);
    Host.keyboardHandlerUnregister(&RecordKeyEvent);
}

void LoadModule() {
    ReadSettings();
    ResetLoopState();
    ResetKeyboardState();
    ResetDrunkennessRegulationState();
    ResetPlayerFallState();
    ResetDrunkSoundState();
    ResetPlayerVomitState();
    ResetSingingState();
    ResetSilentTrackingState();
    ResetRosterState();
}

}  // namespace wm
