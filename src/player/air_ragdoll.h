// The air ragdoll: a ped switch for a player high above the ground and for bystanders in a certain
// state.
#pragma once

#include <cstdint>

#include "bystanders/roster.h"
#include "player/player_sample.h"

namespace wm {

// The ped switch the air ragdoll turns on.
inline constexpr int32_t AirRagdollSwitch = 225;

// Every unsuspended pass, after the tracking; measures the player's height into the sample for the
// next pass.
void RunAirRagdoll(PlayerSample& player, const RosterState& roster);

}  // namespace wm
