// The summary's rows: one table names them, and each event lands in the row its own words name.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "config/profile_reader.h"
#include "simulator/evening.h"
#include "simulator/scenario.h"
#include "simulator/summary.h"

namespace wm::sim {
namespace {

TEST(SimSummary, EveryRowHasItsOwnNameAndPlace) {
    std::set<std::string_view> names;
    std::set<std::pair<std::string_view, std::string_view>> places;
    for (const SummaryRowInfo& row : SummaryRowTable) {
        // insert returns false for a repeat, so duplicate names and duplicate group-and-label
        // places both fail.
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_TRUE(places.insert({row.group, row.label}).second) << row.group << " / " << row.label;
        EXPECT_EQ(SummaryRowNamed(row.name), row.id) << row.name;
        // Names are limited to lowercase letters, digits and underscores, so a label with spaces
        // or an empty string is never a name.
        EXPECT_EQ(row.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789"), std::string_view::npos) << row.name;
    }
    EXPECT_EQ(SummaryRowNamed("very drunk, walking"), std::nullopt);
    EXPECT_EQ(SummaryRowNamed(""), std::nullopt);
}

// The label a row gives the event, read from the event's own words as the timeline writes them.
std::string LabelInTheEventsWords(const Event& e) {
    // A detail that does not start with "very drunk" is counted as moderately drunk.
    const std::string level = e.detail.rfind("very drunk", 0) == 0 ? "very drunk" : "moderately drunk";
    switch (e.kind) {
        case EventKind::Fall: return FallSituationName(e.situation);
        // A vomit's label is the first word of its detail.
        case EventKind::Vomit: return e.detail.substr(0, e.detail.find(' '));
        case EventKind::BystanderFall: return "falls, " + level;
        case EventKind::BystanderVomit: return "vomits, " + level;
        // Band 0 is labelled "zero hold"; the other bands take their number.
        case EventKind::BandHold: return e.band == 0 ? "zero hold" : "band " + std::to_string(e.band);
        // Other kinds return an empty label, which the caller skips.
        default: return "";
    }
}

TEST(SimSummary, EachEventLandsInTheRowItsOwnWordsName) {
    // The shipped settings are read in binary from the source tree, so the bytes reach ProfileFile
    // unchanged.
    std::ifstream in(WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini", std::ios::binary);
    std::stringstream shipped;
    shipped << in.rdbuf();
    const RunResult run = RunEvening(DefaultEveningPlan(), ProfileFile::FromText(shipped.str()), true);
    std::set<SummaryRowId> seen;
    int counted = 0;
    for (const Event& e : run.events) {
        const std::optional<SummaryRowId> row = RowOf(e);
        // Activity, drink and key-press events belong to the evening itself and must have no row;
        // every other event must have one.
        const bool theEveningsOwn = e.kind == EventKind::Activity || e.kind == EventKind::Drink || e.kind == EventKind::KeyPress;
        ASSERT_EQ(row.has_value(), !theEveningsOwn) << EventKindName(e.kind);
        if (!row) continue;
        ++counted;
        seen.insert(*row);
        const std::string label = LabelInTheEventsWords(e);
        if (!label.empty()) {
            EXPECT_EQ(RowInfo(*row).label, label) << e.detail;
        }
    }
    // The built-in evening has something in every kind of row the words decide.
    for (SummaryRowId id : {SummaryRowId::FallVeryWalking, SummaryRowId::VomitBraceWall,
                            SummaryRowId::BystanderFallsModerately, SummaryRowId::BystanderFallsVery,
                            SummaryRowId::BystanderVomitsModerately, SummaryRowId::BystanderVomitsVery,
                            SummaryRowId::HoldBand5})
        EXPECT_TRUE(seen.count(id)) << RowInfo(id).name;

    const std::vector<SummaryRow> rows = Summarise(run);
    // Summarise returns one row per table entry, in table order, including rows with no events.
    ASSERT_EQ(rows.size(), SummaryRowTable.size());
    int total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, SummaryRowTable[i].id);
        total += rows[i].count;
        if (!SummaryRowTable[i].lengths) {
            // Rows whose table entry has no lengths report a negative meanMs.
            EXPECT_LT(rows[i].meanMs, 0) << SummaryRowTable[i].name;
        }
    }
    // The rows' counts must add up to the events mapped to a row, so no event is lost or counted
    // twice.
    EXPECT_EQ(total, counted);
}

}  // namespace
}  // namespace wm::sim
