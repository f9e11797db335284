/*
 * Renders a Report as text and JSON. Describe turns one event into the line shared by the text
 * timeline, the plot's tooltips and the JSON. IsPlayerEvent decides which events each timeline
 * mode keeps; in compact mode, CrowdTally sums crowd events per CrowdStretchMs stretch.
 * WriteSummary prints the tuning figures, a summary row per kind and the time in each band with
 * and without regulation. WriteJson writes the same report as one ordered JSON document.
 */
#include "simulator/report.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

#include "simulator/format.h"
#include "simulator/summary.h"
#include "simulator/tuning.h"

namespace wm::sim {

// Bystander events and silent bartenders belong to the crowd. An air ragdoll switch is the
// player's only when it targets the player's handle.
bool IsPlayerEvent(const Event& e) {
    switch (e.kind) {
        case EventKind::BystanderFall:
        case EventKind::BystanderVomit:
        case EventKind::SilentTracking: return false;
        case EventKind::AirRagdoll: return e.ped == GameModel::PlayerHandle;
        default: return true;
    }
}

std::string Describe(const Event& e) {
    switch (e.kind) {
        case EventKind::Activity: return "now " + e.detail;
        case EventKind::Drink: return "drinks (+" + Fixed(e.value, 3) + ")";
        case EventKind::KeyPress: return "presses the " + e.detail + " for " + LengthText(e.ms);
        case EventKind::Fall: {
            std::string s = std::string("FALLS ") + FallSituationName(e.situation) + ", down " + LengthText(e.ms);
            if (!e.detail.empty()) s += ", \"" + e.detail + "\"";
            return s;
        }
        case EventKind::Vomit:
            // A non-zero count adds the shouted word to the line.
            return "VOMITS (" + e.detail + ") for " + LengthText(e.ms) + (e.count ? ", \"VOMIT\"" : "");
        case EventKind::Sound: return "sound \"" + e.detail + "\"";
        case EventKind::Song:
            return "sings the " + e.detail + ": " + std::to_string(e.count) + " lines over " + LengthText(e.ms);
        case EventKind::DrunkSinging: return "drunk singing \"" + e.detail + "\"";
        case EventKind::BystanderFall:
            return "bystander " + std::to_string(e.ped) + " falls (" + e.detail + "), down " + LengthText(e.ms);
        case EventKind::BystanderVomit:
            return "bystander " + std::to_string(e.ped) + " vomits (" + e.detail + ") for " + LengthText(e.ms);
        case EventKind::BandHold:
            // Band 0 is the zero hold, which has no level to show.
            if (e.band == 0) return "drunk level held at 0 (zero hold) for " + LengthText(e.ms);
            return "drunk level held at " + Fixed(HoldLevel(e.band), 2) + " (band " + std::to_string(e.band) + ") for " +
                   LengthText(e.ms);
        case EventKind::AirRagdoll:
            return e.ped == GameModel::PlayerHandle ? std::string("air ragdoll switch on the player")
                                                    : "air ragdoll switch on bystander " + std::to_string(e.ped);
        case EventKind::SilentTracking:
            return "the bartenders go silent (" + std::to_string(e.count) + ") for " + LengthText(e.ms);
    }
    // Reached only for a value outside the listed kinds.
    return "?";
}

namespace {

// The crowd's events over one stretch of the compact timeline, summed up.
struct CrowdTally {
    int falls = 0, vomits = 0, airRagdolls = 0, silences = 0;
    bool Empty() const { return falls + vomits + airRagdolls + silences == 0; }
    void Add(const Event& e) {
        switch (e.kind) {
            case EventKind::BystanderFall: ++falls; break;
            case EventKind::BystanderVomit: ++vomits; break;
            case EventKind::AirRagdoll: ++airRagdolls; break;
            case EventKind::SilentTracking: ++silences; break;
            default: break;
        }
    }
    std::string Text() const {
        std::string s;
        // Zero counts are left out and 1 takes the singular. For example, 2 falls and 1 vomit give
        // "2 falls, 1 vomit".
        auto part = [&](int n, const char* one, const char* many) {
            if (n == 0) return;
            if (!s.empty()) s += ", ";
            s += std::to_string(n) + " " + (n == 1 ? one : many);
        };
        part(falls, "fall", "falls");
        part(vomits, "vomit", "vomits");
        part(airRagdolls, "air ragdoll switch", "air ragdoll switches");
        part(silences, "silent-bartender stretch", "silent-bartender stretches");
        return s;
    }
};

std::string TimelineLine(int64_t atMs, const std::string& text) {
    std::string line = "  " + Clock(atMs);
    // Pads right after the two leading spaces, so the line reaches 8 characters and the clock ends
    // in the same column. A 4-character clock gets 2 more spaces; one of 6 or more gets none.
    line.insert(2, 8 - std::min<size_t>(8, line.size()), ' ');
    return line + "  " + text;
}

}  // namespace

void WriteTimeline(std::ostream& out, const Report& r, TimelineMode mode) {
    // With mode None nothing is written, not even the heading.
    if (mode == TimelineMode::None) return;
    out << "Timeline (game time, drunkenness at the right";
    if (mode == TimelineMode::Compact)
        out << "; the crowd summed up every " << Clock(CrowdStretchMs) << ", all of it with --timeline full";
    out << ")\n";
    CrowdTally crowd;
    int64_t stretch = 0;  // the compact timeline's current stretch of crowd events
    // Writes one crowd line stamped at the end of its stretch, and only if something happened,
    // then starts a new tally.
    auto flushCrowd = [&](int64_t upToMs) {
        if (!crowd.Empty())
            out << TimelineLine(upToMs, "crowd since " + Clock(stretch * CrowdStretchMs) + ": " + crowd.Text()) << "\n";
        crowd = CrowdTally{};
    };
    for (const Event& e : r.with.events) {
        const bool player = IsPlayerEvent(e);
        if (mode == TimelineMode::Player && !player) continue;
        if (mode == TimelineMode::Compact) {
            // The previous stretch's tally is written as soon as any event of a later stretch
            // comes, so it lands before that stretch's lines. Stretches with no events are
            // skipped.
            if (e.atMs / CrowdStretchMs != stretch) {
                // The stamp is capped at the evening's length for the last, partial stretch.
                flushCrowd(std::min(r.plan.durationMs, (stretch + 1) * CrowdStretchMs));
                stretch = e.atMs / CrowdStretchMs;
            }
            if (!player) {
                crowd.Add(e);
                continue;
            }
        }
        std::string line = TimelineLine(e.atMs, Describe(e));
        // Pads to 78 characters so the drunkenness column lines up. Longer lines push it to the
        // right.
        if (line.size() < 78) line.append(78 - line.size(), ' ');
        out << line << "  " << Fixed(e.drunkenness, 2) << "\n";
    }
    // The last stretch has no later event to trigger its line, so it is written here.
    if (mode == TimelineMode::Compact) flushCrowd(std::min(r.plan.durationMs, (stretch + 1) * CrowdStretchMs));
    out << "\n";
}

namespace {

constexpr TextColumn SummaryColumns[] = {{14, true, 2}, {28, true}, {6}, {14}, {12}, {0, true, 2}};
constexpr TextColumn BandColumns[] = {{22, true, 2}, {16}, {12}, {11}};

}  // namespace

std::vector<TuningFigure> TuningOf(const Report& r) {
    // Figures measured on their own evenings win. Otherwise the figures come from this evening's
    // sums alone, as a set of one.
    if (r.figures) return r.figures->figures;
    const TuningSums sums = TuningSumsOf(r.with);
    return TuningFigures(std::span(&sums, 1), TargetSetFor(r.header.settingsPath));
}

void WriteSummary(std::ostream& out, const Report& r) {
    const RunResult& w = r.with;
    WriteTuningText(out, TuningOf(r), TargetSetFor(r.header.settingsPath), r.figures ? OwnEvenings : 1);
    out << "Summary: " << r.header.Title() << ", "
        << Clock(r.plan.durationMs) << " of game time\n";
    out << TableLine(SummaryColumns, {"", "", "count", "mean interval", "mean length", "per drunk bystander"});
    std::string group;
    for (const SummaryRow& row : Summarise(w)) {
        // An empty cell where no per-bystander rate is given.
        const std::optional<double> perHour = PerBystanderPerHour(row, w.drunkBystanderMs);
        out << TableLine(SummaryColumns, {GroupCell(group, RowInfo(row.id).group), RowInfo(row.id).label, std::to_string(row.count),
                                          IntervalText(row.meanIntervalSeconds), MeanLengthText(row.meanMs),
                                          perHour ? EveryText(*perHour) : ""});
    }
    out << "\n";
    // Whole seconds that add up to the evening in each column.
    const std::vector<int64_t> with = WholeSecondsAddingUp({w.bandMs.begin(), w.bandMs.end()});
    // Left empty when there was no run without regulation. It is only read below when that run
    // exists.
    const std::vector<int64_t> without =
        r.without ? WholeSecondsAddingUp({r.without->bandMs.begin(), r.without->bandMs.end()}) : std::vector<int64_t>{};
    out << TableLine(BandColumns, {"Time in each band", "with regulation", "without", "difference"});
    for (size_t b = 0; b < with.size(); ++b)
        out << TableLine(BandColumns, {BandLabel(static_cast<int>(b)), Clock(with[b] * 1000),
                                       r.without ? Clock(without[b] * 1000) : "-",
                                       r.without ? SignedClock((with[b] - without[b]) * 1000) : "-"});
    out << "\n";
}

void WritePreviewText(std::ostream& out, const Report& r, TimelineMode mode) {
    WriteHeaderText(out, r.header);
    WriteTimeline(out, r, mode);
    WriteSummary(out, r);
}

void WriteJson(std::ostream& out, const Report& r) {
    using Json = nlohmann::ordered_json;
    Json doc = HeaderJson(r.header, Evenings::One);
    doc["sing_key"] = r.with.singKey;
    Json events = Json::array();
    for (const Event& e : r.with.events) {
        Json j;
        j["at_ms"] = e.atMs;
        j["clock"] = Clock(e.atMs);
        j["kind"] = EventKindName(e.kind);
        // Kind-specific fields appear only for the kinds they apply to. A song's number travels in
        // the band field.
        if (e.kind == EventKind::Fall) j["situation"] = FallSituationName(e.situation);
        if (e.kind == EventKind::BystanderFall || e.kind == EventKind::BystanderVomit || e.kind == EventKind::AirRagdoll)
            j["ped"] = e.ped;
        if (e.kind == EventKind::BandHold) j["band"] = e.band;
        if (e.kind == EventKind::Song) j["song"] = e.band;
        j["ms"] = e.ms;
        if (e.kind == EventKind::Drink) j["amount"] = e.value;
        if (!e.detail.empty()) j["detail"] = e.detail;
        // Rounded to four decimals, to keep the document short.
        j["drunkenness"] = std::round(e.drunkenness * 10000.0) / 10000.0;
        j["text"] = Describe(e);
        events.push_back(std::move(j));
    }
    doc["events"] = std::move(events);
    doc["tuning"] = TuningJson(TuningOf(r), TargetSetFor(r.header.settingsPath));
    doc["tuning_evenings"] = r.figures ? "each figure on its own evenings" : "this evening";
    Json summary = Json::array();
    for (const SummaryRow& row : Summarise(r.with)) summary.push_back(SummaryRowJson(row));
    doc["summary"] = std::move(summary);
    Json bands = Json::array();
    for (int b = 0; b < BandCount; ++b) {
        Json j;
        j["band"] = b;
        j["label"] = BandLabel(b);
        j["with_regulation_ms"] = r.with.bandMs[static_cast<size_t>(b)];
        // JSON null when there was no run without regulation.
        j["without_regulation_ms"] = r.without ? Json(r.without->bandMs[static_cast<size_t>(b)]) : Json(nullptr);
        bands.push_back(std::move(j));
    }
    doc["bands"] = std::move(bands);
    Json samples = Json::array();
    for (size_t i = 0; i < r.with.samples.size(); ++i) {
        const Sample& s = r.with.samples[i];
        // Each row holds time, drunkenness and level, plus drunkenness without regulation where
        // that run has a sample at the same index. A row can therefore have 3 or 4 entries, named
        // by samples_columns.
        Json j = Json::array({s.atMs, std::round(s.drunkenness * 10000.0) / 10000.0, std::round(s.level * 10000.0) / 10000.0});
        if (r.without && i < r.without->samples.size())
            j.push_back(std::round(r.without->samples[i].drunkenness * 10000.0) / 10000.0);
        samples.push_back(std::move(j));
    }
    doc["samples_columns"] = Json::array({"at_ms", "drunkenness", "drunk_level", "drunkenness_without_regulation"});
    doc["samples"] = std::move(samples);
    // Null when no plot file was written.
    doc["plot"] = r.plotPath.empty() ? Json(nullptr) : Json(r.plotPath);
    doc["passes"] = r.with.passes;
    doc["native_calls"] = r.with.nativeCalls;
    out << doc.dump(2) << "\n";
}

}  // namespace wm::sim
