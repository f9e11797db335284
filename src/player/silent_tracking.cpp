// Silent tracking: a silent line on the bartenders while the player is in a certain state and for
// a few drunk ticks after.
#include "player/silent_tracking.h"

#include "bystanders/roster.h"
#include "host/wrappers.h"

namespace wm {

namespace {

// Drunk ticks a latch survives: it clears when its age passes this.
inline constexpr int32_t LatchLifetimeTicks = 5;

}  // namespace

void RunSilentTracking(SilentTrackingState& tracking, const PlayerSample& player, const RosterState& roster) {
    if (PedTest(native::PedStateA, player.ped)) {
        tracking.latched = true;
    } else if (!tracking.latched) {
        return;
    }
    const SpeechLine record =
        MakeSpeechLine(SilentTrackingLine, nullptr, HashName("speech_params_force_frontend"));
    // The same record serves every bartender.
    const std::vector<Ped>& bartenders = roster.bartenders;
    for (size_t i = 0; i < bartenders.size(); ++i) PlaySpeechLine(bartenders[i], record);
}

void AgeSilentTrackingLatch(SilentTrackingState& tracking) {
    if (!tracking.latched) return;
    ++tracking.latchAge;
    if (tracking.latchAge > LatchLifetimeTicks) {
        tracking.latched = false;
        tracking.latchAge = 0;
    }
}

}  // namespace wm
