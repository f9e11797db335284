/*
 * Turns each evening's events and situation times into per-row sums: an amount (events, or
 * milliseconds spent down) over the milliseconds spent in the row's situation. TuningFigures pools
 * many evenings of sums into one figure per row, with the spread across evenings, a 90% interval
 * and a verdict against a target. The central quantity is a rate, amount per millisecond.
 * ValueOfRate converts it into the row's unit and turns it round on time-between rows, so a higher
 * rate becomes a shorter wait. The text and JSON writers all pass through these conversions. Sums
 * also go to and from JSON so evenings can be pooled later; ReadTuningSums checks a document's
 * shape before TuningSumsFromJson reads it.
 */
#include "simulator/tuning.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/drunk_levels.h"
#include "simulator/figure_evenings.h"

namespace wm::sim {

namespace {

using Json = nlohmann::ordered_json;
using enum SettingId;

// Milliseconds in an hour, for per-hour rates.
constexpr double MsPerHour = 3600000.0;

// clang-format off
constexpr SettingId WalkingVeryKeys[] = {VERY_DRUNK_MIN_TIME, VERY_DRUNK_MAX_TIME};
constexpr SettingId RunningVeryKeys[] = {VERY_DRUNK_MIN_TIME_RUNNING, VERY_DRUNK_MAX_TIME_RUNNING};
constexpr SettingId WalkingModerateKeys[] = {MODERATELY_DRUNK_MIN_TIME, MODERATELY_DRUNK_MAX_TIME};
constexpr SettingId RunningModerateKeys[] = {MODERATELY_DRUNK_MIN_TIME_RUNNING, MODERATELY_DRUNK_MAX_TIME_RUNNING};
constexpr SettingId RidingKeys[] = {ON_HORSE_MIN_TIME, ON_HORSE_MAX_TIME};
constexpr SettingId BarKeys[] = {VERY_DRUNK_MIN_TIME_BAR, VERY_DRUNK_MAX_TIME_BAR};
// Holds both the walking and the running stay-down keys, because the down row sums the stay-downs
// of very drunk falls on foot of both kinds.
constexpr SettingId DownKeys[] = {VERY_DRUNK_STAY_DOWN_MIN, VERY_DRUNK_STAY_DOWN_MAX, VERY_DRUNK_STAY_DOWN_MIN_RUN,
                                  VERY_DRUNK_STAY_DOWN_MAX_RUN};
constexpr SettingId VomitingKeys[] = {VERY_DRUNK_MIN_TIME_START_VOMITING, VERY_DRUNK_MAX_TIME_START_VOMITING};
// Holds both drunk levels' sound keys, matching DrunkSounds, which counts every sound over the
// whole Drunk situation.
constexpr SettingId SoundKeys[] = {MODERATELY_DRUNK_DRUNK_SOUNDS_MIN, MODERATELY_DRUNK_DRUNK_SOUNDS_MAX,
                                   VERY_DRUNK_DRUNK_SOUNDS_MIN, VERY_DRUNK_DRUNK_SOUNDS_MAX};
constexpr SettingId BystanderFallsModerateKeys[] = {AI_MODERATELY_DRUNK_MIN_TIME, AI_MODERATELY_DRUNK_MAX_TIME};
constexpr SettingId BystanderFallsVeryKeys[] = {AI_VERY_DRUNK_MIN_TIME, AI_VERY_DRUNK_MAX_TIME};
constexpr SettingId BystanderVomitsModerateKeys[] = {AI_MODERATELY_DRUNK_MIN_TIME_START_VOMITING,
                                                     AI_MODERATELY_DRUNK_MAX_TIME_START_VOMITING};
constexpr SettingId BystanderVomitsVeryKeys[] = {AI_VERY_DRUNK_MIN_TIME_START_VOMITING, AI_VERY_DRUNK_MAX_TIME_START_VOMITING};
// clang-format on

TuningSum& Row(TuningSums& sums, TuningRowId id) { return sums[static_cast<size_t>(id)]; }

// Indexes situationMs by the situation's integer value.
int64_t SituationMsOf(const RunResult& run, Situation s) { return run.situationMs[static_cast<size_t>(s)]; }

// Minutes are rounded to whole seconds and passed to Clock in milliseconds; 2.7 min gives 162 s,
// which is 162 000 ms.
std::string Minutes(double minutes) { return Clock(std::llround(minutes * 60.0) * 1000); }

std::string Seconds(double seconds, const Marks& marks) {
    // Rounded to whole seconds, with the caller's space mark before "s".
    return PlainNumber(std::round(seconds), 0) + std::string(marks.space) + "s";
}

// The end of a range as a value, "never" for a time between at a rate of 0.
std::string EndText(TuningUnit unit, double rate, const Marks& marks) {
    // Returns "never" whenever ValueOfRate gives no value, which happens on a time-between row at
    // a rate of 0.
    const std::optional<double> v = ValueOfRate(unit, rate);
    return v ? ValueText(unit, *v, marks) : "never";
}

// A range of rates in a unit, the shorter wait or the lower share first: "1:50-3:10", "5.1%-6.3%",
// "2.1-3.3 an hour"; one value where both ends read the same.
std::string RateRangeText(TuningUnit unit, double lowRate, double highRate, const Marks& marks) {
    // A time between runs the other way from its rate: the low rate is the long wait.
    const double first = Between(unit) ? highRate : lowRate;
    const double last = Between(unit) ? lowRate : highRate;
    const std::string a = EndText(unit, first, marks), b = EndText(unit, last, marks);
    // Both ends read the same once formatted, so one value is shown.
    if (a == b) return a;
    // On per-hour rows the unit is written only once, after the second end, as in "2.1-3.3 an
    // hour". ValueOfRate always returns a value for PerHour, so the dereference holds.
    if (unit == TuningUnit::PerHour) return Fixed(*ValueOfRate(unit, first), 1) + std::string(marks.to) + b;
    return a + std::string(marks.to) + b;
}

}  // namespace

bool Between(TuningUnit unit) { return unit == TuningUnit::MinutesBetween || unit == TuningUnit::SecondsBetween; }

// Formats a value already in the row's unit; the "?" after the switch is only reached for a value
// outside the four units.
std::string ValueText(TuningUnit unit, double value, const Marks& marks) {
    switch (unit) {
        case TuningUnit::MinutesBetween: return Minutes(value);
        case TuningUnit::SecondsBetween: return Seconds(value, marks);
        case TuningUnit::Percent: return Fixed(value, 1) + "%";
        case TuningUnit::PerHour: return Fixed(value, 1) + std::string(marks.space) + "an" + std::string(marks.space) + "hour";
    }
    return "?";
}

TargetSet TargetSetFor(std::string_view path) {
    // Only the file's own name counts, after the last '/' or '\\', compared in lower case. Any
    // name but mild.ini or wild.ini, such as mild.txt, is Shipped.
    const size_t slash = path.find_last_of("/\\");
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "mild.ini") return TargetSet::Mild;
    if (name == "wild.ini") return TargetSet::Wild;
    return TargetSet::Shipped;
}

