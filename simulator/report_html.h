// The preview as one web page a player opens in any browser: the checker's findings, the figures to
// tune by, the summary table, the plot, the settings changed from the shipped file and the
// player's timeline.
//
// The page stands alone: inline style, the plot inline as SVG, no script, no fonts or images to
// fetch. It is built from a plain description (ReportPage) so that figures from several runs (a
// median with its spread) fill the same table as those of one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_check.h"
#include "config/settings_log.h"
#include "simulator/event_log.h"
#include "simulator/markup.h"
#include "simulator/preview.h"
#include "simulator/report.h"
#include "simulator/shipped_settings.h"
#include "simulator/spread.h"
#include "simulator/tuning.h"

namespace wm::sim {

struct ReportRow {
    SummaryRowId id = SummaryRowId::FallRiding;
    double count = 0.0;                 // a median over several runs may fall between two counts
    double meanIntervalSeconds = -1.0;  // below 0: none
    double meanMs = -1.0;               // below 0: none
    // Filled when the figures are medians over several runs.
    std::optional<Spread> countSpread, intervalSpread, lengthSpread;
};

struct ReportBand {
    std::string label;
    int64_t withMs = 0;
    std::optional<int64_t> withoutMs;  // the same evening without the drunkenness holds
};

struct ReportEvent {
    int64_t atMs = 0;
    EventKind kind = EventKind::Activity;
    std::string text;
    double drunkenness = 0.0;
};

struct ReportPage {
    std::string version;
    PreviewHeader header;  // runs above 1: the table holds medians and their spread

    std::vector<Finding> findings;                  // of the settings file, when it was found
    std::vector<ChangedSetting> changes;            // what the script read that the shipped file does not say

    std::vector<TuningFigure> tuning;  // the figures to tune by, over one evening or all of them
    bool tuningOwnEvenings = false;    // or each on the evenings made for it, with its 90% interval
    TargetSet targets = TargetSet::Shipped;
    // False leaves the table out: the tuner page shows one evening's plot and timeline beside its
    // own table of the figures over many evenings, and a second table would only differ from it.
    bool tuningShown = true;

    std::vector<ReportRow> summary;
    std::vector<ReportBand> bands;
    std::string plotSvg;  // as PlotSvg writes it
    std::vector<ReportEvent> timeline;  // the player's own events
};

// The page of one run with these settings (the run used the built-in defaults where there was no
// file).
ReportPage PageOfRun(const Report& r, const SettingsFile& settings, std::string_view version);
// The page of many evenings: the summary holds each row's median and spread over `evenings`, while
// the plot and the timeline show the evening of the first seed, `first`.
ReportPage PageOfRuns(const Report& first, const SettingsFile& settings, std::string_view version,
                      const std::vector<EveningFigures>& evenings);

// The whole HTML document.
std::string RenderReportPage(const ReportPage& page);

}  // namespace wm::sim
