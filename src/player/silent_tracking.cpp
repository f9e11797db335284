// Silent tracking: a silent line on the bartenders while the player is in a certain state and for
// a few drunk ticks after.
#include "player/silent_tracking.h"

#include "bystanders/roster.h"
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

// Drunk ticks a latch survives: it clears when its age passes this.
inline constexpr int32_t LatchLifetimeTicks = 5;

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

void AgeSilentTrackingLatch() {
    if (!SilentTrackingLatch) return;
    ++SilentTrackingLatchAge;
    if (SilentTrackingLatchAge > LatchLifetimeTicks) {
        SilentTrackingLatch = false;
        SilentTrackingLatchAge = 0;
    }
}

}  // namespace wm
