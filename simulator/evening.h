// Runs the script compiled into this program through an evening plan in the simulated world and
// keeps what happened (summary.h sums it up).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/profile_reader.h"
#include "simulator/scenario.h"
#include "simulator/event_log.h"

namespace wm::sim {

struct RunResult {
    std::vector<Event> events;
    std::vector<Sample> samples;
    std::array<int64_t, BandCount> bandMs{};          // adds up to the evening's length
    std::array<int64_t, 2> drunkBystanderMs{};        // see EventLog::DrunkBystanderMs
    std::array<int64_t, SituationCount> situationMs{};  // see Situation
    int64_t passes = 0;
    int64_t nativeCalls = 0;
    int64_t unknownCalls = 0;
    CallCounts callCounts;
    double cpuSeconds = 0.0;
    int32_t singKey = 0;
};

// Called now and then with the share of the run done (0..1).
using Progress = std::function<void(double)>;

// One run of the evening with these settings. With `regulation` false the five
// ADD_DRUNK_TIME_LEVEL settings are set to 0 after the file is read, so the drunk level is left
// to sink on its own: the same evening without the stretching.
RunResult RunEvening(const EveningPlan& plan, const ProfileFile& settings, bool regulation,
                     const Progress& progress = {});

double CpuSeconds();

}  // namespace wm::sim
