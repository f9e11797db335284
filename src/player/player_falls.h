// The player's fall timers: one counter and its threshold(s) for each situation the player can
// fall in. Walking and running share the counter of their drunkenness level and keep a threshold
// each. Module state (State.falls), touched only on the script thread.
#pragma once

#include <cstdint>

#include "config/settings.h"
#include "host/load_value.h"
#include "host/tick_count.h"

namespace wm {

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

}  // namespace wm
