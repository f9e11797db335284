// What the loop samples of the player at the start of each unsuspended pass; every player section
// reads the most recent sample.
#pragma once

#include <cstdint>

#include "host/natives.h"

namespace wm {

struct PlayerSample {
    int32_t id = 0;
    Ped ped = 0;
    float drunkenness = 0.0f;
    bool clearOfBarCounters = false;
    // The drunk-level global as read this pass, converted numerically from its unsigned 64-bit
    // value.
    float drunkLevel = 0.0f;
    // The player's height above the ground, measured at the end of the tracking section of each
    // unsuspended pass and read by the next pass's steering and air-ragdoll checks.
    float heightAboveGround = 0.0f;

    friend bool operator==(const PlayerSample&, const PlayerSample&) = default;
};

}  // namespace wm