const char* TargetSetName(TargetSet s) {
    switch (s) {
        case TargetSet::Shipped: return "shipped";
        case TargetSet::Mild: return "mild";
        case TargetSet::Wild: return "wild";
    }
    return "?";
}

// Indexes TuningRowTable by the id's integer value.
const TuningRowInfo& TuningInfo(TuningRowId id) { return TuningRowTable[static_cast<size_t>(id)]; }

// The setting keys that govern each row's figure, as shown under "set by" and in the JSON keys. An
// id not in the switch gets an empty span.
std::span<const SettingId> TuningKeys(TuningRowId id) {
    switch (id) {
        case TuningRowId::FallWalkingVeryDrunk: return WalkingVeryKeys;
        case TuningRowId::FallRunningVeryDrunk: return RunningVeryKeys;
        case TuningRowId::FallWalkingModeratelyDrunk: return WalkingModerateKeys;
        case TuningRowId::FallRunningModeratelyDrunk: return RunningModerateKeys;
        case TuningRowId::FallRiding: return RidingKeys;
        case TuningRowId::FallAtBar: return BarKeys;
        case TuningRowId::DownVeryDrunkOnFoot: return DownKeys;
        case TuningRowId::VomitingVeryDrunk: return VomitingKeys;
        case TuningRowId::DrunkSounds: return SoundKeys;
        case TuningRowId::BystanderFallsModerately: return BystanderFallsModerateKeys;
        case TuningRowId::BystanderFallsVery: return BystanderFallsVeryKeys;
        case TuningRowId::BystanderVomitsModerately: return BystanderVomitsModerateKeys;
        case TuningRowId::BystanderVomitsVery: return BystanderVomitsVeryKeys;
    }
    return {};
}

