/*
 * Turns figures into the simulator's text: decimals fixed or trimmed, signed changes, clocks,
 * lengths, intervals and rates, whole seconds that add up, and text-table lines. The writers build
 * on one another: PlainNumber trims Fixed, SignedNumber signs PlainNumber, and IntervalText and
 * LengthText fall back on Clock and Fixed. TimeBetween and EveryText turn a rate per hour into an
 * IntervalText. Nothing is kept between calls except the `last` group that a GroupCell caller
 * holds.
 */
#include "simulator/format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace wm::sim {

std::string Fixed(double v, int decimals) {
    // The largest double has 309 digits before the point; with 17 decimals, the sign, the point
    // and the terminator it still fits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 17), v);
    return buf;
}

std::string PlainNumber(double v, int decimals) {
    // `v != v` holds only for NaN; the other non-finite values are the two infinities.
    if (!std::isfinite(v)) return v != v ? "not a number" : v > 0 ? "infinity" : "-infinity";
    std::string s = Fixed(v, decimals);
    // Only a number with a point is trimmed, so "100" keeps its zeros. "2.500000" becomes "2.5",
    // and "3.000000" becomes "3." and then "3".
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    // A small negative such as -1e-7 at 6 decimals prints "-0.000000" and trims to "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string SignedNumber(double v, int decimals) {
    std::string s = PlainNumber(v, decimals);
    // A value that rounds to "0" gets no '+'. Negatives already carry printf's '-'.
    if (v > 0 && s != "0") s.insert(s.begin(), '+');
    return s;
}

std::string Clock(int64_t ms) {
    // Cut down to whole seconds: 3,725,000 ms is "1:02:05" and 65,400 ms is "1:05".
    const int64_t s = ms / 1000;
    char buf[32];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    else
        std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60), static_cast<long long>(s % 60));
    return buf;
}

std::string SignedClock(int64_t ms, const Marks& marks) {
    // Under a second either way prints as no change, without a sign: "-0:00" would read as one.
    if (ms > -1000 && ms < 1000) return Clock(0);
    // The sign comes from the view's marks, and Clock gets the size: -30,500 ms is "-0:30".
    return std::string(ms < 0 ? marks.minus : "+") + Clock(ms < 0 ? -ms : ms);
}

std::string LengthText(int64_t ms, const Marks& marks) {
    // Whole seconds print without decimals, the rest with one: 4000 gives "4 s" and 4400 gives
    // "4.4 s".
    const std::string seconds = ms % 1000 == 0 ? std::to_string(ms / 1000) : Fixed(static_cast<double>(ms) / 1000.0, 1);
    return seconds + std::string(marks.space) + "s";
}

std::string MeanLengthText(double ms, const Marks& marks) {
    if (ms < 0) return std::string(marks.none);
    return LengthText(std::llround(ms), marks);
}

std::string IntervalText(double seconds, const Marks& marks) {
    if (seconds < 0) return std::string(marks.none);
    // 450 s goes to Clock(450000) and prints "7:30".
    if (seconds < 60) return Fixed(seconds, 1) + std::string(marks.space) + "s";
    return Clock(std::llround(seconds * 1000));
}

std::string CountText(double n) { return PlainNumber(n, 1); }

std::string Counted(int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// 8 an hour gives 3600 / 8 = 450 s, so "7:30". A rate of 0 or below gives "never".
std::string TimeBetween(double perHour) { return perHour > 0 ? IntervalText(3600.0 / perHour) : "never"; }

std::string EveryText(double perHour) { return perHour > 0 ? "every " + TimeBetween(perHour) : "never"; }

std::vector<int64_t> WholeSecondsAddingUp(const std::vector<int64_t>& ms) {
    std::vector<int64_t> seconds;
    std::vector<std::pair<int64_t, size_t>> remainders;  // (remainder, index)
    int64_t sum = 0, floors = 0;
    for (size_t i = 0; i < ms.size(); ++i) {
        // Negative lengths count as 0.
        const int64_t v = std::max<int64_t>(0, ms[i]);
        seconds.push_back(v / 1000);
        remainders.emplace_back(v % 1000, i);
        sum += v;
        floors += v / 1000;
    }
    // The whole, rounded half up. Worked through for {1400, 1400, 1700}: the sum 4500 rounds to 5
    // and the floors give 3, so 2 seconds are missing. They go to index 2 (remainder 700) and then
    // index 0, the earlier of the two 400s, giving {2, 1, 2}.
    int64_t missing = (sum + 500) / 1000 - floors;
    std::stable_sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = 0; k < remainders.size() && missing > 0; ++k, --missing) ++seconds[remainders[k].second];
    return seconds;
}

std::string TableLine(std::span<const TextColumn> columns, std::initializer_list<std::string_view> cells) {
    std::string line;
    auto cell = cells.begin();
    for (const TextColumn& c : columns) {
        // A cell beyond the columns is dropped, and a column without a cell is blank.
        const std::string_view text = cell != cells.end() ? *cell++ : std::string_view();
        const size_t pad = text.size() < static_cast<size_t>(c.width) ? static_cast<size_t>(c.width) - text.size() : 0;
        line.append(static_cast<size_t>(c.gap), ' ');
        // A column is right-aligned unless it is marked left. Width 5 with gap 1 turns "42" into "
        // 42".
        if (!c.left) line.append(pad, ' ');
        line += text;
        if (c.left) line.append(pad, ' ');
    }
    // A line of nothing but spaces is cleared, since npos + 1 is 0.
    line.erase(line.find_last_not_of(' ') + 1);
    return line + "\n";
}

std::string_view GroupCell(std::string& last, std::string_view group) {
    // A repeat of the last group shows blank. A new group is shown and remembered.
    if (group == last) return {};
    last = group;
    return group;
}

}  // namespace wm::sim
