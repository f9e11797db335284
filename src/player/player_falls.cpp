// The drunk player falls down at random intervals: riding, at a bar counter, or on foot walking
// or running, each situation on its own timer. A timer counts qualifying drunk ticks; once the
// count goes past its threshold the player falls, a new threshold is drawn and the count restarts.
#include "player/player_falls.h"

#include <cstdint>

#include "config/settings.h"
#include "host/script.h"
#include "host/tick_count.h"
#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

int32_t HorseFallCounter = 0;
int32_t HorseFallThreshold = 0;
int32_t BarFallCounter = 0;
int32_t BarFallThreshold = 0;
int32_t ModerateFallCounter = 0;
int32_t ModerateWalkThreshold = 0;
int32_t ModerateRunThreshold = 0;
int32_t VeryDrunkFallCounter = 0;
int32_t VeryDrunkWalkThreshold = 0;
int32_t VeryDrunkRunThreshold = 0;

void ResetPlayerFallState() {
    HorseFallCounter = 0;
    HorseFallThreshold = ON_HORSE.MIN_TIME;
    BarFallCounter = 0;
    BarFallThreshold = VERY_DRUNK.MIN_TIME_BAR;
    ModerateFallCounter = 0;
    ModerateWalkThreshold = MODERATELY_DRUNK.MIN_TIME;
    ModerateRunThreshold = MODERATELY_DRUNK.MIN_TIME_RUNNING;
    VeryDrunkFallCounter = 0;
    VeryDrunkWalkThreshold = VERY_DRUNK.MIN_TIME;
    VeryDrunkRunThreshold = VERY_DRUNK.MIN_TIME_RUNNING;
}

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

// "JUMP" or "GASP_SURPRISED", half and half, forced to the front of the mix.
void PlayFallExclamation() {
    const int32_t roll = RandomInt(0, 100000);
    const char* line = roll >= 50000 ? "GASP_SURPRISED" : "JUMP";
    const SpeechLine record = MakeSpeechLine(line, nullptr, HashName("speech_params_force_frontend"));
    PlaySpeechLine(PlayerPed, record);
}

void Fall(int32_t& threshold, const FallTimings& t) {
    threshold = RandomInt(t.minTime, t.maxTime);
    const int32_t stayDownMs = RandomInt(t.stayDownMin, t.stayDownMax);
    if (t.atBarCounter) Call(native::BeforeBarFall, PlayerPed, 0, 0);
    RequestFall(PlayerPed, stayDownMs, 0);
    if (!t.atBarCounter) PlayFallExclamation();
}

// Walking and running share one counter; the gait of this tick picks the threshold it is
// compared with, and only that threshold is redrawn by the fall.
void CountOnFoot(int32_t& counter, int32_t& walkThreshold, int32_t& runThreshold, const DrunkLevelSettings& s) {
    CountTick(counter);
    const bool running = PedTest(native::PedIsRunningA, PlayerPed) || PedTest(native::PedIsRunningB, PlayerPed);
    if (!running) {
        if (counter > walkThreshold) {
            Fall(walkThreshold, {s.MIN_TIME, s.MAX_TIME, s.STAY_DOWN_MIN, s.STAY_DOWN_MAX, false});
            counter = 0;
        }
    } else if (counter > runThreshold) {
        Fall(runThreshold, {s.MIN_TIME_RUNNING, s.MAX_TIME_RUNNING, s.STAY_DOWN_MIN_RUN, s.STAY_DOWN_MAX_RUN, false});
        counter = 0;
    }
}

// On foot means not busy in either ped state, not riding, not in the third state, and away from
// every bar counter.
bool IsFreeOnFoot() {
    return !PedTest(native::PedStateA, PlayerPed) && !PedTest(native::PedStateB, PlayerPed) &&
           !PedTest(native::PedIsRiding, PlayerPed) && !PedTest(native::PedStateC, PlayerPed) && ClearOfBarCounters;
}

}  // namespace

void UpdatePlayerFalls() {
    if (!GENERAL.ENABLE_FALLING) return;
    const float d = PlayerDrunkenness;

    // Riding.
    if (PedTest(native::PedIsRiding, PlayerPed) && d >= ModeratelyDrunkFrom) {
        CountTick(HorseFallCounter);
        if (HorseFallCounter > HorseFallThreshold) {
            Fall(HorseFallThreshold,
                 {ON_HORSE.MIN_TIME, ON_HORSE.MAX_TIME, ON_HORSE.STAY_DOWN_MIN, ON_HORSE.STAY_DOWN_MAX, false});
            HorseFallCounter = 0;
        }
    }

    // At a bar counter, whether riding or not. The level is compared in double precision, so a
    // drunkenness of exactly 0.91f (a little above 0.91) already counts.
    if (GENERAL.ENABLE_FALLING_BEHIND_BAR && static_cast<double>(d) > 0.91 && !ClearOfBarCounters &&
        !PedTest(native::PedStateB, PlayerPed) && !PedTest(native::PedStateA, PlayerPed)) {
        CountTick(BarFallCounter);
        if (BarFallCounter > BarFallThreshold) {
            Fall(BarFallThreshold, {VERY_DRUNK.MIN_TIME_BAR, VERY_DRUNK.MAX_TIME_BAR, VERY_DRUNK.STAY_DOWN_MIN,
                                    VERY_DRUNK.STAY_DOWN_MAX, true});
            BarFallCounter = 0;
        }
    }

    // On foot, moderately drunk.
    if (d >= ModeratelyDrunkFrom && d < VeryDrunkFrom && IsFreeOnFoot()) {
        CountOnFoot(ModerateFallCounter, ModerateWalkThreshold, ModerateRunThreshold, MODERATELY_DRUNK);
        return;
    }

    // On foot, very drunk: the same boundary, so a drunkenness is never both.
    if (d >= VeryDrunkFrom && IsFreeOnFoot()) {
        CountOnFoot(VeryDrunkFallCounter, VeryDrunkWalkThreshold, VeryDrunkRunThreshold, VERY_DRUNK);
    }
}

}  // namespace wm
