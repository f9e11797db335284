// What a reload of the settings (the reload key) costs on the script thread: reading every key
// again through the host's profile reader, storing them and putting every section back to its load
// values. It happens on a key press, not in the per-frame pass, so the question is only whether a
// press could drop a frame.
//
// Two readers: the stand-in's, which answers from the file parsed once (the cost of the script's
// own work), and one that opens and parses the file at every question, as a reader without a cache
// would (an upper bound for the reads). Counters: keys asked (a key the file lacks is asked twice)
// and heap allocations per reload.
#include <benchmark/benchmark.h>

#include <string>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "host/host_api.h"
#include "script/reload.h"
#include "standin/alloc_count.h"
#include "standin/standin_host.h"

namespace {

const std::string ShippedSettings = WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini";

int64_t Questions = 0;
wm::ProfileFile Parsed;

uint32_t ParsedOnce(const char* section, const char* key, int32_t defaultValue, const char*) {
    ++Questions;
    return Parsed.GetInt(section, key, defaultValue);
}

uint32_t ParsedEachTime(const char* section, const char* key, int32_t defaultValue, const char*) {
    ++Questions;
    return wm::ProfileFile::FromPath(ShippedSettings).GetInt(section, key, defaultValue);
}

using ProfileReader = uint32_t (*)(const char* section, const char* key, int32_t defaultValue, const char* path);

// The shipped file holds every key; a file holding only the reload key has every other key asked
// twice.
void Reload(benchmark::State& st, ProfileReader reader, bool sparse = false) {
    wm::standin::StandInHost host;
    Parsed = sparse ? wm::ProfileFile::FromText("[GENERAL]\r\nRELOAD_KEY=120\r\n")
                    : wm::ProfileFile::FromPath(ShippedSettings);
    host.profile = Parsed;
    wm::standin::LoadLinkedScript(host);
    wm::Host.getProfileInt = reader;
    Questions = 0;
    int64_t allocations = 0, reloads = 0;
    for (auto _ : st) {
        const int64_t before = wm::standin::AllocationCount();
        wm::ReloadSettings();
        allocations += wm::standin::AllocationCount() - before;
        ++reloads;
    }
    wm::standin::UnloadLinkedScript(host);
    st.counters["keys_asked"] = static_cast<double>(Questions) / static_cast<double>(reloads);
    st.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(reloads);
}

void BM_ReloadParsedOnce(benchmark::State& st) { Reload(st, &ParsedOnce); }
void BM_ReloadParsedOnceOneKeyFile(benchmark::State& st) { Reload(st, &ParsedOnce, true); }
void BM_ReloadFileReadPerKey(benchmark::State& st) { Reload(st, &ParsedEachTime); }

BENCHMARK(BM_ReloadParsedOnce)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReloadParsedOnceOneKeyFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReloadFileReadPerKey)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
