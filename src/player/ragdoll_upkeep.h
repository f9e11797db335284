// The ragdoll upkeep: the fall it knocks a stumbling drunk player down with.
#pragma once

#include <cstdint>

#include "player/player_sample.h"

namespace wm {

// The stumble fall's stay-down time and second duration (ms), as the fall native takes them.
inline constexpr int32_t StumbleFallStayDownMs = 1000;
inline constexpr int32_t StumbleFallSecondMs = 3000;

// On the upkeep tick.
void RunRagdollUpkeep(const PlayerSample& player);

}  // namespace wm
