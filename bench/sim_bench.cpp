// How fast the simulator runs the script: one simulated hour of the default evening at 60 passes a
// game second with the full default crowd, against the same native calls answered without the
// script, and the bare cost of handing control to the script's context and back.
//
// Usage: sim_bench [settings.ini]   (default: ./Wobblemere.ini, or a built-in tuned file)
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "host/natives.h"
#include "simulator/evening.h"
#include "simulator/evening_host.h"
#include "standin/fiber.h"

using namespace wm;
using namespace wm::sim;

namespace {

constexpr const char* Tuned = R"(
[GENERAL]
ADD_DRUNK_TIME_LEVEL_1=60
ADD_DRUNK_TIME_LEVEL_2=60
ADD_DRUNK_TIME_LEVEL_3=60
ADD_DRUNK_TIME_LEVEL_4=60
ADD_DRUNK_TIME_LEVEL_5=60
DRUNK_SOUNDS=1
[MODERATELY_DRUNK]
MIN_TIME=60
MAX_TIME=120
STAY_DOWN_MIN=3
STAY_DOWN_MAX=6
MIN_TIME_RUNNING=30
MAX_TIME_RUNNING=60
DRUNK_SOUNDS_MIN=20
DRUNK_SOUNDS_MAX=60
MIN_TIME_START_VOMITING=60
MAX_TIME_START_VOMITING=180
MIN_TIME_VOMITING=4
MAX_TIME_VOMITING=8
[VERY_DRUNK]
MIN_TIME=30
MAX_TIME=90
MIN_TIME_BAR=60
MAX_TIME_BAR=120
MIN_TIME_START_VOMITING=60
MAX_TIME_START_VOMITING=120
[ON_HORSE]
MIN_TIME=60
MAX_TIME=180
[AI_MODERATELY_DRUNK]
MIN_TIME=40
MAX_TIME=120
MIN_TIME_START_VOMITING=60
MAX_TIME_START_VOMITING=200
[AI_VERY_DRUNK]
MIN_TIME=20
MAX_TIME=60
MIN_TIME_START_VOMITING=40
MAX_TIME_START_VOMITING=120
)";

EveningPlan OneHour() {
    EveningPlan s = DefaultEveningPlan();
    s.durationMs = 3600000;
    return s;
}

struct WindowCost {
    double withScript = 0;   // CPU seconds of the window's passes, script and world
    double alone = 0;        // the same native calls through the host's entry points, per round
    double answers = 0;      // the world's answers to them alone, per round
    size_t calls = 0;
};

// Runs the evening up to `fromMs`, times the passes up to `toMs`, then replays the native calls of
// those passes on the same world, without the script: once through the host's entry points (as the
// script makes them) and once straight to the world's answers.
WindowCost MeasureWindow(const ProfileFile& ini, int64_t fromMs, int64_t toMs, int rounds) {
    WindowCost cost;
    std::vector<CapturedCall> calls;
    EveningHost host(OneHour());
    host.profile = ini;
    LoadScriptBeside(host);
    host.Begin();
    while (host.NowMs() + 17 < fromMs && host.Step()) {
    }
    const double t0 = CpuSeconds();
    while (host.NowMs() + 17 < toMs && host.Step()) {
    }
    cost.withScript = CpuSeconds() - t0;
    // The same stretch again, recorded (recording costs, so it is timed apart).
    EveningHost twin(OneHour());
    twin.profile = ini;
    UnloadScriptBeside(host);
    LoadScriptBeside(twin);
    twin.Begin();
    while (twin.NowMs() + 17 < fromMs && twin.Step()) {
    }
    twin.Capture(&calls);
    while (twin.NowMs() + 17 < toMs && twin.Step()) {
    }
    twin.Capture(nullptr);
    cost.calls = calls.size();

    // Pointers into the script's stack are stale by now: stand-ins of the same kind.
    const SpeechLine record = MakeSpeechLine("BURP", nullptr, 0);
    float out = 0.0f;
    for (CapturedCall& c : calls) {
        if (c.hash == native::PlaySpeechLine) c.slots[1] = reinterpret_cast<uintptr_t>(&record);
        if (c.hash == native::GroundHeight) c.slots[3] = reinterpret_cast<uintptr_t>(&out);
    }
    const double t1 = CpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        for (const CapturedCall& c : calls) {
            Host.nativeInit(c.hash);
            for (int i = 0; i < c.count; ++i) Host.nativePush64(c.slots[static_cast<size_t>(i)]);
            Host.nativeCall();
        }
    }
    cost.alone = (CpuSeconds() - t1) / rounds;
    uint64_t sum = 0;
    const double t2 = CpuSeconds();
    for (int r = 0; r < rounds; ++r) {
        for (const CapturedCall& c : calls) sum += twin.Answer(NativeArgs{c.hash, c.slots.data(), c.count}).slots[0];
    }
    cost.answers = (CpuSeconds() - t2) / rounds + static_cast<double>(sum % 2) * 1e-12;
    UnloadScriptBeside(twin);
    return cost;
}

