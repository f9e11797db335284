// Drunk bystanders fall now and then: each on the roster counts the drunk ticks it was eligible
// for, and falls once the count passes its threshold.
#include "bystanders/bystander_falls.h"

#include "bystanders/roster.h"
#include "config/settings.h"
#include "host/tick_count.h"
#include "host/wrappers.h"

namespace wm {

namespace {

// In the moving-only mode only a moving bystander counts, whatever state it is in; otherwise any
// bystander counts that is in neither of the two states.
bool CountsTowardsFall(Ped ped) {
    if (AI_GENERAL.FALL_WHEN_MOVING_ONLY) return BystanderIsMoving(ped);
    return !PedTest(native::PedStateA, ped) && !PedTest(native::PedStateB, ped);
}

}  // namespace

void UpdateBystanderFalls(RosterState& roster) {
    if (!AI_GENERAL.ENABLE_AI_FALL) return;
    for (Bystander& b : roster.bystanders) {
        if (!CountsTowardsFall(b.ped)) continue;
        CountTick(b.fallCounter);
        if (b.fallCounter <= b.fallThreshold) continue;

        const AiDrunkLevelSettings& timings = BystanderTimings(b.ped);
        b.fallThreshold = RandomInt(timings.MIN_TIME, timings.MAX_TIME);
        const int32_t stayDownMs = RandomInt(timings.STAY_DOWN_MIN, timings.STAY_DOWN_MAX);
        RequestFall(b.ped, stayDownMs, 0);
        b.fallCounter = 0;
    }
}

}  // namespace wm
