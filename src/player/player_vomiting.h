// The player's vomiting timers, one counter and threshold per drunkenness level. Module state,
// touched only on the script thread.
#pragma once

#include <cstdint>

namespace wm {

extern int32_t ModerateVomitCounter;
extern int32_t ModerateVomitThreshold;
extern int32_t VeryVomitCounter;
extern int32_t VeryVomitThreshold;

}  // namespace wm
