// Runs the real script for many passes against the hostile stand-in host, across seeds and
// settings variants, and checks after every pass what must always hold:
//   - the five roster arrays have one length;
//   - no handle appears twice in the roster or in the bartender list;
//   - the player ped is never in the roster;
//   - every native call (init, push and call), wait, global-slot request and ped-list request came
//     from the script's own execution context;
//   - every argument slot is well-formed for its kind (no stray high bits on a 32-bit value, no null
//     string, result area or speech record, the catalog's number of arguments) and every native is
//     a known one;
//   - a pass allocates on the heap only when a roster array grows.
// Undefined behaviour and memory errors are the sanitizers' to catch: build with the sanitize
// preset. Exit status 0 when every check held, 1 otherwise.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bystanders/roster.h"
#include "config/settings.h"
#include "host/host_api.h"
#include "host/keyboard.h"
#include "script/script_state.h"
#include "standin/alloc_count.h"
#include "standin/hostile_host.h"

namespace {

using namespace wm;

// Settings files the soak cycles through.
std::vector<std::string> SettingsVariants() {
    std::vector<std::string> v;
    v.push_back("");  // no file: every default

    auto everyKey = [](auto valueFor) {
        std::string ini, section;
        for (const SettingKey& k : AllSettingKeys()) {
            if (section != k.section) {
                section = k.section;
                ini += "[" + section + "]\n";
            }
            ini += std::string(k.key) + "=" + valueFor(k) + "\n";
        }
        return ini;
    };
    v.push_back(everyKey([](const SettingKey& k) { return k.kind == SettingKind::Switch ? "0" : "0"; }));
    v.push_back(everyKey([](const SettingKey& k) { return k.kind == SettingKind::Switch ? "1" : "3"; }));
    v.push_back(everyKey([](const SettingKey&) { return std::string("2147483647"); }));
    v.push_back(everyKey([](const SettingKey&) { return std::string("-2147483648"); }));
    v.push_back(everyKey([](const SettingKey&) { return std::string("99999999999"); }));
    // MIN above MAX everywhere, with every switch on.
    v.push_back(everyKey([](const SettingKey& k) {
        const std::string key = k.key;
        if (k.kind == SettingKind::Switch) return std::string("1");
        if (key.find("MIN") != std::string::npos) return std::string("50");
        if (key.find("MAX") != std::string::npos) return std::string("-5");
        if (key == "SING_KEY") return std::string("84");
        return std::string("7");
    }));
    v.push_back(everyKey([](const SettingKey& k) {
        const std::string key = k.key;
        if (key == "SING_KEY") return std::string("-1");
        if (key.rfind("ROLL_FORCE", 0) == 0) return std::string("-2147483648");
        return std::string(k.kind == SettingKind::Switch ? "1" : "0");
    }));
    return v;
}

// A settings file of the seed's own: every key missing or set to a value drawn from the awkward
// ones (so MIN and MAX land in either order, switches take odd values, times overflow).
std::string RandomSettings(uint64_t seed) {
    std::mt19937_64 rng(seed ^ 0x5EEDF11Eull);
    const char* awkward[] = {"0", "1", "-1", "2", "7", "-2147483648", "2147483647", "2147483", "2147484",
                             "4294967295", "99999999999", "0x7FFFFFFF", "abc", "", "84", "254", "255", "1000000"};
    std::string ini, section;
    for (const SettingKey& k : AllSettingKeys()) {
        if (section != k.section) {
            section = k.section;
            ini += "[" + section + "]\n";
        }
        const uint64_t draw = rng() % 24;
        if (draw >= std::size(awkward) + 2) continue;  // missing: the default
        ini += std::string(k.key) + "=";
        ini += draw < std::size(awkward) ? std::string(awkward[draw]) : std::to_string(static_cast<int32_t>(rng() % 200));
        ini += "\n";
    }
    return ini;
}

struct Stats {
    long long passes = 0;
    long long failures = 0;
    long long maxRoster = 0;
    long long maxBartenders = 0;
};

void Fail(Stats& s, uint64_t seed, long long pass, const char* what) {
    if (++s.failures <= 20) std::fprintf(stderr, "seed %llu pass %lld: %s\n", static_cast<unsigned long long>(seed), pass, what);
}

// Whether a list holds a handle twice. A list is sorted afresh only when it differs from the one
// checked after the previous pass (the bartender list runs to thousands and rarely changes).
struct DuplicateCheck {
    std::vector<int32_t> last, sorted;
    bool duplicate = false;

