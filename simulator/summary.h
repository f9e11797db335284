// The summary of an evening: how often each thing a player tunes happened, how far apart and for
// how long. Its rows are named by SummaryRowId, and every view (the text, the JSON, the report
// page, the spread over many evenings, the comparison) lists them from the one list below.
//
// A new row is its line in WM_SUMMARY_ROWS (where the views are to list it) and, in RowOf, the
// events it counts.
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

// Which drunk bystanders' time a row's rate per bystander is taken over: the index into
// RunResult::drunkBystanderMs.
enum class PerBystander : int8_t { None = -1, ModeratelyDrunk = 0, VeryDrunk = 1 };

// Every row, in the order the views list it: its id; its name in the JSON outputs (stable, for the
// scripts that read them); its group (rows of one group stand together) and label; whether its
// events last (a stay-down, a bout), so that it has a mean length; and which drunk bystanders'
// time its rate per bystander is taken over.
// clang-format off
#define WM_SUMMARY_ROWS(X)                                                                                                        \
    X(FallRiding,                "fall_riding",                       "player falls", "riding",                    true,  None)            \
    X(FallAtBar,                 "fall_at_bar",                       "player falls", "at the bar",                true,  None)            \
    X(FallModeratelyWalking,     "fall_moderately_drunk_walking",     "player falls", "moderately drunk, walking", true,  None)            \
    X(FallModeratelyRunning,     "fall_moderately_drunk_running",     "player falls", "moderately drunk, running", true,  None)            \
    X(FallVeryWalking,           "fall_very_drunk_walking",           "player falls", "very drunk, walking",       true,  None)            \
    X(FallVeryRunning,           "fall_very_drunk_running",           "player falls", "very drunk, running",       true,  None)            \
    X(FallLostFooting,           "fall_lost_footing",                 "player falls", "lost footing",              true,  None)            \
    X(VomitPuke,                 "vomit_puke",                        "vomiting",     "puke",                      true,  None)            \
    X(VomitBraceWall,            "vomit_brace_wall",                  "vomiting",     "brace-wall",                true,  None)            \
    X(Sounds,                    "sounds",                            "sounds",       "all lines",                 false, None)            \
    X(Songs,                     "songs",                             "singing",      "songs",                     true,  None)            \
    X(DrunkLines,                "drunk_lines",                       "singing",      "drunk lines",               false, None)            \
    X(BystanderFallsModerately,  "bystander_falls_moderately_drunk",  "bystanders",   "falls, moderately drunk",   true,  ModeratelyDrunk) \
    X(BystanderFallsVery,        "bystander_falls_very_drunk",        "bystanders",   "falls, very drunk",         true,  VeryDrunk)       \
    X(BystanderVomitsModerately, "bystander_vomits_moderately_drunk", "bystanders",   "vomits, moderately drunk",  true,  ModeratelyDrunk) \
    X(BystanderVomitsVery,       "bystander_vomits_very_drunk",       "bystanders",   "vomits, very drunk",        true,  VeryDrunk)       \
    X(HoldBand1,                 "hold_band_1",                       "holds",        "band 1",                    true,  None)            \
    X(HoldBand2,                 "hold_band_2",                       "holds",        "band 2",                    true,  None)            \
    X(HoldBand3,                 "hold_band_3",                       "holds",        "band 3",                    true,  None)            \
    X(HoldBand4,                 "hold_band_4",                       "holds",        "band 4",                    true,  None)            \
    X(HoldBand5,                 "hold_band_5",                       "holds",        "band 5",                    true,  None)            \
    X(ZeroHold,                  "zero_hold",                         "holds",        "zero hold",                 true,  None)            \
    X(AirRagdollPlayer,          "air_ragdoll_player",                "other",        "air ragdoll, player",       false, None)            \
    X(AirRagdollBystanders,      "air_ragdoll_bystanders",            "other",        "air ragdoll, bystanders",   false, None)            \
    X(SilentBartenders,          "silent_bartenders",                 "other",        "silent bartenders",         true,  None)
// clang-format on

enum class SummaryRowId : uint8_t {
#define WM_SUMMARY_ROW_ID(id, name, group, label, lengths, perBystander) id,
    WM_SUMMARY_ROWS(WM_SUMMARY_ROW_ID)
#undef WM_SUMMARY_ROW_ID
};

struct SummaryRowInfo {
    SummaryRowId id;
    std::string_view name;
    std::string_view group;
    std::string_view label;
    bool lengths;
    PerBystander perBystander;
};

inline constexpr std::array SummaryRowTable = std::to_array<SummaryRowInfo>({
#define WM_SUMMARY_ROW_INFO(id, name, group, label, lengths, perBystander) \
    {SummaryRowId::id, name, group, label, lengths, PerBystander::perBystander},
    WM_SUMMARY_ROWS(WM_SUMMARY_ROW_INFO)
#undef WM_SUMMARY_ROW_INFO
});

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
