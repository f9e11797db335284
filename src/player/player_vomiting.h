// The player's vomiting timers, one counter and threshold per drunkenness level. Module state
// (State.vomiting), touched only on the script thread.
#pragma once

#include "config/settings.h"
#include "config/load_value.h"
#include "host/tick_count.h"
#include "player/player_sample.h"

namespace wm {

// The first threshold of each level is its MIN_TIME_START_VOMITING setting; later ones are drawn.
struct PlayerVomitState {
    TickTimer moderate{.threshold = FromSetting(MODERATELY_DRUNK.MIN_TIME_START_VOMITING)};
    TickTimer very{.threshold = FromSetting(VERY_DRUNK.MIN_TIME_START_VOMITING)};

    friend bool operator==(const PlayerVomitState&, const PlayerVomitState&) = default;
};

// On the vomit tick, while the player is ready and vomiting is on.
void UpdatePlayerVomiting(PlayerVomitState& vomiting, const PlayerSample& player);

}  // namespace wm