void FiberEntry(void* arg) {
    auto* fiber = *static_cast<standin::Fiber**>(arg);
    for (;;) fiber->Yield();
}

}  // namespace

int main(int argc, char** argv) {
    std::string path = argc > 1 ? argv[1] : "Wobblemere.ini";
    std::ifstream in(path);
    ProfileFile ini;
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        ini = ProfileFile::FromText(text.str());
    } else {
        path = "(built-in tuned settings)";
        ini = ProfileFile::FromText(Tuned);
    }
    const EveningPlan hour = OneHour();

    // 1. The whole thing: world and script, one hour, best of three.
    double best = 1e9;
    RunResult run;
    for (int i = 0; i < 3; ++i) {
        run = RunEvening(hour, ini, true);
        best = std::min(best, run.cpuSeconds);
    }
    const double passes = static_cast<double>(run.passes);
    const double calls = static_cast<double>(run.nativeCalls);
    std::printf("settings: %s\n", path.c_str());
    std::printf("one simulated hour, %d passes/s, %d bystanders at most in the scenario\n", hour.world.passRate,
                [&] {
                    int n = 0;
                    for (const CrowdGroup& g : hour.crowd) n = std::max(n, g.count + g.bartenders);
                    return n;
                }());
    std::printf("  CPU time                 %8.3f s  (%.0f game seconds per CPU second)\n", best, 3600.0 / best);
    std::printf("  passes                   %8.0f    cost per pass %.0f ns\n", passes, best / passes * 1e9);
    std::printf("  native calls             %8.0f    (%.1f per pass), %.1f ns per call all in\n", calls, calls / passes,
                best / calls * 1e9);

    // 2. Two seconds of a drunk walk (from 21:00, the street crowd about), with the script and as
    // the same native calls answered without it. Best of several tries.
    WindowCost w;
    w.withScript = w.alone = w.answers = 1e9;
    for (int i = 0; i < 5; ++i) {
        const WindowCost c = MeasureWindow(ini, 21 * 60000, 21 * 60000 + 2000, 100);
        w.withScript = std::min(w.withScript, c.withScript);
        w.alone = std::min(w.alone, c.alone);
        w.answers = std::min(w.answers, c.answers);
        w.calls = c.calls;
    }
    const double windowPasses = 2.0 * hour.world.passRate;
    std::printf("two drunk seconds on foot (from 21:00), %zu native calls, %.1f per pass:\n", w.calls,
                static_cast<double>(w.calls) / windowPasses);
    std::printf("  with the script          %8.0f ns per pass\n", w.withScript / windowPasses * 1e9);
    std::printf("  the same calls alone     %8.0f ns per pass  (%.1f ns per call through the host's entry points)\n",
                w.alone / windowPasses * 1e9, w.alone / static_cast<double>(w.calls) * 1e9);
    std::printf("  the world's answers only %8.0f ns per pass  (%.1f ns per call)\n", w.answers / windowPasses * 1e9,
                w.answers / static_cast<double>(w.calls) * 1e9);

    // 3. The hand-off between the host and the script's context: one resume and one yield. An
    // evening pays it once per run of passes (the world moves on inside the script's wait), no
    // longer once a pass; the figure is what a pass would cost if it did.
    standin::Fiber* self = nullptr;
    standin::Fiber fiber(&FiberEntry, &self);
    self = &fiber;
    const int switches = 1000000;
    const double t1 = CpuSeconds();
    for (int i = 0; i < switches; ++i) fiber.Resume();
    const double handoff = (CpuSeconds() - t1) / switches;
    std::printf("hand-off (resume + yield)  %8.0f ns per switch (once per run of passes)\n", handoff * 1e9);
    std::printf("ratio: a pass with the script costs %.2f times the same native calls answered alone\n",
                w.withScript / w.alone);
    return 0;
}
