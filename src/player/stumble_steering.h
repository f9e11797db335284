// What the steering section shares with the simulator: the places that give a drunk player a ped
// switch, and the switch.
#pragma once

#include <span>

#include "host/natives.h"

namespace wm {

// The positions whose place ids a drunk player's place id is compared with, in the order asked.
std::span<const Vector3> SwitchPlaceList();

// The ped switch a drunk player gets at one of those places.
inline constexpr int32_t PlaceSwitch = 1;

}  // namespace wm
