// Drunk bystanders fall now and then: each on the roster counts the drunk ticks it was eligible
// for, and falls once the count passes its threshold.
#include "bystanders/roster.h"
#include "config/settings.h"
#include "host/script.h"
#include "host/script_state.h"
#include "host/tick_count.h"
#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

namespace {

// In the moving-only mode only a moving bystander counts, whatever state it is in; otherwise any
// bystander counts that is in neither of the two states.
bool CountsTowardsFall(Ped ped) {
    if (AI_GENERAL.FALL_WHEN_MOVING_ONLY) return BystanderIsMoving(ped);
    return !PedTest(native::PedStateA, ped) && !PedTest(native::PedStateB, ped);
}

// The timings by how drunk the bystander is now. A bystander that has sobered below the roster's
// bar but is still listed falls with the moderate timings.
const AiDrunkLevelSettings& FallTimings(Ped ped) {
    const double drunkenness = GetPedDrunkenness(ped);
    return drunkenness >= VeryDrunkFrom ? AI_VERY_DRUNK : AI_MODERATELY_DRUNK;
}

}  // namespace

void UpdateBystanderFalls() {
    if (!AI_GENERAL.ENABLE_AI_FALL) return;
    for (Bystander& b : State.roster.bystanders) {
        if (!CountsTowardsFall(b.ped)) continue;
        CountTick(b.fallCounter);
        if (b.fallCounter <= b.fallThreshold) continue;

        const AiDrunkLevelSettings& timings = FallTimings(b.ped);
        b.fallThreshold = RandomInt(timings.MIN_TIME, timings.MAX_TIME);
        const int32_t stayDownMs = RandomInt(timings.STAY_DOWN_MIN, timings.STAY_DOWN_MAX);
        RequestFall(b.ped, stayDownMs, 0);
        b.fallCounter = 0;
    }
}

}  // namespace wm
