// The ragdoll upkeep: the fall it knocks a stumbling drunk player down with.
#pragma once

#include <cstdint>

namespace wm {

// The stumble fall's stay-down time and second duration (ms), as the fall native takes them.
inline constexpr int32_t StumbleFallStayDownMs = 1000;
inline constexpr int32_t StumbleFallSecondMs = 3000;

}  // namespace wm
