// The drunk player vomits now and then, bracing against a wall where the ground in front slopes
// or steps and bent over where it is level.
#include "player/player_vomiting.h"

#include <cstdint>

#include "config/settings.h"
#include "host/tick_count.h"
#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

namespace {

struct Animation {
    const char* dictionary;
    const char* clip;
};

constexpr Animation PukeAnimation{PukeDictionary, PukeClip};
constexpr Animation BraceWallAnimation{BraceWallDictionary, BraceWallClip};

// The point ahead of the ped whose ground is compared with the ground under it.
constexpr float ProbeAheadX = 0.23f;
constexpr float ProbeAheadY = 0.63f;
// A step between the two ground heights at least this big means uneven ground.
constexpr double UnevenGroundStep = 0.02;

// Nothing may hold the player back: ready, in neither busy state, not riding, in none of the
// other two states, and away from every bar counter.
bool MayVomit(const PlayerSample& player) {
    return Call(native::PlayerReadyA, player.id) != 0 && !PedTest(native::PedStateA, player.ped) &&
           !PedTest(native::PedStateB, player.ped) && !PedTest(native::PedIsRiding, player.ped) &&
           !PedTest(native::PedStateD, player.ped) && !PedTest(native::PedStateC, player.ped) &&
           player.clearOfBarCounters;
}

// Level ground in front of the ped: bent over. Otherwise: braced against a wall. Where a probe
// finds no ground, the height under the ped falls back to the ped's own height and the height
// ahead to the one under the ped, so missing ground counts as level.
Animation ChooseAnimation(Ped ped) {
    const Vector3 p = GetPedPosition(ped, 0, 0);
    const float underPed = GetGroundHeight(p.x, p.y, p.z, 1, p.z);
    const Vector3 q = GetOffsetFromPed(ped, ProbeAheadX, ProbeAheadY);
    const float ahead = GetGroundHeight(q.x, q.y, q.z, 0, underPed);
    const float step = GetDistance(0.0f, 0.0f, ahead, 0.0f, 0.0f, underPed);
    return static_cast<double>(step) >= UnevenGroundStep ? BraceWallAnimation : PukeAnimation;
}

}  // namespace

void UpdatePlayerVomiting(PlayerVomitState& vomiting, const PlayerSample& player) {
    const float d = player.drunkenness;
    TickTimer* timer;
    const DrunkLevelSettings* level;
    if (d >= VeryDrunkFrom) {
        timer = &vomiting.very;
        level = &VERY_DRUNK;
    } else if (d >= ModeratelyDrunkFrom) {
        timer = &vomiting.moderate;
        level = &MODERATELY_DRUNK;
    } else {
        return;  // sober enough, or not a number
    }

    if (!MayVomit(player)) return;

    CountTick(timer->counter);
    if (timer->counter <= timer->threshold) return;

    // The next threshold is drawn now, even if the animation turns out not to be ready yet.
    timer->threshold = RandomInt(level->MIN_TIME_START_VOMITING, level->MAX_TIME_START_VOMITING);
    const int32_t durationMs = RandomInt(level->MIN_TIME_VOMITING, level->MAX_TIME_VOMITING);
    const Animation anim = ChooseAnimation(player.ped);

    Call(native::RequestAnimDict, anim.dictionary);
    if (Call(native::AnimDictLoaded, anim.dictionary) == 0) return;  // try again later

    const SpeechLine record = MakeSpeechLine(VomitLine, nullptr, HashName("speech_params_force"));
    PlaySpeechLine(GetPlayerPed(), record);
    PlayAnimation(GetPlayerPed(), anim.dictionary, anim.clip, durationMs);
    timer->counter = 0;
}

}  // namespace wm
