// Silent tracking (a silent line on the bartenders while the player is in a certain state and a
// little after), the air ragdoll (ped switch 225 for a player high above the ground and for
// bystanders in a certain state) and the height measurement the next pass reads.
#include "player/silent_tracking.h"

#include "bystanders/roster.h"
#include "config/settings.h"
#include "host/script.h"
#include "host/wrappers.h"

namespace wm {

bool SilentTrackingLatch = false;
int32_t SilentTrackingLatchAge = 0;

void ResetSilentTrackingState() {
    SilentTrackingLatch = false;
    SilentTrackingLatchAge = 0;
}

namespace {

inline constexpr int32_t AirRagdollSwitch = 225;
// Drunk ticks a latch survives: it clears when its age passes this.
inline constexpr int32_t LatchLifetimeTicks = 5;
inline constexpr double AirHeight = 0.8;

}  // namespace

void RunSilentTracking() {
    if (PedTest(native::PedStateA, PlayerPed)) {
        SilentTrackingLatch = true;
    } else if (!SilentTrackingLatch) {
        return;
    }
    const SpeechLine record =
        MakeSpeechLine("SILENT_TRACKING_DRAW_PATH", nullptr, HashName("speech_params_force_frontend"));
    // The same record serves every bartender.
    for (size_t i = 0; i < BartenderPeds.size(); ++i) PlaySpeechLine(BartenderPeds[i], record);
}

void RunAirRagdoll() {
    // The height is last pass's; compared widened, so the float nearest 0.8 (just above it) counts.
    if (GENERAL.AIR_RAGDOLL && PedTest(native::PedStateB, PlayerPed) &&
        static_cast<double>(HeightAboveGround) > AirHeight)
        SetPedSwitch(PlayerPed, AirRagdollSwitch);

    for (size_t i = 0; i < BystanderPeds.size(); ++i) {
        const Ped ped = BystanderPeds[i];
        if (PedTest(native::PedStateB, ped) && Call(native::PedStateE, ped, 1) != 0)
            SetPedSwitch(ped, AirRagdollSwitch);
    }

    // Where the probe finds no ground the output keeps the ped's own z, so the height reads 0.
    const Vector3 p = GetPedPosition(PlayerPed, 1, 1);
    const float ground = GetGroundHeight(p.x, p.y, p.z, 1, p.z);
    HeightAboveGround = p.z - ground;
}

void AgeSilentTrackingLatch() {
    if (!SilentTrackingLatch) return;
    ++SilentTrackingLatchAge;
    if (SilentTrackingLatchAge > LatchLifetimeTicks) {
        SilentTrackingLatch = false;
        SilentTrackingLatchAge = 0;
    }
}

}  // namespace wm
