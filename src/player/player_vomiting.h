// The player's vomiting timers, one counter and threshold per drunkenness level. Module state
// (State.vomiting), touched only on the script thread.
#pragma once

#include "config/settings.h"
#include "host/load_value.h"
#include "host/tick_count.h"

namespace wm {

// The first threshold of each level is its MIN_TIME_START_VOMITING setting; later ones are drawn.
struct PlayerVomitState {
    TickTimer moderate{.threshold = FromSetting(MODERATELY_DRUNK.MIN_TIME_START_VOMITING)};
    TickTimer very{.threshold = FromSetting(VERY_DRUNK.MIN_TIME_START_VOMITING)};

    friend bool operator==(const PlayerVomitState&, const PlayerVomitState&) = default;
};

}  // namespace wm
