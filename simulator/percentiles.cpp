/*
 * Turns per-evening figures into summaries: percentiles, a median with its 10th to 90th percentile
 * range, a test of whether two such spreads part, and a 90% interval for a rate over several
 * evenings. Percentile and SpreadOf sort a copy and hand it to PercentileOfSorted, which
 * interpolates between neighbouring ranks. RateInterval90 chooses between an exact Poisson
 * interval, built on GammaQuantile (which bisects GammaP), and a between-evenings interval scaled
 * by T95. Nothing is kept between calls.
 */
#include "simulator/percentiles.h"

#include <algorithm>
#include <cmath>

namespace wm::sim {

namespace {

// Percentile of values already in order.
double PercentileOfSorted(const std::vector<double>& values, double share) {
    // Rank runs from 0 to size-1. For five values and share 0.9, rank = 3.6 and the result is v[3]
    // + 0.6 * (v[4] - v[3]). A share outside 0..1 is clamped, so it gives the first or last value.
    const double rank = std::clamp(share, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(std::floor(rank));
    // Keeps the upper index in range when the rank is the last index (share 1); the weight there
    // is 0, so the last value comes back.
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
    // No values: n stays 0 and the figures stay 0, which BeyondSpread reads as no change.
    if (values.empty()) return s;
    // The caller's values stay as they came; the copy is sorted once for all three percentiles.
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
    // Both sides must hold. With a at median 10 over 8 to 12 and b at 13 over 11 to 15, each
    // median is outside the other's range, so true. If b spans 9 to 16 instead, a's median lies
    // inside it, so false.
    return bOutsideA && aOutsideB;
}

}  // namespace wm::sim

namespace wm::sim {

namespace {

// P(a, x) by its series below a + 1 and its continued fraction above (as the textbooks give them).
double GammaP(double a, double x) {
    if (x <= 0) return 0.0;
    // e^-x x^a / Γ(a), built from logarithms so that large a or x does not overflow before the
    // division.
    const double lead = std::exp(-x + a * std::log(x) - std::lgamma(a));
    // Below a + 1 the series converges fast. Above it the continued fraction gives the upper tail
    // Q, so the result is 1 - lead * h.
    if (x < a + 1) {
        double term = 1.0 / a, sum = term;
        for (int n = 1; n < 100000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * 1e-15) break;
        }
        return sum * lead;
    }
    // Stands in for a denominator that comes out near zero, so the fraction's steps never divide
    // by zero.
    constexpr double Tiny = 1e-300;
    double b = x + 1 - a, c = 1 / Tiny, d = 1 / b, h = d;
    for (int i = 1; i < 100000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < Tiny) d = Tiny;
        c = b + an / c;
        if (std::fabs(c) < Tiny) c = Tiny;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < 1e-15) break;
    }
    return 1.0 - lead * h;
}

// Student's t at 95% (one side), for the 90% two-sided interval.
double T95(int df) {
    static constexpr double Table[] = {6.314, 2.920, 2.353, 2.132, 2.015, 1.943, 1.895, 1.860, 1.833, 1.812,
                                       1.796, 1.782, 1.771, 1.761, 1.753, 1.746, 1.740, 1.734, 1.729, 1.725,
                                       1.721, 1.717, 1.714, 1.711, 1.708, 1.706, 1.703, 1.701, 1.699, 1.697};
    // Degrees of freedom index the table from 1. RateInterval90 calls this only with k >= 2, so df
    // is at least 1.
    if (df >= 1 && df <= 30) return Table[df - 1];
    return 1.645 + 1.6 / df;  // within 0.002 of the exact value beyond 30
}

}  // namespace

const char* IntervalMethodName(IntervalMethod m) {
    return m == IntervalMethod::Poisson ? "exact Poisson" : "between evenings";
}

double GammaQuantile(double a, double p) {
    // P(a, x) rises with x. The upper end is doubled until P reaches p, and then the bracket is
    // halved until its width falls below 1e-12 of hi, or for at most 200 steps.
    double lo = 0, hi = std::max(1.0, a);
    while (GammaP(a, hi) < p) hi *= 2;
    for (int i = 0; i < 200 && hi - lo > 1e-12 * hi; ++i) {
        const double mid = (lo + hi) / 2;
        (GammaP(a, mid) < p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

std::optional<RateInterval> RateInterval90(const std::vector<double>& amounts, const std::vector<double>& exposures,
                                           bool counts) {
    double sumA = 0, sumT = 0;
    int k = 0;
    // Pairs past the end of the shorter vector are ignored. Evenings with zero or negative
    // exposure add nothing and are not counted in k.
    for (size_t i = 0; i < amounts.size() && i < exposures.size(); ++i) {
        if (exposures[i] <= 0) continue;
        sumA += amounts[i];
        sumT += exposures[i];
        ++k;
    }
    if (k == 0 || sumT <= 0) return std::nullopt;
    // Example: 12 events over 3 hours of exposure gives low = GammaQuantile(12, 0.05) / 3 and high
    // = GammaQuantile(13, 0.95) / 3. With no events the gamma shape would be 0, so the low end is
    // 0.
    if (counts && (sumA < 20 || k < 4)) {
        const double low = sumA > 0 ? GammaQuantile(sumA, 0.05) : 0.0;
        return RateInterval{low / sumT, GammaQuantile(sumA + 1, 0.95) / sumT, IntervalMethod::Poisson};
    }
    // An amount that is not a count, measured on a single evening, has no spread to estimate from.
    if (k < 2) return std::nullopt;
    const double rate = sumA / sumT, meanT = sumT / k;
    double ss = 0;
    for (size_t i = 0; i < amounts.size() && i < exposures.size(); ++i) {
        if (exposures[i] <= 0) continue;
        // Each evening's residual is measured against the pooled rate scaled to its own exposure,
        // so long and short evenings are judged alike.
        const double r = amounts[i] - rate * exposures[i];
        ss += r * r;
    }
    // A count is a whole number an evening: evenings that all bring the same count would claim a
    // rate known exactly. Each evening's rounding to a whole event (variance 1/12) is added.
    if (counts) ss += static_cast<double>(k) / 12.0;
    const double se = std::sqrt(ss / (static_cast<double>(k) * (k - 1))) / meanT;
    const double half = T95(k - 1) * se;
    // Only the low end is clamped at 0; a rate is never negative.
    return RateInterval{std::max(0.0, rate - half), rate + half, IntervalMethod::BetweenEvenings};
}

}  // namespace wm::sim
