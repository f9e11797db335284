// Silent tracking: the latch the loop's drunk tick ages and the tests look at (State.tracking).
#pragma once

#include <cstdint>

namespace wm {

struct SilentTrackingState {
    // Set while the player is in the tracking state and for a few drunk ticks after; while set,
    // the silent line plays on every bartender in every unsuspended pass.
    bool latched = false;
    // Drunk ticks counted while the latch was set; the latch clears when this passes 5.
    int32_t latchAge = 0;

    friend bool operator==(const SilentTrackingState&, const SilentTrackingState&) = default;
};

}  // namespace wm
