// The bar counter spots, shared with the simulator.
#pragma once

#include <span>

#include "host/natives.h"

namespace wm {

// The bar counter spots, in the order the test walks them.
std::span<const Vector3> BarCounterSpotList();

}  // namespace wm
