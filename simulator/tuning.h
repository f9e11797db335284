// The figures a player tunes by: how much time in a situation each event takes ("a fall every 2:23
// of walking very drunk"), the share of time spent down, bouts of vomiting an hour, a drunk sound
// every so many seconds, and each drunk bystander's falls and vomiting. The summary's mean interval
// spans whatever the player did between two events, so it says little about a timing; these divide
// the time spent where a timer counts by what came of it.
//
// Each row names the keys that set it and, where the tuning has one, the range the shipped file
// (or a preset) aims at. Every view (the text, the JSON, the report page, the tuner) takes its
// rows, words and marks from here.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "simulator/evening.h"
#include "simulator/format.h"
#include "simulator/percentiles.h"

namespace wm::sim {

// How a row's figure reads: the time between events (in minutes or in seconds), a share of the
// time, or events an hour.
enum class TuningUnit : uint8_t { MinutesBetween, SecondsBetween, Percent, PerHour };

// A range a tuning aims at, in the row's unit; `low` 0 for "at most".
struct TuningTarget {
    double low = 0, high = 0;
};

// Whose aims a file is held to: the shipped file's, or a preset's (which say what it changes).
enum class TargetSet : uint8_t { Shipped, Mild, Wild };
inline constexpr int TargetSetCount = 3;
// By the file's name: mild.ini and wild.ini are held to their own aims, every other file to the
// shipped file's.
TargetSet TargetSetFor(std::string_view settingsPath);
const char* TargetSetName(TargetSet s);  // "shipped", "mild", "wild"

// clang-format off
// Each row: its id, JSON name, label, unit, and the low and high end of the shipped file's target, then
// mild's, then wild's (in the unit; -1 where there is none, 0 as the low end for "at most").
#define WM_TUNING_ROWS(X) \
    X(FallWalkingVeryDrunk,        "fall_walking_very_drunk",           "Falls walking very drunk",                MinutesBetween,  2, 4,    3, 6,    1, 2) \
    X(FallRunningVeryDrunk,        "fall_running_very_drunk",           "Falls running very drunk",                MinutesBetween,  1.5, 3,  2.5, 5,  0.75, 1.5) \
    X(FallWalkingModeratelyDrunk,  "fall_walking_moderately_drunk",     "Falls walking moderately drunk",          MinutesBetween,  4, 8,    6, 12,   2, 4) \
    X(FallRunningModeratelyDrunk,  "fall_running_moderately_drunk",     "Falls running moderately drunk",          MinutesBetween,  -1, -1,  -1, -1,  -1, -1) \
    X(FallRiding,                  "fall_riding",                       "Falls riding drunk",                      MinutesBetween,  3, 6,    5, 10,   1.5, 3) \
    X(FallAtBar,                   "fall_at_bar",                       "Falls at the bar above 0.91",             MinutesBetween,  2, 5,    3.5, 8,  1, 2.5) \
    X(DownVeryDrunkOnFoot,         "down_very_drunk_on_foot",           "Time down, very drunk on foot",           Percent,         0, 10,   0, 6,    0, 20) \
    X(VomitingVeryDrunk,           "vomiting_very_drunk",               "Vomiting very drunk",                     PerHour,         8, 16,   5, 12,   16, 32) \
    X(DrunkSounds,                 "drunk_sounds",                      "Drunk sounds",                            SecondsBetween,  40, 90,  60, 150, 20, 45) \
    X(BystanderFallsModerately,    "bystander_falls_moderately_drunk",  "Each moderately drunk bystander falls",   MinutesBetween,  5, 12,   7, 20,   2.5, 6) \
    X(BystanderFallsVery,          "bystander_falls_very_drunk",        "Each very drunk bystander falls",         MinutesBetween,  5, 12,   7, 20,   2.5, 6) \
    X(BystanderVomitsModerately,   "bystander_vomits_moderately_drunk", "Each moderately drunk bystander vomits",  MinutesBetween,  8, 20,   10, 33,  4, 10) \
    X(BystanderVomitsVery,         "bystander_vomits_very_drunk",       "Each very drunk bystander vomits",        MinutesBetween,  8, 20,   10, 33,  4, 10)
// clang-format on

enum class TuningRowId : uint8_t {
#define WM_TUNING_ROW_ID(id, ...) id,
    WM_TUNING_ROWS(WM_TUNING_ROW_ID)
#undef WM_TUNING_ROW_ID
};
inline constexpr size_t TuningRowCount = 0
#define WM_TUNING_ROW_COUNT(...) +1
    WM_TUNING_ROWS(WM_TUNING_ROW_COUNT)
#undef WM_TUNING_ROW_COUNT
    ;

struct TuningRowInfo {
    TuningRowId id;
    std::string_view name;   // in the JSON outputs (stable, for the scripts that read them)
    std::string_view label;  // in player words
    TuningUnit unit;
    std::array<TuningTarget, TargetSetCount> targets;  // by TargetSet; a high end below 0 where none is set
};

inline constexpr std::array<TuningRowInfo, TuningRowCount> TuningRowTable = {{
#define WM_TUNING_ROW_INFO(id, name, label, unit, shippedLow, shippedHigh, mildLow, mildHigh, wildLow, wildHigh) \
    {TuningRowId::id, name, label, TuningUnit::unit, {{{shippedLow, shippedHigh}, {mildLow, mildHigh}, {wildLow, wildHigh}}}},
    WM_TUNING_ROWS(WM_TUNING_ROW_INFO)
#undef WM_TUNING_ROW_INFO
}};

const TuningRowInfo& TuningInfo(TuningRowId id);
// The keys whose values set a row: its timings, not the switches that turn it on.
std::span<const SettingId> TuningKeys(TuningRowId id);
// "[VERY_DRUNK] MIN_TIME", as the file writes its section and key.
std::string KeyText(SettingId id);
// The target a row is held to under a set, if it has one.
std::optional<TuningTarget> TargetOf(TuningRowId id, TargetSet set);

// What one evening brought in one row: how much happened (events, or for the time down its
// milliseconds) in how much time in the situation.
struct TuningSum {
    double amount = 0;
    int64_t ms = 0;
};
using TuningSums = std::array<TuningSum, TuningRowCount>;
TuningSums TuningSumsOf(const RunResult& run);

// A row over one or many evenings.
struct TuningFigure {
    TuningRowId id = TuningRowId::FallWalkingVeryDrunk;
    TuningSum total;     // all the evenings taken together, as one long evening
    // The evenings' rates (amount per millisecond of the situation), over the evenings with time
    // in it: their median and 10th to 90th percentile.
    Spread rates;
    std::optional<TuningTarget> target;
    // Whether the evenings could show the target at all: a row where nothing came is judged only
    // when an evening spent longer in the situation than the target's longest wait.
    bool judged = false;
    bool outside = false;  // judged, and the figure of all the evenings lies outside the target
    // The figure's precision: a 90% interval for the true rate (see RateInterval90); none where
    // the evenings cannot give one.
    std::optional<RateInterval> interval;

