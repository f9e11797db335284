/*
 * Runs one simulated evening from start to end and collects what it produced. It builds an
 * EveningHost for the plan, loads the script beside it, steps pass by pass until the host is done
 * and then copies the event log's timelines and the host's counters into a RunResult.
 */
#include "simulator/evening.h"

#include <algorithm>
#include <ctime>

#include "config/settings.h"
#include "player/drunkenness_regulation.h"
#include "simulator/evening_host.h"

namespace wm::sim {

// Process CPU time rather than wall-clock time, so time spent waiting on other processes is not
// counted in cpuSeconds.
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

RunResult RunEvening(const EveningPlan& plan, const ProfileFile& settings, bool regulation, const Progress& progress) {
    const double start = CpuSeconds();
    EveningHost host(plan);
    host.profile = settings;
    LoadScriptBeside(host);
    // Done after the script is loaded, so the zeros replace whatever the settings gave those keys.
    if (!regulation) {
        // Every band's hold off: the bands' own table names their keys.
        for (const BandLimits& band : BandTable) GENERAL.*band.extension = 0;
    }
    host.Log().CountMissions(GENERAL.ENABLE_DURING_MISSIONS != 0);
    host.Begin();
    const int64_t total = host.TotalPasses();
    // Reports about a hundred times a run: 108000 passes give every = 1080; with fewer than 100
    // passes every is 1, so each pass reports.
    const int64_t every = std::max<int64_t>(1, total / 100);
    while (host.Step()) {
        if (progress && host.PassCount() % every == 0) progress(static_cast<double>(host.PassCount()) / static_cast<double>(total));
    }
    host.Finish();
    // The host and its log live on past the unload, so their results are still read below.
    UnloadScriptBeside(host);

    const EventLog& log = host.Log();
    RunResult r;
    r.events = log.Events();
    r.samples = log.Samples();
    r.bandMs = log.BandMs();
    r.drunkBystanderMs = log.DrunkBystanderMs();
    r.situationMs = log.SituationMs();
    r.passes = host.PassCount();
    r.nativeCalls = host.NativeCalls();
    r.unknownCalls = host.UnknownCalls();
    r.callCounts = log.Counts();
    r.singKey = host.SingKey();
    r.cpuSeconds = CpuSeconds() - start;
    return r;
}

}  // namespace wm::sim
