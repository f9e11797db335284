// The summary of an evening: how often each thing a player tunes happened, how far apart and for
// how long. Its rows are named by SummaryRowId, and every view (the text, the JSON, the report
// page, the spread over many evenings, the comparison) lists them from the one table below.
//
// A new row is a new SummaryRowId, its line in SummaryRowTable (in the order the views list it),
// and in RowOf the events it counts.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "simulator/evening.h"
#include "simulator/event_log.h"

namespace wm::sim {

enum class SummaryRowId : uint8_t {
    FallRiding,
    FallAtBar,
    FallModeratelyWalking,
    FallModeratelyRunning,
    FallVeryWalking,
    FallVeryRunning,
    FallLostFooting,
    VomitPuke,
    VomitBraceWall,
    Sounds,
    Songs,
    DrunkLines,
    BystanderFallsModerately,
    BystanderFallsVery,
    BystanderVomitsModerately,
    BystanderVomitsVery,
    HoldBand1,
    HoldBand2,
    HoldBand3,
    HoldBand4,
    HoldBand5,
    ZeroHold,
    AirRagdollPlayer,
    AirRagdollBystanders,
    SilentBartenders,
};

// Which drunk bystanders' time a row's rate per bystander is taken over: the index into
// RunResult::drunkBystanderMs.
enum class PerBystander : int8_t { None = -1, ModeratelyDrunk = 0, VeryDrunk = 1 };

struct SummaryRowInfo {
    SummaryRowId id;
    std::string_view name;   // in the JSON outputs: stable, for the scripts that read them
    std::string_view group;  // "player falls": rows of one group stand together
    std::string_view label;  // "very drunk, walking"
    bool lengths = true;     // its events last (a stay-down, a bout): it has a mean length
    PerBystander perBystander = PerBystander::None;
};

// clang-format off
inline constexpr std::array SummaryRowTable = std::to_array<SummaryRowInfo>({
    {SummaryRowId::FallRiding,                "fall_riding",                    "player falls", "riding"},
    {SummaryRowId::FallAtBar,                 "fall_at_bar",                    "player falls", "at the bar"},
    {SummaryRowId::FallModeratelyWalking,     "fall_moderately_drunk_walking",  "player falls", "moderately drunk, walking"},
    {SummaryRowId::FallModeratelyRunning,     "fall_moderately_drunk_running",  "player falls", "moderately drunk, running"},
    {SummaryRowId::FallVeryWalking,           "fall_very_drunk_walking",        "player falls", "very drunk, walking"},
    {SummaryRowId::FallVeryRunning,           "fall_very_drunk_running",        "player falls", "very drunk, running"},
    {SummaryRowId::FallLostFooting,           "fall_lost_footing",              "player falls", "lost footing"},
    {SummaryRowId::VomitPuke,                 "vomit_puke",                     "vomiting",     "puke"},
    {SummaryRowId::VomitBraceWall,            "vomit_brace_wall",               "vomiting",     "brace-wall"},
    {SummaryRowId::Sounds,                    "sounds",                         "sounds",       "all lines", false},
    {SummaryRowId::Songs,                     "songs",                          "singing",      "songs"},
    {SummaryRowId::DrunkLines,                "drunk_lines",                    "singing",      "drunk lines", false},
    {SummaryRowId::BystanderFallsModerately,  "bystander_falls_moderately_drunk",  "bystanders", "falls, moderately drunk", true, PerBystander::ModeratelyDrunk},
    {SummaryRowId::BystanderFallsVery,        "bystander_falls_very_drunk",        "bystanders", "falls, very drunk", true, PerBystander::VeryDrunk},
    {SummaryRowId::BystanderVomitsModerately, "bystander_vomits_moderately_drunk", "bystanders", "vomits, moderately drunk", true, PerBystander::ModeratelyDrunk},
    {SummaryRowId::BystanderVomitsVery,       "bystander_vomits_very_drunk",       "bystanders", "vomits, very drunk", true, PerBystander::VeryDrunk},
    {SummaryRowId::HoldBand1,                 "hold_band_1",                    "holds",        "band 1"},
    {SummaryRowId::HoldBand2,                 "hold_band_2",                    "holds",        "band 2"},
    {SummaryRowId::HoldBand3,                 "hold_band_3",                    "holds",        "band 3"},
    {SummaryRowId::HoldBand4,                 "hold_band_4",                    "holds",        "band 4"},
    {SummaryRowId::HoldBand5,                 "hold_band_5",                    "holds",        "band 5"},
    {SummaryRowId::ZeroHold,                  "zero_hold",                      "holds",        "zero hold"},
    {SummaryRowId::AirRagdollPlayer,          "air_ragdoll_player",             "other",        "air ragdoll, player", false},
    {SummaryRowId::AirRagdollBystanders,      "air_ragdoll_bystanders",         "other",        "air ragdoll, bystanders", false},
    {SummaryRowId::SilentBartenders,          "silent_bartenders",              "other",        "silent bartenders"},
});
// clang-format on

// The table's line for a row.
const SummaryRowInfo& RowInfo(SummaryRowId id);
// The row of this JSON name; none for a name no row has.
std::optional<SummaryRowId> SummaryRowNamed(std::string_view name);
// The row an event counts in; none for the events the summary does not count (activities,
// drinks, key presses).
std::optional<SummaryRowId> RowOf(const Event& e);

// One row's figures over one evening.
struct SummaryRow {
    SummaryRowId id = SummaryRowId::FallRiding;
    int count = 0;
    double meanIntervalSeconds = -1.0;  // below 0: fewer than two
    double meanMs = -1.0;               // mean stay-down or duration; below 0: none
};
// Every row of the table, in its order, also those that never came: that is worth knowing too.
std::vector<SummaryRow> Summarise(const RunResult& run);

// How often one drunk bystander does what a bystander row counts, in events per hour of its own
// time at the row's level; none for the other rows and when no bystander was at that level.
std::optional<double> PerBystanderPerHour(const SummaryRow& row, const std::array<int64_t, 2>& drunkBystanderMs);

// A row's name, group and label, as every JSON output starts a row.
nlohmann::ordered_json RowJson(SummaryRowId id);
// One summary row as the JSON outputs write it: no interval or length is null.
nlohmann::ordered_json SummaryRowJson(const SummaryRow& row);
// And back; throws nlohmann::json::exception on anything malformed, a name no row has included.
SummaryRow SummaryRowFromJson(const nlohmann::json& j);

}  // namespace wm::sim
