// The dining check: the game is told about saloon dining while the player is busy.
#pragma once

#include "player/player_sample.h"

namespace wm {

// On the dining tick.
void RunDiningCheck(const PlayerSample& player);

}  // namespace wm