    bool Measured() const { return total.ms > 0; }
    double Rate() const { return Measured() ? total.amount / static_cast<double>(total.ms) : 0.0; }
    // The figure in the row's unit: minutes or seconds between events, percent, or per hour;
    // none when the situation never came up or, for a time between, nothing happened in it.
    std::optional<double> Value() const;
};
// A rate (amount per millisecond) in a row's unit; none for a time between at a rate of 0.
std::optional<double> ValueOfRate(TuningUnit unit, double rate);
// Whether a unit counts the time between events (minutes or seconds), which runs the other way
// from its rate.
bool Between(TuningUnit unit);
// A value in a unit, without "every": "2:23", "64 s", "5.7%", "3.3 an hour". Every view that
// writes a figure, a target or a search's answer writes its values so.
std::string ValueText(TuningUnit unit, double value, const Marks& marks = PlainMarks);
std::vector<TuningFigure> TuningFigures(std::span<const TuningSums> evenings, TargetSet set);
// The same, held to targets given row by row (a player's own, where they typed one).
using TuningTargets = std::array<std::optional<TuningTarget>, TuningRowCount>;
TuningTargets TargetsOf(TargetSet set);
std::vector<TuningFigure> TuningFigures(std::span<const TuningSums> evenings, const TuningTargets& targets);

// The figure in words: "every 2:23", "every 64 s", "5.7% of the time", "3.3 an hour", "never";
// "-" (the marks' none) when the situation never came up.
std::string TuningText(const TuningFigure& f, const Marks& marks = PlainMarks);
// Eight evenings in ten: "1:50-3:10"; empty for fewer than two evenings.
std::string TuningRangeText(const TuningFigure& f, const Marks& marks = PlainMarks);
// The 90% interval in the row's unit, "2:05-2:21" or "5.1%-6.3%"; empty without one.
std::string Interval90Text(const TuningFigure& f, const Marks& marks = PlainMarks);
// The interval's ends in the row's unit, the shorter wait or the lower share first; none without
// one (an end of "never" is none too).
struct IntervalValues {
    std::optional<double> from, to;
};
std::optional<IntervalValues> IntervalInUnit(const TuningFigure& f);
// "every 2 to 4 min", "at most 10%"; empty without a target.
std::string TargetText(TuningRowId id, const TuningTarget& t);
// The keys of a row: "[VERY_DRUNK] MIN_TIME, MAX_TIME".
std::string KeysText(TuningRowId id);

// The rows as the JSON outputs write them (with their words, so that a page shows them as they
// stand), and one evening's sums, which FiguresJson carries for the spread.
nlohmann::ordered_json TuningJson(const std::vector<TuningFigure>& figures, TargetSet set);
nlohmann::ordered_json TuningSumsJson(const TuningSums& sums);
// Throws nlohmann::json::exception on anything malformed.
TuningSums TuningSumsFromJson(const nlohmann::json& j);
// The same without throwing, for callers that cannot catch (the WebAssembly build) or would rather
// not: none for anything malformed.
std::optional<TuningSums> ReadTuningSums(const nlohmann::json& j);

// Whether a row moved by more than the spread between two files' evenings (each median rate
// outside the other's range) and reads differently.
bool TuningChangeBeyondSpread(const TuningFigure& a, const TuningFigure& b);
// Whether a row moved beyond its precision: both figures have a 90% interval and the two do not
// overlap (in rates), a move the evenings' own precision cannot explain. Without an interval on
// either side (too little came) nothing is claimed.
bool TuningChangeBeyondPrecision(const TuningFigure& a, const TuningFigure& b);
// The rows of two files side by side, a change beyond the spread marked *.
void WriteTuningCompare(std::ostream& out, const std::vector<TuningFigure>& a, const std::vector<TuningFigure>& b);

// The text table: "Figures to tune by", over one evening or many, or (OwnEvenings) each on the
// evenings made for it, with its 90% interval.
inline constexpr int OwnEvenings = 0;
void WriteTuningText(std::ostream& out, const std::vector<TuningFigure>& figures, TargetSet set, int evenings);

}  // namespace wm::sim
