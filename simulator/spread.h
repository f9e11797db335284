// Many evenings of one plan on consecutive seeds: each evening's figures, and the spread of every
// summary row over them (the median, and the 10th to 90th percentile: the range eight evenings in
// ten fall in). One seed's evening is a draw, not the answer; the spread tells a real difference
// between two settings files from luck.
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/evening.h"
#include "simulator/header.h"
#include "simulator/percentiles.h"
#include "simulator/scenario.h"
#include "simulator/summary.h"
#include "simulator/tuning.h"

namespace wm::sim {

// What one evening leaves for the spread: the summary rows and the time in each band, and the
// time drunk bystanders were about, for the rates per bystander.
struct EveningFigures {
    uint32_t seed = 0;
    int64_t durationMs = 0;
    std::vector<SummaryRow> rows;
    std::array<int64_t, BandCount> bandMs{};
    std::array<int64_t, 2> drunkBystanderMs{};  // moderately, very drunk
    TuningSums tuning{};
};

EveningFigures FiguresOf(const RunResult& run, uint32_t seed, int64_t durationMs);
// The figures as JSON and back (how an evening run in a child process reports); the numbers
// come back exactly. FiguresFromJson throws nlohmann::json::exception on anything malformed.
nlohmann::ordered_json FiguresJson(const EveningFigures& f);
EveningFigures FiguresFromJson(const nlohmann::json& j);

// A per-bystander rate over many evenings: "every 6:45 (5:49-7:13)"; empty when no evening has it.
std::string PerBystanderText(const Spread& s);

// One row of the table over many evenings.
struct SpreadRow {
    SummaryRowId id = SummaryRowId::FallRiding;
    Spread count;
    Spread intervalSeconds;  // mean interval, over the evenings with two or more
    Spread lengthMs;         // mean stay-down or duration, over the evenings with one
    Spread perBystanderPerHour;  // bystander rows only (n 0 otherwise)
};
std::vector<SpreadRow> SpreadRows(const std::vector<EveningFigures>& evenings);
std::array<Spread, BandCount> BandSpreads(const std::vector<EveningFigures>& evenings);
// The figures to tune by over the evenings, held to the targets of the settings file a header names.
std::vector<TuningFigure> TuningOf(const PreviewHeader& h, const std::vector<EveningFigures>& evenings);

// The spread of the evenings a header describes (its runs, from its seed on).
void WriteSpread(std::ostream& out, const PreviewHeader& h, const std::vector<EveningFigures>& evenings);
void WriteSpreadJson(std::ostream& out, const PreviewHeader& h, const std::vector<EveningFigures>& evenings);

// Two settings files over the same seeds, row by row.
void WriteCompare(std::ostream& out, const PreviewHeader& a, const std::vector<EveningFigures>& aEvenings,
                  const PreviewHeader& b, const std::vector<EveningFigures>& bEvenings);
void WriteCompareJson(std::ostream& out, const PreviewHeader& a, const std::vector<EveningFigures>& aEvenings,
                      const PreviewHeader& b, const std::vector<EveningFigures>& bEvenings);

}  // namespace wm::sim
