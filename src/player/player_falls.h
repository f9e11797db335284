// The player's fall timers: one counter and its threshold(s) for each situation the player can
// fall in. Walking and running share the counter of their drunkenness level and keep a threshold
// each. Module state, touched only on the script thread.
#pragma once

#include <cstdint>

namespace wm {

extern int32_t HorseFallCounter;
extern int32_t HorseFallThreshold;
extern int32_t BarFallCounter;
extern int32_t BarFallThreshold;
extern int32_t ModerateFallCounter;
extern int32_t ModerateWalkThreshold;
extern int32_t ModerateRunThreshold;
extern int32_t VeryDrunkFallCounter;
extern int32_t VeryDrunkWalkThreshold;
extern int32_t VeryDrunkRunThreshold;

}  // namespace wm
