// How the simulator writes its figures, for every view of them: game times, lengths, the time
// between events, counts and rates. The text outputs and the report page show the same figures in
// the same words; only the marks around them differ (a plain space or &nbsp;, "-" or &ndash;).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wm::sim {

// The marks a view writes around its figures.
struct Marks {
    std::string_view space;  // between a number and its unit
    std::string_view none;   // where a figure does not exist
    std::string_view minus;
    std::string_view to;     // between the two ends of a range
};
inline constexpr Marks PlainMarks{" ", "-", "-", "-"};
inline constexpr Marks HtmlMarks{"&nbsp;", "&ndash;", "&minus;", "&thinsp;&ndash;&thinsp;"};

// A number with exactly this many decimals: "0.50".
std::string Fixed(double v, int decimals);
// A number as people write it: no exponent, at most `decimals` decimals, no trailing zeros.
std::string PlainNumber(double v, int decimals = 6);
// A change: "+19", "-2.5", "0" (a change that rounds to nothing has no sign).
std::string SignedNumber(double v, int decimals);

// "m:ss" or "h:mm:ss" of a game time in milliseconds.
std::string Clock(int64_t ms);
// A difference of game times: "+1:05", "-0:30", "0:00" under a second either way.
std::string SignedClock(int64_t ms, const Marks& marks = PlainMarks);
// How long something lasted, in seconds: "4 s", "4.4 s".
std::string LengthText(int64_t ms, const Marks& marks = PlainMarks);
// A mean length in milliseconds; none below 0.
std::string MeanLengthText(double ms, const Marks& marks = PlainMarks);
// The time between events: "12.5 s" under a minute, else as Clock; none below 0.
std::string IntervalText(double seconds, const Marks& marks = PlainMarks);

// A count, or a median of counts, which may lie halfway between two: "3", "2.5".
std::string CountText(double n);
// "1 error", "2 errors".
std::string Counted(int n, std::string_view one, std::string_view many);

// The time between events at a rate per hour: "7:30"; "never" at 0.
std::string TimeBetween(double perHour);
// The same as how often it comes round: "every 7:30", or "never".
std::string EveryText(double perHour);

// Milliseconds as whole seconds that add up to the whole (rounded): each is rounded down, and the
// seconds that loses go to those with the largest remainders (the earlier first on a tie). A
// table of band times then sums to the evening.
std::vector<int64_t> WholeSecondsAddingUp(const std::vector<int64_t>& ms);

// A column of a text table: its width, which side it keeps to, and the spaces before it.
struct TextColumn {
    int width = 0;
    bool left = false;
    int gap = 1;
};
// One line of a text table, with its line break: each cell padded to its column (never cut) and
// the spaces at the end dropped.
std::string TableLine(std::span<const TextColumn> columns, std::initializer_list<std::string_view> cells);

// The group a row of a summary table shows: its group where that starts, blank below it. `last`
// carries the group of the row before.
std::string_view GroupCell(std::string& last, std::string_view group);

}  // namespace wm::sim
