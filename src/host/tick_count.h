// Counting ticks towards a threshold, the way every timer of the script counts.
#pragma once

#include <cstdint>
#include <limits>

namespace wm {

// One more tick on a counter. It stops at the largest value rather than wrapping into a negative
// number, so a threshold at the top of the range is simply never passed.
inline void CountTick(int32_t& counter) {
    if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// A count of ticks and the threshold it must pass.
struct TickTimer {
    int32_t counter = 0;
    int32_t threshold = 0;

    friend bool operator==(const TickTimer&, const TickTimer&) = default;
};

}  // namespace wm
