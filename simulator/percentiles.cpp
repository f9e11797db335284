#include "simulator/percentiles.h"

#include <algorithm>
#include <cmath>

namespace wm::sim {

namespace {

// Percentile of values already in order.
double PercentileOfSorted(const std::vector<double>& values, double share) {
    const double rank = std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(rank));
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - static_cast<double>(below));
}

}  // namespace

double Percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    return PercentileOfSorted(values, share);
}

Spread SpreadOf(const std::vector<double>& values) {
    Spread s;
    s.n = static_cast<int>(values.size());
    if (values.empty()) return s;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    s.median = PercentileOfSorted(sorted, 0.5);
    s.low = PercentileOfSorted(sorted, 0.1);
    s.high = PercentileOfSorted(sorted, 0.9);
    return s;
}

bool BeyondSpread(const Spread& a, const Spread& b) {
    if (a.n == 0 || b.n == 0) return false;
    const bool bOutsideA = b.median < a.low || b.median > a.high;
    const bool aOutsideB = a.median < b.low || a.median > b.high;
    return bOutsideA && aOutsideB;
}

}  // namespace wm::sim
