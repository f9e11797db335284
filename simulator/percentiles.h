// The spread of a figure over many evenings: its median and the 10th to 90th percentile, the range
// eight evenings in ten fall in. One seed's evening is a draw, not the answer; the spread tells a
// real difference between two settings files from luck.
#pragma once

#include <vector>

namespace wm::sim {

// The value below which `share` (0 to 1) of `values` lie, interpolated linearly between the two
// nearest ranks (the first value for 0, the last for 1). `values` must not be empty.
double Percentile(std::vector<double> values, double share);

struct Spread {
    int n = 0;  // evenings that have the figure at all (a mean interval needs two events)
    double median = 0, low = 0, high = 0;  // low: 10th percentile, high: 90th
};
Spread SpreadOf(const std::vector<double>& values);

// Whether going from `a` to `b` is a change larger than the spread: each median lies outside the
// other's 10th to 90th percentile range.
bool BeyondSpread(const Spread& a, const Spread& b);

}  // namespace wm::sim
