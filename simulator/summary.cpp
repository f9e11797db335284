/*
 * Summarise walks a run's events once and sends each through RowOf to one row of SummaryRowTable,
 * or to none. For each row it tallies the count, the first and last event times and the summed
 * lengths. It then emits one SummaryRow per table entry, in table order, and derives each row's
 * mean gap and mean length from its tally. PerBystanderPerHour turns a bystander row's count into
 * a rate over the time drunk bystanders spent at that row's level. SummaryRowJson and
 * SummaryRowFromJson write and read rows by their JSON names; a missing interval or length is -1
 * in C++ and null in JSON.
 */
#include "simulator/summary.h"

#include <string>

#include "simulator/game_model.h"

namespace wm::sim {

namespace {

// Milliseconds in an hour, used to turn a count over some milliseconds into a count per hour.
constexpr double MsPerHour = 3600000.0;

// RowOf counts a hold of band b in the b-th of five rows standing one after another.
static_assert(static_cast<int>(SummaryRowId::HoldBand5) - static_cast<int>(SummaryRowId::HoldBand1) == 4);

// Maps where the player fell to its fall row; a stumble counts as lost footing, and a fall in the
// Other situation is counted in no row.
std::optional<SummaryRowId> FallRow(FallSituation s) {
    switch (s) {
        case FallSituation::Riding: return SummaryRowId::FallRiding;
        case FallSituation::Bar: return SummaryRowId::FallAtBar;
        case FallSituation::ModerateWalking: return SummaryRowId::FallModeratelyWalking;
        case FallSituation::ModerateRunning: return SummaryRowId::FallModeratelyRunning;
        case FallSituation::VeryWalking: return SummaryRowId::FallVeryWalking;
        case FallSituation::VeryRunning: return SummaryRowId::FallVeryRunning;
        case FallSituation::Stumble: return SummaryRowId::FallLostFooting;
        case FallSituation::Other: break;
    }
    return std::nullopt;
}

}  // namespace

// Indexes the table by the id's integer value. This holds because the enum and the table are both
// built from WM_SUMMARY_ROWS in the same order, so entry i always carries id i.
const SummaryRowInfo& RowInfo(SummaryRowId id) { return SummaryRowTable[static_cast<size_t>(id)]; }

// A linear scan with an exact, case-sensitive comparison against every name in the table; the
// names in the list are all distinct, so at most one row matches.
std::optional<SummaryRowId> SummaryRowNamed(std::string_view name) {
    for (const SummaryRowInfo& row : SummaryRowTable)
        if (row.name == name) return row.id;
    return std::nullopt;
}

std::optional<SummaryRowId> RowOf(const Event& e) {
    switch (e.kind) {
        case EventKind::Fall: return FallRow(e.situation);
        // Only the Puke and BraceWall clips are counted; a vomit with any other clip falls through
        // to no row.
        case EventKind::Vomit:
            if (e.clip == VomitClip::Puke) return SummaryRowId::VomitPuke;
            if (e.clip == VomitClip::BraceWall) return SummaryRowId::VomitBraceWall;
            return std::nullopt;
        case EventKind::Sound: return SummaryRowId::Sounds;
        case EventKind::Song: return SummaryRowId::Songs;
        case EventKind::DrunkSinging: return SummaryRowId::DrunkLines;
        case EventKind::BystanderFall:
            return e.veryDrunk ? SummaryRowId::BystanderFallsVery : SummaryRowId::BystanderFallsModerately;
        case EventKind::BystanderVomit:
            return e.veryDrunk ? SummaryRowId::BystanderVomitsVery : SummaryRowId::BystanderVomitsModerately;
        case EventKind::BandHold:
            // Band 0 has a row of its own, and bands outside 0 to 5 are dropped rather than
            // counted.
            if (e.band == 0) return SummaryRowId::ZeroHold;
            if (e.band < 1 || e.band > 5) return std::nullopt;
            // Band b lands b - 1 rows after HoldBand1, so band 3 gives HoldBand1 + 2, which is
            // HoldBand3.
            return static_cast<SummaryRowId>(static_cast<int>(SummaryRowId::HoldBand1) + e.band - 1);
        case EventKind::AirRagdoll:
            // An air ragdoll counts for the player only when its ped is the player's handle; any
            // other ped counts among the bystanders.
            return e.ped == GameModel::PlayerHandle ? SummaryRowId::AirRagdollPlayer : SummaryRowId::AirRagdollBystanders;
        case EventKind::SilentTracking: return SummaryRowId::SilentBartenders;
        case EventKind::Activity:
        case EventKind::Drink:
        // These kinds, like a vomit with another clip or a band out of range, return no row and
        // are skipped by Summarise.
        case EventKind::KeyPress: break;
    }
    return std::nullopt;
}

std::vector<SummaryRow> Summarise(const RunResult& run) {
    struct Tally {
        int64_t first = 0, last = 0;
        int count = 0;
        double msSum = 0;
    };
    // One zeroed tally per table row, indexed the same way RowInfo indexes the table.
    std::array<Tally, SummaryRowTable.size()> tallies{};
    for (const Event& e : run.events) {
        const std::optional<SummaryRowId> id = RowOf(e);
        if (!id) continue;
        Tally& t = tallies[static_cast<size_t>(*id)];
        // first is set only by a row's first event, and last is overwritten by every later one.
        // The interval below is therefore the span from the first listed event to the last.
        if (t.count == 0) t.first = e.atMs;
        t.last = e.atMs;
        ++t.count;
        // Lengths are summed for every row, but only rows whose table line sets lengths report a
        // mean.
        t.msSum += e.ms;
    }
    std::vector<SummaryRow> rows;
    for (const SummaryRowInfo& info : SummaryRowTable) {
        const Tally& t = tallies[static_cast<size_t>(info.id)];
        SummaryRow r;
        r.id = info.id;
        r.count = t.count;
        // Mean gap = span / (count - 1). Events at 10 000, 70 000 and 130 000 ms give (130 000 -
        // 10 000) / 1000 / 2 = 60 s. A row with fewer than two events keeps -1.
        if (t.count >= 2)
            r.meanIntervalSeconds = static_cast<double>(t.last - t.first) / 1000.0 / static_cast<double>(t.count - 1);
        // The mean length is only filled in for rows that last and came at least once; every other
        // row keeps -1.
        if (info.lengths && t.count > 0) r.meanMs = t.msSum / t.count;
        rows.push_back(r);
    }
    return rows;
}

std::optional<double> PerBystanderPerHour(const SummaryRow& row, const std::array<int64_t, 2>& drunkBystanderMs) {
    // A level of ModeratelyDrunk (0) or VeryDrunk (1) is also the index into drunkBystanderMs, so
    // only None needs a test of its own.
    const PerBystander level = RowInfo(row.id).perBystander;
    if (level == PerBystander::None) return std::nullopt;
    const int64_t ms = drunkBystanderMs[static_cast<size_t>(level)];
    // With no bystander time at that level there is no rate, rather than a division by zero.
    if (ms <= 0) return std::nullopt;
    // Three events over 1 800 000 ms of moderately drunk bystander time give 3 × 3 600 000 / 1 800
    // 000 = 6 an hour.
    return static_cast<double>(row.count) * MsPerHour / static_cast<double>(ms);
}

nlohmann::ordered_json RowJson(SummaryRowId id) {
    const SummaryRowInfo& info = RowInfo(id);
    // ordered_json keeps keys in insertion order, so every row starts name, group, label.
    nlohmann::ordered_json j;
    j["name"] = info.name;
    j["group"] = info.group;
    j["label"] = info.label;
    return j;
}

nlohmann::ordered_json SummaryRowJson(const SummaryRow& r) {
    nlohmann::ordered_json row = RowJson(r.id);
    row["count"] = r.count;
    // A negative sentinel becomes null, and a real value, 0 included, is written as a number.
    row["mean_interval_s"] = r.meanIntervalSeconds < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.meanIntervalSeconds);
    row["mean_ms"] = r.meanMs < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.meanMs);
    return row;
}

// The name must match a table row exactly, or out_of_range 403 is thrown. j.at throws for a
// missing key and get throws for a wrong type. A null interval or length reads back as -1, the
// same sentinel SummaryRow starts with.
SummaryRow SummaryRowFromJson(const nlohmann::json& j) {
    const std::string name = j.at("name").get<std::string>();
    const std::optional<SummaryRowId> id = SummaryRowNamed(name);
    if (!id) throw nlohmann::json::out_of_range::create(403, "no summary row is named \"" + name + "\"", &j);
    SummaryRow r;
    r.id = *id;
    r.count = j.at("count").get<int>();
    r.meanIntervalSeconds = j.at("mean_interval_s").is_null() ? -1.0 : j.at("mean_interval_s").get<double>();
    r.meanMs = j.at("mean_ms").is_null() ? -1.0 : j.at("mean_ms").get<double>();
    return r;
}

}  // namespace wm::sim
