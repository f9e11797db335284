// The drunk player falls down at random intervals: riding, at a bar counter, or on foot walking
// or running, each situation on its own timer. A timer counts qualifying drunk ticks; once the
// count goes past its threshold the player falls, a new threshold is drawn and the count restarts.
#include "player/player_falls.h"

#include <cstdint>

#include "config/settings.h"
#include "host/tick_count.h"
#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

namespace {

// One situation's timings: the range a new threshold is drawn from, the stay-down range (ms),
// and whether it is the bar-counter fall (prepared by an extra call, and silent).
struct FallTimings {
    int32_t minTime;
    int32_t maxTime;
    int32_t stayDownMin;
    int32_t stayDownMax;
    bool atBarCounter;
};

// One of the two exclamations, half and half, forced to the front of the mix.
void PlayFallExclamation(Ped ped) {
    const int32_t roll = RandomInt(0, 100000);
    const char* line = roll >= 50000 ? FallGaspLine : FallJumpLine;
    const SpeechLine record = MakeSpeechLine(line, nullptr, HashName("speech_params_force_frontend"));
    PlaySpeechLine(ped, record);
}

void Fall(Ped ped, int32_t& threshold, const FallTimings& t) {
    threshold = RandomInt(t.minTime, t.maxTime);
    const int32_t stayDownMs = RandomInt(t.stayDownMin, t.stayDownMax);
    if (t.atBarCounter) Call(native::BeforeBarFall, ped, 0, 0);
    RequestFall(ped, stayDownMs, 0);
    if (!t.atBarCounter) PlayFallExclamation(ped);
}

// Walking and running share one counter; the gait of this tick picks the threshold it is
// compared with, and only that threshold is redrawn by the fall.
void CountOnFoot(OnFootTimer& timer, const DrunkLevelSettings& s, const PlayerSample& player) {
    CountTick(timer.counter);
    const bool running = PedTest(native::PedIsRunningA, player.ped) || PedTest(native::PedIsRunningB, player.ped);
    if (!running) {
        if (timer.counter > timer.walkThreshold) {
            Fall(player.ped, timer.walkThreshold, {s.MIN_TIME, s.MAX_TIME, s.STAY_DOWN_MIN, s.STAY_DOWN_MAX, false});
            timer.counter = 0;
        }
    } else if (timer.counter > timer.runThreshold) {
        Fall(player.ped, timer.runThreshold,
             {s.MIN_TIME_RUNNING, s.MAX_TIME_RUNNING, s.STAY_DOWN_MIN_RUN, s.STAY_DOWN_MAX_RUN, false});
        timer.counter = 0;
    }
}

// On foot means not busy in either ped state, not riding, not in the third state, and away from
// every bar counter.
bool IsFreeOnFoot(const PlayerSample& player) {
    return !PedTest(native::PedStateA, player.ped) && !PedTest(native::PedStateB, player.ped) &&
           !PedTest(native::PedIsRiding, player.ped) && !PedTest(native::PedStateC, player.ped) &&
           player.clearOfBarCounters;
}

}  // namespace

void UpdatePlayerFalls(PlayerFallState& falls, const PlayerSample& player) {
    if (!GENERAL.ENABLE_FALLING) return;
    const float d = player.drunkenness;

    // Riding.
    if (PedTest(native::PedIsRiding, player.ped) && d >= ModeratelyDrunkFrom) {
        CountTick(falls.horse.counter);
        if (falls.horse.counter > falls.horse.threshold) {
            Fall(player.ped, falls.horse.threshold,
                 {ON_HORSE.MIN_TIME, ON_HORSE.MAX_TIME, ON_HORSE.STAY_DOWN_MIN, ON_HORSE.STAY_DOWN_MAX, false});
            falls.horse.counter = 0;
        }
    }

    // At a bar counter, whether riding or not. The level is compared in double precision, so a
    // drunkenness of exactly 0.91f (a little above 0.91) already counts.
    if (GENERAL.ENABLE_FALLING_BEHIND_BAR && static_cast<double>(d) > 0.91 && !player.clearOfBarCounters &&
        !PedTest(native::PedStateB, player.ped) && !PedTest(native::PedStateA, player.ped)) {
        CountTick(falls.bar.counter);
        if (falls.bar.counter > falls.bar.threshold) {
            Fall(player.ped, falls.bar.threshold, {VERY_DRUNK.MIN_TIME_BAR, VERY_DRUNK.MAX_TIME_BAR, VERY_DRUNK.STAY_DOWN_MIN,
                                       VERY_DRUNK.STAY_DOWN_MAX, true});
            falls.bar.counter = 0;
        }
    }

    // On foot, moderately drunk.
    if (d >= ModeratelyDrunkFrom && d < VeryDrunkFrom && IsFreeOnFoot(player)) {
        CountOnFoot(falls.moderate, MODERATELY_DRUNK, player);
        return;
    }

    // On foot, very drunk: the same boundary, so a drunkenness is never both.
    if (d >= VeryDrunkFrom && IsFreeOnFoot(player)) CountOnFoot(falls.very, VERY_DRUNK, player);
}

}  // namespace wm
