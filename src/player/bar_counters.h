// The bar counter spots, shared with the simulator.
#pragma once

#include <span>

#include "host/natives.h"

namespace wm {

// The bar counter spots, in the order the test walks them.
std::span<const Vector3> BarCounterSpotList();

// Whether the ped stands at none of the spots; the loop samples it for the player each pass.
bool IsClearOfBarCounters(Ped ped);

}  // namespace wm
