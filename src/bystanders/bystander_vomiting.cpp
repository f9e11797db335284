// Drunk bystanders vomit now and then, braced against a wall: each on the roster counts the drunk
// ticks it was eligible for, and vomits once the count passes its threshold and the animation is
// loaded.
#include "bystanders/bystander_vomiting.h"

#include "bystanders/roster.h"
#include "config/settings.h"
#include "host/tick_count.h"
#include "host/wrappers.h"

namespace wm {

namespace {

// A bystander in either state, or riding, never vomits; in the moving-only mode it must also move.
bool CountsTowardsVomiting(Ped ped) {
    if (PedTest(native::PedStateA, ped)) return false;
    if (PedTest(native::PedStateB, ped)) return false;
    if (PedTest(native::PedIsRiding, ped)) return false;
    return !AI_GENERAL.VOMIT_WHEN_MOVING_ONLY || BystanderIsMoving(ped);
}

// Asks for the brace-against-wall dictionary; true once the game has it loaded.
bool BraceWallDictionaryReady() {
    Call(native::RequestAnimDict, BraceWallDictionary);
    return Call(native::AnimDictLoaded, BraceWallDictionary) != 0;
}

}  // namespace

void UpdateBystanderVomiting(RosterState& roster) {
    if (!AI_GENERAL.ENABLE_AI_VOMITING) return;
    for (Bystander& b : roster.bystanders) {
        if (!CountsTowardsVomiting(b.ped)) continue;
        CountTick(b.vomitCounter);
        if (b.vomitCounter <= b.vomitThreshold) continue;

        const AiDrunkLevelSettings& timings = BystanderTimings(b.ped);
        // The next wait is drawn even when the dictionary is not there yet; the counter is kept, so
        // the bystander tries again once it passes the new threshold.
        b.vomitThreshold = RandomInt(timings.MIN_TIME_START_VOMITING, timings.MAX_TIME_START_VOMITING);
        if (!BraceWallDictionaryReady()) continue;

        const uint32_t params = HashName("speech_params_force");
        const int32_t durationMs = RandomInt(timings.MIN_TIME_VOMITING, timings.MAX_TIME_VOMITING);
        const SpeechLine line = MakeSpeechLine(VomitLine, nullptr, params);
        PlaySpeechLine(b.ped, line);
        PlayAnimation(b.ped, BraceWallDictionary, BraceWallClip, durationMs);
        b.vomitCounter = 0;
    }
}

}  // namespace wm
