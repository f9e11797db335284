// One evening's preview: the Report that every view of it takes (this text and JSON, the plot in
// plot.h, the page in report_html.h), and its timeline and summary as text and JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/evening.h"
#include "simulator/header.h"
#include "simulator/scenario.h"
#include "simulator/figure_evenings.h"
#include "simulator/tuning.h"

namespace wm::sim {

// Full: every event. Compact: the player's events, the crowd's summed up every CrowdStretchMs
// (a busy saloon has more bystander events than the player has, and they would drown them).
// Player: the player's only. None: no timeline.
enum class TimelineMode { Full, Compact, Player, None };
inline constexpr int64_t CrowdStretchMs = 5 * 60 * 1000;

struct Report {
    PreviewHeader header;
    EveningPlan plan;
    RunResult with;                    // the settings as they are
    std::optional<RunResult> without;  // the same with the ADD_DRUNK_TIME settings at 0
    std::string plotPath;                // empty: no plot
    // The figures to tune by, each on the evenings made for it (figure_evenings.h); none when the
    // preview was asked without them, and then the evening's own figures stand in.
    std::optional<FigureMeasurement> figures;
};

// The preview as text: the header, the timeline and the summary.
void WritePreviewText(std::ostream& out, const Report& r, TimelineMode mode);
void WriteTimeline(std::ostream& out, const Report& r, TimelineMode mode);
void WriteSummary(std::ostream& out, const Report& r);
// The figures to tune by of the evening, held to the targets of its settings file.
std::vector<TuningFigure> TuningOf(const Report& r);
void WriteJson(std::ostream& out, const Report& r);

// Whether an event is the player's own (what --timeline player lists).
bool IsPlayerEvent(const Event& e);

// One line of the timeline (without the time), for tests and the JSON form.
std::string Describe(const Event& e);

}  // namespace wm::sim
