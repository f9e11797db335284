#pragma once

#include <span>

#include "host/natives.h"

namespace wm {

// The positions whose place ids a drunk player's place id is compared with, in the order asked.
std::span<const Vector3> SwitchPlaceList();

}  // namespace wm
