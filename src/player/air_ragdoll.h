// The air ragdoll: a ped switch for a player high above the ground and for bystanders in a certain
// state.
#pragma once

#include <cstdint>

namespace wm {

// The ped switch the air ragdoll turns on.
inline constexpr int32_t AirRagdollSwitch = 225;

}  // namespace wm
