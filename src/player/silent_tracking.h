// Silent tracking: the latch the loop's drunk tick ages and the tests look at (State.tracking).
#pragma once

#include <cstdint>

#include "bystanders/roster.h"
#include "player/player_sample.h"

namespace wm {

// The silent line the bartenders get while the latch is set.
inline constexpr const char* SilentTrackingLine = "SILENT_TRACKING_DRAW_PATH";

struct SilentTrackingState {
    // Set while the player is in the tracking state and for a few drunk ticks after; while set,
    // the silent line plays on every bartender in every unsuspended pass.
    bool latched = false;
    // Drunk ticks counted while the latch was set; the latch clears when this passes 5.
    int32_t latchAge = 0;

    friend bool operator==(const SilentTrackingState&, const SilentTrackingState&) = default;
};

// Every unsuspended pass: sets the latch while the player is in the tracking state and, while it is
// set, plays the silent line on every bartender.
void RunSilentTracking(SilentTrackingState& tracking, const PlayerSample& player, const RosterState& roster);

// On the drunk tick: the latch ages and clears once it has lasted its drunk ticks.
void AgeSilentTrackingLatch(SilentTrackingState& tracking);

}  // namespace wm
