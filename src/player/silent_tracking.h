// Silent tracking: the latch the loop's drunk tick ages and the tests look at.
#pragma once

#include <cstdint>

namespace wm {

// Set while the player is in the tracking state and for a few drunk ticks after; while set, the
// silent line plays on every bartender in every unsuspended pass.
extern bool SilentTrackingLatch;
// Drunk ticks counted while the latch was set; the latch clears when this passes 5.
extern int32_t SilentTrackingLatchAge;

}  // namespace wm
