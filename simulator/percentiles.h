// The spread of a figure over many evenings: its median and the 10th to 90th percentile, the range
// eight evenings in ten fall in. One seed's evening is a draw, not the answer; the spread tells a
// real difference between two settings files from luck.
#pragma once

#include <cstdint>
#include <optional>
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

namespace wm::sim {

// A 90% interval for a rate (amount per unit of exposure) measured over several evenings, and how
// it was had.
enum class IntervalMethod : uint8_t {
    // Between evenings: the rate of all evenings together (sum of amounts over sum of exposure),
    // with its standard error from how the evenings' own amounts stray from it, and Student's t
    // for the evenings less one. Honest for any amount (events or milliseconds down), and no
    // wider than the timers make it: their waits are drawn between MIN and MAX, far more regular
    // than a Poisson process.
    BetweenEvenings,
    // Exact Poisson (Gamma) interval for a count of events in the exposure time: used where too
    // few events or evenings came for the spread between evenings to say much. Wider than the
    // truth for timers (which are more regular than chance), never narrower.
    Poisson,
};
const char* IntervalMethodName(IntervalMethod m);  // "between evenings", "exact Poisson"

struct RateInterval {
    double low = 0, high = 0;  // amount per unit of exposure
    IntervalMethod method = IntervalMethod::BetweenEvenings;
};

// The interval for the rate of `amounts` over `exposures` (one pair an evening; evenings without
// exposure left out). `counts`: the amounts are counts of events, so the Poisson interval may stand
// in when there are fewer than 20 events or 4 evenings. None when there is no exposure at all, or
// when the amounts are not counts and fewer than two evenings came.
std::optional<RateInterval> RateInterval90(const std::vector<double>& amounts, const std::vector<double>& exposures,
                                           bool counts);

// The x at which the regularized lower incomplete gamma function P(a, x) reaches p (0 < p < 1, a > 0).
double GammaQuantile(double a, double p);

}  // namespace wm::sim
