// The cost of one pass of the script in each typical state, beside its floor: the same host calls
// replayed by a tight loop against the same do-nothing host. The script and the floor run in
// alternating blocks within each benchmark iteration, so a noisy machine slows both alike and the
// ratio between them holds.
//
// Counters, all per pass: script_ns and floor_ns (medians over the iterations), ratio (the median
// of each iteration's script/floor), natives and host_calls (as recorded), allocs (heap
// allocations the script made while measured, over all iterations). The time column is the
// script's time for one iteration of `passes` passes. After the benchmarks a summary table
// compares every ratio with its target; the program exits with 1 when a target is missed or a
// state could not be measured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "standin/alloc_count.h"

namespace {

using wmbench::Drive;
using wmbench::PassBench;
using wmbench::PassState;
using Clock = std::chrono::steady_clock;

struct Outcome {
    const PassState* state = nullptr;
    Drive drive = Drive::Direct;
    double scriptNs = 0;
    double floorNs = 0;
    double ratio = 0;
    double allocsPerPass = 0;
    size_t natives = 0;
    size_t hostCalls = 0;
    std::string error;
};

// Keyed by benchmark name; the library calls a benchmark several times while it sizes the run,
// and the last call is the one it reports.
std::map<std::string, Outcome> Outcomes;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double>& v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void MeasurePass(benchmark::State& st, const PassState* state, Drive drive, const std::string& key) {
    Outcome& out = Outcomes[key];
    out = Outcome{};
    out.state = state;
    out.drive = drive;

    PassBench bench;
    if (!bench.Prepare(*state, drive, &out.error)) {
        st.SkipWithError(out.error.c_str());
        return;
    }
    const int64_t block = state->passesPerIteration;
    const auto natives = static_cast<int64_t>(bench.NativeCallsPerPass());
    // One round unmeasured, so that both sides start with warm caches.
    bench.ScriptPasses(block);
    bench.FloorPasses(block);

    // Per round: the script's block and the floor's block. The medians are what is reported, so a
    // round that another process interrupted does not move the figures.
    std::vector<double> scriptBlocks, floorBlocks, ratios;
    scriptBlocks.reserve(1 << 16);
    floorBlocks.reserve(1 << 16);
    ratios.reserve(1 << 16);
    int64_t allocations = 0;
    int64_t passes = 0;
    bool strayed = false;
    bool scriptFirst = true;
    int64_t sincePrepare = block;  // the unmeasured round above
    for (auto _ : st) {
        if (sincePrepare + block > bench.PassBudget()) {
            // Outside the measured blocks, so it costs wall time only.
            if (!bench.Prepare(*state, drive, &out.error)) {
                st.SkipWithError(out.error.c_str());
                return;
            }
            sincePrepare = 0;
        }
        sincePrepare += block;
        Clock::duration scriptTime{}, floorTime{};
        if (!scriptFirst) {
            const auto f0 = Clock::now();
            bench.FloorPasses(block);
            floorTime = Clock::now() - f0;
        }
        const int64_t allocs0 = wm::standin::AllocationCount();
        const int64_t answered0 = bench.NativeCallsAnswered();
        const auto s0 = Clock::now();
        bench.ScriptPasses(block);
        scriptTime = Clock::now() - s0;
        allocations += wm::standin::AllocationCount() - allocs0;
        strayed |= bench.NativeCallsAnswered() - answered0 != block * natives;
        if (scriptFirst) {
            const auto f0 = Clock::now();
            bench.FloorPasses(block);
            floorTime = Clock::now() - f0;
        }
        scriptFirst = !scriptFirst;
        st.SetIterationTime(Seconds(scriptTime));
        scriptBlocks.push_back(Seconds(scriptTime));
        floorBlocks.push_back(Seconds(floorTime));
        ratios.push_back(Seconds(floorTime) > 0 ? Seconds(scriptTime) / Seconds(floorTime) : 0);
        passes += block;
    }
    if (strayed) {
        out.error = std::string(state->name) + ": the script left the recorded pass while it was measured";
        st.SkipWithError(out.error.c_str());
        return;
    }
    out.scriptNs = Median(scriptBlocks) * 1e9 / static_cast<double>(block);
    out.floorNs = Median(floorBlocks) * 1e9 / static_cast<double>(block);
    out.ratio = Median(ratios);
    out.allocsPerPass = passes ? static_cast<double>(allocations) / static_cast<double>(passes) : 0;
    out.natives = bench.NativeCallsPerPass();
    out.hostCalls = bench.HostCallsPerPass();

    st.counters["script_ns"] = out.scriptNs;
    st.counters["floor_ns"] = out.floorNs;
    st.counters["ratio"] = out.ratio;
    st.counters["natives"] = static_cast<double>(out.natives);
    st.counters["host_calls"] = static_cast<double>(out.hostCalls);
    st.counters["allocs"] = out.allocsPerPass;
}

// The name says how many passes one iteration makes, since the time column is per iteration.
std::string Key(const PassState& state, Drive drive) {
    return std::string("Pass/") + state.name + "/" + wmbench::DriveName(drive) + "/passes:" +
           std::to_string(state.passesPerIteration);
}

void RegisterAll() {
    for (const PassState& state : wmbench::AllStates()) {
        for (Drive drive : {Drive::Direct, Drive::Fiber}) {
            const std::string key = Key(state, drive);
            const PassState* s = &state;
            benchmark::RegisterBenchmark(key.c_str(),
                                         [s, drive, key](benchmark::State& st) { MeasurePass(st, s, drive, key); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

// The table that says whether each state meets its target.
int PrintSummary() {
    int failures = 0;
    std::printf("\n%-44s %-6s %7s %10s %12s %12s %7s %7s %7s  %s\n", "state", "drive", "natives", "host calls",
                "script ns", "floor ns", "ratio", "target", "allocs", "verdict");
    for (const PassState& state : wmbench::AllStates()) {
        for (Drive drive : {Drive::Direct, Drive::Fiber}) {
            auto it = Outcomes.find(Key(state, drive));
            if (it == Outcomes.end()) continue;  // filtered out
            const Outcome& o = it->second;
            if (!o.error.empty()) {
                std::printf("%-44s %-6s  error: %s\n", state.name, wmbench::DriveName(drive), o.error.c_str());
                ++failures;
                continue;
            }
            const double ratio = o.ratio;
            const bool ok = ratio <= state.target && o.allocsPerPass == 0;
            if (!ok) ++failures;
            std::printf("%-44s %-6s %7zu %10zu %12.1f %12.1f %7.3f %7.2f %7.3f  %s\n", state.name,
                        wmbench::DriveName(drive), o.natives, o.hostCalls, o.scriptNs, o.floorNs, ratio, state.target,
                        o.allocsPerPass, ok ? "ok" : "MISSED");
        }
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const int failures = PrintSummary();
    std::printf("\n%s\n", failures ? "some states missed their target" : "every state meets its target");
    return failures ? 1 : 0;
}
