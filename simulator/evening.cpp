#include "simulator/evening.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <stdexcept>

#include "config/settings.h"
#include "player/drunkenness_regulation.h"
#include "simulator/evening_host.h"

namespace wm::sim {

namespace {

SettingId HoldKey(const BandLimits& band) {
    const std::optional<SettingId> id = SettingStoredAt(&(GENERAL.*band.extension));
    if (!id) throw std::logic_error("a band's hold is not a setting");
    return *id;
}

}  // namespace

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
    if (!regulation) {
        // Every band's hold off, through the settings' own store as a reload would change them; the
        // bands' own table names their keys.
        for (const BandLimits& band : BandTable) StoreSetting(HoldKey(band), 0);
    }
    host.Log().CountMissions(CurrentSettingValue(SettingId::GENERAL_ENABLE_DURING_MISSIONS) != 0);
    host.Begin();
    const int64_t total = host.TotalPasses();
    const int64_t every = std::max<int64_t>(1, total / 100);
    // The script runs the passes between two reports of progress without handing control back.
    const int64_t run = progress ? every : std::max<int64_t>(1, total);
    while (host.RunPasses(run) > 0) {
        if (progress && host.PassCount() % every == 0) progress(static_cast<double>(host.PassCount()) / static_cast<double>(total));
    }
    host.Finish();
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
