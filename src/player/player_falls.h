// The player's fall timers: one counter and its threshold(s) for each situation the player can
// fall in. Walking and running share the counter of their drunkenness level and keep a threshold
// each. Module state (State.falls), touched only on the script thread.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "config/load_value.h"
#include "host/tick_count.h"
#include "player/player_sample.h"

namespace wm {

// What the player exclaims on falling anywhere but at a bar counter, half and half.
inline constexpr const char* FallJumpLine = "JUMP";
inline constexpr const char* FallGaspLine = "GASP_SURPRISED";

// On foot: one counter, and the threshold of each gait.
struct OnFootTimer {
    int32_t counter = 0;
    int32_t walkThreshold = 0;
    int32_t runThreshold = 0;

    friend bool operator==(const OnFootTimer&, const OnFootTimer&) = default;
};

// The first threshold of each situation is its MIN_TIME setting; later ones are drawn.
struct PlayerFallState {
    TickTimer horse{.threshold = FromSetting(ON_HORSE.MIN_TIME)};
    TickTimer bar{.threshold = FromSetting(VERY_DRUNK.MIN_TIME_BAR)};
    OnFootTimer moderate{.walkThreshold = FromSetting(MODERATELY_DRUNK.MIN_TIME),
                         .runThreshold = FromSetting(MODERATELY_DRUNK.MIN_TIME_RUNNING)};
    OnFootTimer very{.walkThreshold = FromSetting(VERY_DRUNK.MIN_TIME),
                     .runThreshold = FromSetting(VERY_DRUNK.MIN_TIME_RUNNING)};

    friend bool operator==(const PlayerFallState&, const PlayerFallState&) = default;
};

// On the drunk tick, while the player is ready, after the bystanders.
void UpdatePlayerFalls(PlayerFallState& falls, const PlayerSample& player);

}  // namespace wm