std::string KeyText(SettingId id) {
    const SettingKey& k = KeyOf(id);
    return std::string("[") + k.section + "] " + k.key;
}

std::optional<TuningTarget> TargetOf(TuningRowId id, TargetSet set) {
    // A target whose high end is negative means this set has no target for the row.
    const TuningTarget t = TuningInfo(id).targets[static_cast<size_t>(set)];
    if (t.high < 0) return std::nullopt;
    return t;
}

TuningSums TuningSumsOf(const RunResult& run) {
    // Sums start at zero, so rows with no events keep an amount of 0.
    TuningSums sums{};
    using R = TuningRowId;
    for (const Event& e : run.events) {
        switch (e.kind) {
            case EventKind::Fall:
                switch (e.situation) {
                    case FallSituation::VeryWalking:
                        ++Row(sums, R::FallWalkingVeryDrunk).amount;
                        // Very drunk falls on foot, walking or running, add their stay-down
                        // milliseconds to the down row. Its amount over its milliseconds is
                        // therefore the share of that time spent down.
                        Row(sums, R::DownVeryDrunkOnFoot).amount += e.ms;
                        break;
                    case FallSituation::VeryRunning:
                        ++Row(sums, R::FallRunningVeryDrunk).amount;
                        Row(sums, R::DownVeryDrunkOnFoot).amount += e.ms;
                        break;
                    case FallSituation::ModerateWalking: ++Row(sums, R::FallWalkingModeratelyDrunk).amount; break;
                    case FallSituation::ModerateRunning: ++Row(sums, R::FallRunningModeratelyDrunk).amount; break;
                    case FallSituation::Riding: ++Row(sums, R::FallRiding).amount; break;
                    case FallSituation::Bar: ++Row(sums, R::FallAtBar).amount; break;
                    // Stumbles and other falls feed no tuning row.
                    case FallSituation::Stumble:
                    case FallSituation::Other: break;
                }
                break;
            case EventKind::Vomit:
                // A vomit counts only from VeryDrunkFrom upward, whatever its clip.
                if (e.drunkenness >= VeryDrunkFrom) ++Row(sums, R::VomitingVeryDrunk).amount;
                break;
            // Every sound counts, at any level; its exposure below is the whole Drunk situation.
            case EventKind::Sound: ++Row(sums, R::DrunkSounds).amount; break;
            case EventKind::BystanderFall:
                ++Row(sums, e.veryDrunk ? R::BystanderFallsVery : R::BystanderFallsModerately).amount;
                break;
            case EventKind::BystanderVomit:
                ++Row(sums, e.veryDrunk ? R::BystanderVomitsVery : R::BystanderVomitsModerately).amount;
                break;
            // Every other event kind feeds no tuning row.
            default: break;
        }
    }
    // Each row's exposure is the time spent in its situation. The bystander rows use
    // drunkBystanderMs: index 0 for moderately drunk and index 1 for very drunk.
    Row(sums, R::FallWalkingVeryDrunk).ms = SituationMsOf(run, Situation::WalkingVeryDrunk);
    Row(sums, R::FallRunningVeryDrunk).ms = SituationMsOf(run, Situation::RunningVeryDrunk);
    Row(sums, R::FallWalkingModeratelyDrunk).ms = SituationMsOf(run, Situation::WalkingModeratelyDrunk);
    Row(sums, R::FallRunningModeratelyDrunk).ms = SituationMsOf(run, Situation::RunningModeratelyDrunk);
    Row(sums, R::FallRiding).ms = SituationMsOf(run, Situation::Riding);
    Row(sums, R::FallAtBar).ms = SituationMsOf(run, Situation::AtBar);
    Row(sums, R::DownVeryDrunkOnFoot).ms =
        SituationMsOf(run, Situation::WalkingVeryDrunk) + SituationMsOf(run, Situation::RunningVeryDrunk);
    Row(sums, R::VomitingVeryDrunk).ms = SituationMsOf(run, Situation::VeryDrunk);
    Row(sums, R::DrunkSounds).ms = SituationMsOf(run, Situation::Drunk);
    Row(sums, R::BystanderFallsModerately).ms = run.drunkBystanderMs[0];
    Row(sums, R::BystanderVomitsModerately).ms = run.drunkBystanderMs[0];
    Row(sums, R::BystanderFallsVery).ms = run.drunkBystanderMs[1];
    Row(sums, R::BystanderVomitsVery).ms = run.drunkBystanderMs[1];
    return sums;
}

