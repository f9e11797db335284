#include "simulator/evening.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "config/settings.h"
#include "simulator/evening_host.h"

namespace wm::sim {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

RunResult RunEvening(const EveningPlan& plan, const ProfileFile& settings, bool regulation, const Progress& progress) {
    const double start = CpuSeconds();
    EveningHost host(plan);
    host.profile = settings;
    LoadLinkedScript(host);
    if (!regulation) {
        GENERAL.ADD_DRUNK_TIME_LEVEL_1 = 0;
        GENERAL.ADD_DRUNK_TIME_LEVEL_2 = 0;
        GENERAL.ADD_DRUNK_TIME_LEVEL_3 = 0;
        GENERAL.ADD_DRUNK_TIME_LEVEL_4 = 0;
        GENERAL.ADD_DRUNK_TIME_LEVEL_5 = 0;
    }
    host.Begin();
    const int64_t total = host.TotalPasses();
    const int64_t every = std::max<int64_t>(1, total / 100);
    while (host.Step()) {
        if (progress && host.PassCount() % every == 0) progress(static_cast<double>(host.PassCount()) / static_cast<double>(total));
    }
    host.Finish();
    UnloadLinkedScript(host);

    const EventLog& log = host.Log();
    RunResult r;
    r.events = log.Events();
    r.samples = log.Samples();
    r.bandMs = log.BandMs();
    r.drunkBystanderMs = log.DrunkBystanderMs();
    r.passes = host.PassCount();
    r.nativeCalls = host.NativeCalls();
    r.unknownCalls = host.UnknownCalls();
    r.callCounts = log.Counts();
    r.singKey = host.SingKey();
    r.cpuSeconds = CpuSeconds() - start;
    return r;
}

std::vector<SummaryRow> Summarise(const RunResult& run) {
    struct Acc {
        std::string group, label;
        std::vector<int64_t> times;
        double msSum = 0;
        int msCount = 0;
    };
    std::vector<Acc> rows;
    auto row = [&](const std::string& group, const std::string& label) -> Acc& {
        for (Acc& a : rows)
            if (a.group == group && a.label == label) return a;
        rows.push_back({group, label, {}, 0, 0});
        return rows.back();
    };
    // Every player situation is listed, also when it never came: that is worth knowing too.
    for (int s = 0; s < FallSituationCount - 1; ++s) row("player falls", FallSituationName(static_cast<FallSituation>(s)));
    row("vomiting", "puke");
    row("vomiting", "brace-wall");
    row("sounds", "all lines");
    row("singing", "songs");
    row("singing", "drunk lines");
    row("bystanders", "falls, moderately drunk");
    row("bystanders", "falls, very drunk");
    row("bystanders", "vomits, moderately drunk");
    row("bystanders", "vomits, very drunk");
    for (int band = 1; band <= 5; ++band) row("holds", "band " + std::to_string(band));
    row("holds", "zero hold");
    row("other", "air ragdoll, player");
    row("other", "air ragdoll, bystanders");
    row("other", "silent bartenders");

    for (const Event& e : run.events) {
        Acc* a = nullptr;
        bool hasMs = true;
        switch (e.kind) {
            case EventKind::Fall: a = &row("player falls", FallSituationName(e.situation)); break;
            case EventKind::Vomit: a = &row("vomiting", e.detail); break;
            case EventKind::Sound: a = &row("sounds", "all lines"); hasMs = false; break;
            case EventKind::Song: a = &row("singing", "songs"); break;
            case EventKind::DrunkSinging: a = &row("singing", "drunk lines"); hasMs = false; break;
            case EventKind::BystanderFall: a = &row("bystanders", "falls, " + e.detail); break;
            case EventKind::BystanderVomit:
                a = &row("bystanders", std::string("vomits, ") + (e.detail.rfind("very", 0) == 0 ? "very drunk" : "moderately drunk"));
                break;
            case EventKind::BandHold:
                a = &row("holds", e.band == 0 ? std::string("zero hold") : "band " + std::to_string(e.band));
                break;
            case EventKind::AirRagdoll:
                a = &row("other", e.ped == GameModel::PlayerHandle ? "air ragdoll, player" : "air ragdoll, bystanders");
                hasMs = false;
                break;
            case EventKind::SilentTracking: a = &row("other", "silent bartenders"); break;
            default: break;
        }
        if (!a) continue;
        a->times.push_back(e.atMs);
        if (hasMs) {
            a->msSum += e.ms;
            ++a->msCount;
        }
    }
    std::vector<SummaryRow> out;
    for (const Acc& a : rows) {
        SummaryRow r;
        r.group = a.group;
        r.label = a.label;
        r.count = static_cast<int>(a.times.size());
        if (a.times.size() >= 2)
            r.meanIntervalSeconds = static_cast<double>(a.times.back() - a.times.front()) / 1000.0 / static_cast<double>(a.times.size() - 1);
        if (a.msCount > 0) r.meanMs = a.msSum / a.msCount;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace wm::sim