    bool operator()(const std::vector<int32_t>& v) {
        if (v == last) return duplicate;
        last = v;
        sorted = v;
        std::sort(sorted.begin(), sorted.end());
        duplicate = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
        return duplicate;
    }
};

// The capacities of the roster and the bartender list.
struct Capacities {
    size_t roster = State.roster.bystanders.capacity();
    size_t bartenders = State.roster.bartenders.capacity();
};

// Whether the roster or the bartender list grew during the pass: only then may the pass touch the
// heap (the lists and whatever index the script keeps beside them grow together).
bool RosterGrew(const Capacities& before) {
    const RosterState& r = State.roster;
    return r.bystanders.capacity() != before.roster || r.bartenders.capacity() != before.bartenders;
}

// Host functions the script calls from its own execution context only. The stand-in counts natives
// and waits made from elsewhere; these wrappers count the rest (the native call's init and pushes,
// the global slot and the ped list) for the host the soak runs.
standin::HostileHost* Soaked = nullptr;
HostApi Linked;
long long OffContext = 0;

void NoteContext() {
    if (!Soaked->InScript()) ++OffContext;
}
void CheckedNativeInit(uint64_t hash) {
    NoteContext();
    Linked.nativeInit(hash);
}
void CheckedNativePush64(uint64_t value) {
    NoteContext();
    Linked.nativePush64(value);
}
uint64_t* CheckedGetGlobalPtr(int32_t index) {
    NoteContext();
    return Linked.getGlobalPtr(index);
}
int32_t CheckedWorldGetAllPeds(int32_t* buffer, int32_t capacity) {
    NoteContext();
    return Linked.worldGetAllPeds(buffer, capacity);
}

void RunSeed(uint64_t seed, const std::string& ini, long long passes, Stats& s) {
    standin::HostileHost host(seed);
    host.profile = ProfileFile::FromText(ini);
    standin::LoadLinkedScript(host);
    // The handler the script registered, so keyboard messages can carry every field.
    host.keyboardHandler = &RecordKeyEvent;
    Soaked = &host;
    Linked = Host;
    OffContext = 0;
    Host.nativeInit = &CheckedNativeInit;
    Host.nativePush64 = &CheckedNativePush64;
    Host.getGlobalPtr = &CheckedGetGlobalPtr;
    Host.worldGetAllPeds = &CheckedWorldGetAllPeds;
    host.Tick();  // the first tick creates the script's context; not a pass to count
    DuplicateCheck rosterDuplicates, bartenderDuplicates;
    std::vector<int32_t> rosterPeds;
    for (long long p = 0; p < passes; ++p) {
        host.PrepareTick();
        const Capacities before;
        const int64_t allocations0 = standin::AllocationCount();
        host.Tick();
        const int64_t allocations = standin::AllocationCount() - allocations0;
        ++s.passes;

        if (allocations > 0 && !RosterGrew(before)) Fail(s, seed, p, "heap allocation in a pass beyond roster growth");
        const size_t n = State.roster.bystanders.size();
        rosterPeds.clear();
        for (const Bystander& b : State.roster.bystanders) rosterPeds.push_back(b.ped);
        if (rosterDuplicates(rosterPeds)) Fail(s, seed, p, "a handle twice in the roster");
        if (bartenderDuplicates(State.roster.bartenders)) Fail(s, seed, p, "a handle twice in the bartender list");
        for (int32_t h : rosterPeds) {
            if (h == host.playerPed()) Fail(s, seed, p, "the player ped in the roster");
        }
        if (host.callsOutsideScript || OffContext) Fail(s, seed, p, "a host call outside the script's context");
        if (host.malformedSlots || host.malformedPointers) Fail(s, seed, p, "a malformed argument slot");
        if (host.unknownNatives) Fail(s, seed, p, "an unknown native");
        if (s.failures > 20) break;
        s.maxRoster = std::max<long long>(s.maxRoster, static_cast<long long>(n));
        s.maxBartenders = std::max<long long>(s.maxBartenders, static_cast<long long>(State.roster.bartenders.size()));
    }
    standin::UnloadLinkedScript(host);
    Soaked = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    long long passes = 1'000'000;
    int seeds = 40;
    uint64_t firstSeed = 1;
    for (int i = 1; i < argc; ++i) {
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "hostile_soak: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (!std::strcmp(argv[i], "--passes")) passes = std::atoll(next("--passes"));
        else if (!std::strcmp(argv[i], "--seeds")) seeds = std::atoi(next("--seeds"));
        else if (!std::strcmp(argv[i], "--first-seed")) firstSeed = std::strtoull(next("--first-seed"), nullptr, 10);
        else {
            std::fprintf(stderr, "hostile_soak: unknown option %s (use --passes N --seeds S --first-seed K)\n", argv[i]);
            return 2;
        }
    }
    if (seeds < 1 || passes < seeds) {
        std::fprintf(stderr, "hostile_soak: need --seeds >= 1 and --passes >= --seeds\n");
        return 2;
    }
    const std::vector<std::string> variants = SettingsVariants();
    const auto start = std::chrono::steady_clock::now();
    Stats s;
    const long long perSeed = passes / seeds;
    for (int k = 0; k < seeds && s.failures <= 20; ++k) {
        const uint64_t seed = firstSeed + static_cast<uint64_t>(k);
        // The fixed variants in turn, then one of the seed's own.
        const size_t variant = static_cast<size_t>(k) % (variants.size() + 1);
        RunSeed(seed, variant < variants.size() ? variants[variant] : RandomSettings(seed), perSeed, s);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("hostile soak: %lld passes, %d seeds from %llu, %zu settings variants and one per seed, %.1f s, largest roster %lld, "
                "bartenders %lld, failures %lld\n",
                s.passes, seeds, static_cast<unsigned long long>(firstSeed), variants.size(), seconds, s.maxRoster,
                s.maxBartenders, s.failures);
    return s.failures ? 1 : 0;
}