// rate is amount per millisecond. For example, 3 falls over 540 000 ms give 1 / rate = 180 000 ms,
// which is 3 minutes or 180 s. A rate of 0 on a time-between row gives no value.
std::optional<double> ValueOfRate(TuningUnit unit, double rate) {
    switch (unit) {
        case TuningUnit::MinutesBetween:
            if (rate <= 0) return std::nullopt;
            return 1.0 / rate / 60000.0;
        case TuningUnit::SecondsBetween:
            if (rate <= 0) return std::nullopt;
            return 1.0 / rate / 1000.0;
        // 60 000 ms down over 1 200 000 ms gives 100 × 0.05 = 5%.
        case TuningUnit::Percent: return 100.0 * rate;
        // 3 events over 1 800 000 ms give 3 / 1 800 000 × 3 600 000 = 6 an hour.
        case TuningUnit::PerHour: return rate * MsPerHour;
    }
    return std::nullopt;
}

std::optional<double> TuningFigure::Value() const {
    // There is no value when the figure is unmeasured, or on a time-between row where nothing
    // came.
    if (!Measured()) return std::nullopt;
    return ValueOfRate(TuningInfo(id).unit, Rate());
}

TuningTargets TargetsOf(TargetSet set) {
    TuningTargets t;
    // One optional target per row, taken from the set and indexed by the row's id.
    for (const TuningRowInfo& info : TuningRowTable) t[static_cast<size_t>(info.id)] = TargetOf(info.id, set);
    return t;
}

std::vector<TuningFigure> TuningFigures(std::span<const TuningSums> evenings, TargetSet set) {
    return TuningFigures(evenings, TargetsOf(set));
}

std::vector<TuningFigure> TuningFigures(std::span<const TuningSums> evenings, const TuningTargets& targets) {
    std::vector<TuningFigure> figures;
    for (const TuningRowInfo& info : TuningRowTable) {
        TuningFigure f;
        f.id = info.id;
        std::vector<double> rates, amounts, exposures;
        // Evenings with no time in the situation add nothing to the rates used for the spread.
        // Their amounts and exposures still reach RateInterval90.
        for (const TuningSums& e : evenings) {
            const TuningSum& s = e[static_cast<size_t>(info.id)];
            f.total.amount += s.amount;
            f.total.ms += s.ms;
            if (s.ms > 0) rates.push_back(s.amount / static_cast<double>(s.ms));
            amounts.push_back(s.amount);
            exposures.push_back(static_cast<double>(s.ms));
        }
        f.rates = SpreadOf(rates);
        // The third argument is true on every row except percent rows.
        f.interval = RateInterval90(amounts, exposures, info.unit != TuningUnit::Percent);
        f.target = targets[static_cast<size_t>(info.id)];
        if (f.target && f.Measured()) {
            const std::optional<double> v = f.Value();
            if (v) {
                f.judged = true;
                // A value is outside when it falls below the target's low end or above its high
                // end; the ends themselves count as met.
                f.outside = *v < f.target->low || *v > f.target->high;
            } else {
                // Nothing came: too few events to tell unless an evening spent longer in the
                // situation than the target's longest wait. The timers start afresh each evening,
                // so fifty evenings of a minute each are not fifty minutes of waiting.
                const double perEvening = static_cast<double>(f.total.ms) / static_cast<double>(f.rates.n);
                const double longestMs = f.target->high * (info.unit == TuningUnit::MinutesBetween ? 60000.0 : 1000.0);
                f.judged = perEvening > longestMs;
                f.outside = f.judged;
            }
        }
        figures.push_back(f);
    }
    return figures;
}

std::string TuningText(const TuningFigure& f, const Marks& marks) {
    // An unmeasured figure shows the caller's "none" mark.
    if (!f.Measured()) return std::string(marks.none);
    const TuningUnit unit = TuningInfo(f.id).unit;
    const std::optional<double> v = f.Value();
    // How long it had to come, for a reader to judge "never" by.
    if (!v) return "never in" + std::string(marks.space) + Clock(f.total.ms);
    // Time-between rows read "every 3:00" or "every 40 s"; percent and per-hour rows read as their
    // value alone.
    return Between(unit) ? "every" + std::string(marks.space) + ValueText(unit, *v, marks) : ValueText(unit, *v, marks);
}

std::string TuningRangeText(const TuningFigure& f, const Marks& marks) {
    // A range across evenings needs rates from at least two evenings.
    if (f.rates.n < 2) return "";
    return RateRangeText(TuningInfo(f.id).unit, f.rates.low, f.rates.high, marks);
}

std::optional<IntervalValues> IntervalInUnit(const TuningFigure& f) {
    if (!f.interval) return std::nullopt;
    const TuningUnit unit = TuningInfo(f.id).unit;
    // On time-between rows the high rate is the shorter wait, so the ends are swapped to keep from
    // before to. Either end can be empty when its rate is 0.
    if (Between(unit)) return IntervalValues{ValueOfRate(unit, f.interval->high), ValueOfRate(unit, f.interval->low)};
    return IntervalValues{ValueOfRate(unit, f.interval->low), ValueOfRate(unit, f.interval->high)};
}

std::string Interval90Text(const TuningFigure& f, const Marks& marks) {
    if (!f.interval) return "";
    return RateRangeText(TuningInfo(f.id).unit, f.interval->low, f.interval->high, marks);
}

// Writes the target's raw numbers, "every 2 to 4 min" and the like. RangeText instead formats them
// as clocks and handles open ends.
std::string TargetText(TuningRowId id, const TuningTarget& t) {
    switch (TuningInfo(id).unit) {
        case TuningUnit::MinutesBetween: return "every " + PlainNumber(t.low) + " to " + PlainNumber(t.high) + " min";
        case TuningUnit::SecondsBetween: return "every " + PlainNumber(t.low) + " to " + PlainNumber(t.high) + " s";
        case TuningUnit::Percent:
            if (t.low <= 0) return "at most " + PlainNumber(t.high) + "%";
            return PlainNumber(t.low) + " to " + PlainNumber(t.high) + "%";
        case TuningUnit::PerHour: return PlainNumber(t.low) + " to " + PlainNumber(t.high) + " an hour";
    }
    return "";
}

std::string KeysText(TuningRowId id) {
    // "[VERY_DRUNK] MIN_TIME, MAX_TIME": a section named once for the keys that follow in it.
    std::string text;
    const char* section = nullptr;
    for (const SettingId k : TuningKeys(id)) {
        const SettingKey& key = KeyOf(k);
        if (!text.empty()) text += ", ";
        // Sections are compared by content, and only a change from the previous key starts a new
        // bracket. Keys of one section are grouped only where they are adjacent.
        if (section == nullptr || std::string_view(section) != key.section) {
            text += std::string("[") + key.section + "] ";
            section = key.section;
        }
        text += key.key;
    }
    return text;
}

Json TuningJson(const std::vector<TuningFigure>& figures, TargetSet set) {
    Json rows = Json::array();
    for (const TuningFigure& f : figures) {
        const TuningRowInfo& info = TuningInfo(f.id);
        Json j;
        j["name"] = info.name;
        j["label"] = info.label;
        j["amount"] = f.total.amount;
        j["situation_ms"] = f.total.ms;
        const std::optional<double> v = f.Value();
        j["value"] = v ? Json(*v) : Json(nullptr);
        j["text"] = TuningText(f);
        // The range is listed in reading order, shorter wait or lower value first, as
        // RateRangeText also writes it.
        if (f.rates.n >= 2) {
            const bool between = Between(info.unit);
            const std::optional<double> first = ValueOfRate(info.unit, between ? f.rates.high : f.rates.low);
            const std::optional<double> last = ValueOfRate(info.unit, between ? f.rates.low : f.rates.high);
            j["range"] = {{"from", first ? Json(*first) : Json(nullptr)}, {"to", last ? Json(*last) : Json(nullptr)}};
        } else {
            j["range"] = nullptr;
        }
        j["range_text"] = TuningRangeText(f);
        if (const std::optional<IntervalValues> iv = IntervalInUnit(f)) {
            j["interval"] = {{"from", iv->from ? Json(*iv->from) : Json(nullptr)},
                             {"to", iv->to ? Json(*iv->to) : Json(nullptr)},
                             {"method", IntervalMethodName(f.interval->method)}};
        } else {
            j["interval"] = nullptr;
        }
        j["interval_text"] = Interval90Text(f);
        j["evenings"] = f.rates.n;
        if (f.target) {
            // "of" names the target set, so a reader knows which presets the bounds came from.
            j["target"] = {{"low", f.target->low}, {"high", f.target->high}, {"of", TargetSetName(set)}};
            j["target_text"] = TargetText(f.id, *f.target);
        } else {
            j["target"] = nullptr;
            j["target_text"] = "";
        }
        j["judged"] = f.judged;
        j["situation"] = SituationText(SituationOf(f.id));
        j["outside"] = f.outside;
        Json keys = Json::array();
        for (const SettingId k : TuningKeys(f.id)) keys.push_back(KeyText(k));
        j["keys"] = std::move(keys);
        j["keys_text"] = KeysText(f.id);
        rows.push_back(std::move(j));
    }
    return rows;
}

Json TuningSumsJson(const TuningSums& sums) {
    Json rows = Json::array();
    // Every row is written, zero rows included, in table order, so a later read restores the full
    // set.
    for (const TuningRowInfo& info : TuningRowTable) {
        const TuningSum& s = sums[static_cast<size_t>(info.id)];
        rows.push_back({{"name", info.name}, {"amount", s.amount}, {"ms", s.ms}});
    }
    return rows;
}

// Rows missing from the JSON stay zero, and a repeated name overwrites the earlier row. An unknown
// name throws out_of_range 403, and at and get throw on a missing key or a wrong type.
TuningSums TuningSumsFromJson(const nlohmann::json& j) {
    TuningSums sums{};
    for (const auto& row : j) {
        const std::string name = row.at("name").get<std::string>();
        const auto info = std::find_if(TuningRowTable.begin(), TuningRowTable.end(),
                                       [&](const TuningRowInfo& i) { return i.name == name; });
        if (info == TuningRowTable.end())
            throw nlohmann::json::out_of_range::create(403, "no tuning row is named \"" + name + "\"", &row);
        TuningSum& s = sums[static_cast<size_t>(info->id)];
        s.amount = row.at("amount").get<double>();
        s.ms = row.at("ms").get<int64_t>();
    }
    return sums;
}

std::optional<TuningSums> ReadTuningSums(const nlohmann::json& j) {
    // Any bad row makes the whole document unreadable rather than partly read.
    if (!j.is_array()) return std::nullopt;
    for (const auto& row : j) {
        if (!row.is_object() || !row.contains("name") || !row["name"].is_string() || !row.contains("amount") ||
            !row["amount"].is_number() || !row.contains("ms") || !row["ms"].is_number_integer())
            return std::nullopt;
        const std::string& name = row["name"].get_ref<const std::string&>();
        if (std::none_of(TuningRowTable.begin(), TuningRowTable.end(), [&](const TuningRowInfo& i) { return i.name == name; }))
            return std::nullopt;
    }
    return TuningSumsFromJson(j);  // checked above: it does not throw
}

bool TuningChangeBeyondSpread(const TuningFigure& a, const TuningFigure& b) {
    // The change must show in the text as well as exceed the spread, so two figures that print
    // alike are never marked.
    return TuningText(a) != TuningText(b) && BeyondSpread(a.rates, b.rates);
}

bool TuningChangeBeyondPrecision(const TuningFigure& a, const TuningFigure& b) {
    // The intervals must not overlap. [1, 2] and [2.5, 3] count as changed, while intervals that
    // share an end point do not.
    if (!a.interval || !b.interval) return false;
    return a.interval->high < b.interval->low || b.interval->high < a.interval->low;
}

namespace {
// One column spec per header cell: four for the comparison and five or six for the single-table
// layouts below.
constexpr TextColumn CompareColumns[] = {{40, true, 2}, {16}, {16}, {1, true, 1}};
constexpr TextColumn OneEveningColumns[] = {{40, true, 2}, {16}, {20}, {8, true, 1}, {0, true, 2}};
constexpr TextColumn ManyEveningsColumns[] = {{40, true, 2}, {16}, {20}, {20}, {8, true, 1}, {0, true, 2}};
constexpr TextColumn OwnEveningsColumns[] = {{40, true, 2}, {14}, {22}, {20}, {8, true, 1}, {0, true, 2}};
}  // namespace

void WriteTuningCompare(std::ostream& out, const std::vector<TuningFigure>& a, const std::vector<TuningFigure>& b) {
    out << "Figures to tune by, all evenings taken together: the time in each situation per event.\n"
        << "A change marked * is larger than the spread: each median lies outside the other's range.\n";
    out << TableLine(CompareColumns, {"", "A", "B", ""});
    // Figures are paired by position, which matches rows when both lists come from TuningFigures
    // in table order. The shorter list sets the length.
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        out << TableLine(CompareColumns, {TuningInfo(a[i].id).label, TuningText(a[i]), TuningText(b[i]),
                                          TuningChangeBeyondSpread(a[i], b[i]) ? "*" : ""});
    out << "\n";
}

void WriteTuningText(std::ostream& out, const std::vector<TuningFigure>& figures, TargetSet set, int evenings) {
    // Shipped targets are named after the file, and a preset after its set name.
    const std::string aims = set == TargetSet::Shipped ? "the shipped file's" : std::string("the ") + TargetSetName(set) + " preset's";
    out << "Figures to tune by: the time spent in each situation per event (a fall every 2:00 is two minutes of that\n"
        << "situation per fall), against " << aims << " targets\n";
    // OwnEvenings is checked before the count, so the interval layout is chosen whenever it is
    // passed. Otherwise more than one evening shows the spread, and anything less shows the
    // single-evening table.
    if (evenings == OwnEvenings) {
        out << "Each figure is measured on evenings made for its situation (docs/tuning.md describes them),\n"
            << "with a 90% interval for the true figure.\n";
        out << TableLine(OwnEveningsColumns, {"", "figure", "90% interval", "target", "", "set by"});
        for (const TuningFigure& f : figures)
            out << TableLine(OwnEveningsColumns, {TuningInfo(f.id).label, TuningText(f), Interval90Text(f),
                                                  f.target ? TargetText(f.id, *f.target) : "", f.outside ? "outside" : "",
                                                  KeysText(f.id)});
    } else if (evenings > 1) {
        out << TableLine(ManyEveningsColumns, {"", "all evenings", "8 evenings in 10", "target", "", "set by"});
        for (const TuningFigure& f : figures)
            out << TableLine(ManyEveningsColumns, {TuningInfo(f.id).label, TuningText(f), TuningRangeText(f),
                                                   f.target ? TargetText(f.id, *f.target) : "", f.outside ? "outside" : "",
                                                   KeysText(f.id)});
    } else {
        out << TableLine(OneEveningColumns, {"", "this evening", "target", "", "set by"});
        for (const TuningFigure& f : figures)
            out << TableLine(OneEveningColumns, {TuningInfo(f.id).label, TuningText(f), f.target ? TargetText(f.id, *f.target) : "",
                                                 f.outside ? "outside" : "", KeysText(f.id)});
    }
    out << "\n";
}

}  // namespace wm::sim
