// Load and unload cycles of the real Wobblemere.asi in one process, run under Wine: the script must
// come and go many times - as a script host's reload does - without crashing, leaving a registration
// behind or making the process grow.
//
//   wobblemere-load-cycles --host <ScriptHookRDR2.dll> --script <Wobblemere.asi> --folder <settings folder>
//                          [--cycles <n>] [--samples <file>]
//
// Three phases of n cycles each, every cycle a LoadLibrary and a FreeLibrary of the script:
//   no host   no ScriptHookRDR2.dll in the process: the script loads and stays inert.
//   song      the stand-in host stays loaded; each cycle holds the singing key while sober and
//             unloads the script while the song waits between two lines, on the script's own stack.
//   host      the stand-in host stays loaded; each cycle plays one of the end-to-end scenarios in turn.
// After every cycle: the module is gone from the process, the host has no script and no keyboard
// handler, and each register call has its unregister. Working set, private bytes and handle count
// are sampled after every cycle; from the tenth cycle (when allocators and caches have settled) to
// the last, handles must not rise and memory must not rise by more than a small allowance (the
// scenario phase compares a whole round of scenarios with a whole round).
#include <windows.h>
// winbase.h defines the 16-bit Yield() as an empty macro; the stand-in's fiber has a method of that name.
#undef Yield
#include <psapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "e2e/scenarios.h"
#include "host/natives.h"
#include "win/standin_access.h"

namespace {

using wm::standin::HostCall;
using wm::standin::NativeArgs;
using wm::standin::NativeResult;
using wm::standin::StandInHost;

// Private memory the process may gain from the settled cycle to the last without that counting as
// growth: allocator and loader bookkeeping move by a few pages. A script stack or heap left behind
// per cycle would be far more than this over the cycles.
constexpr SIZE_T MemoryAllowance = 512 * 1024;
// The working set also holds shared and file-backed pages, which Wine faults in lazily: a one-off
// step of about 1 MiB between cycle 10 and 100 has been seen with private memory flat to the KiB.
// One script image left mapped per cycle would add several hundred KiB a cycle, tens of MiB over
// the run, so this still catches it.
constexpr SIZE_T WorkingSetAllowance = 4 * 1024 * 1024;
// The cycle after which the numbers are the baseline.
constexpr int SettledCycle = 10;
// Lines of the song sung before the script is unloaded in the middle of it.
constexpr int LinesBeforeUnload = 4;

std::string FullPath(const char* path) {
    char buf[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path, sizeof buf, buf, nullptr);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string(path);
}

struct Usage {
    SIZE_T workingSet = 0;
    SIZE_T privateBytes = 0;  // committed private memory: heaps, stacks, the script's writable data
    DWORD handles = 0;
};

// Committed private memory, from a walk of the address space. Wine leaves PrivateUsage of
// GetProcessMemoryInfo at 0, and a walk means the same on Windows.
SIZE_T CommittedPrivateBytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION mbi;
    const char* p = nullptr;
    while (VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi) {
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) total += mbi.RegionSize;
        const char* next = static_cast<const char*>(mbi.BaseAddress) + mbi.RegionSize;
        if (next <= p) break;
        p = next;
    }
    return total;
}

// Handles this process holds. Wine's GetProcessHandleCount answers 0, so when it does, the handles
// are counted in the system's handle list (NtQuerySystemInformation, SystemHandleInformation).
DWORD HandleCount() {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0) return count;
    struct HandleEntry {
        ULONG ownerPid;
        BYTE objectType;
        BYTE flags;
        USHORT handle;
        PVOID object;
        ACCESS_MASK access;
    };
    using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<QueryFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    constexpr ULONG SystemHandleInformation = 16;
    // The list is the whole system's; the buffer grows until it fits, and stays for the next call.
    static std::vector<unsigned char> buffer(1 << 20);
    LONG status = -1;
    for (int tries = 0; query && tries < 8; ++tries) {
        ULONG needed = 0;
        status = query(SystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        if (status == 0) break;
        buffer.resize(std::max<size_t>(buffer.size() * 2, needed + 4096));
    }
    if (status != 0) return 0;
    ULONG entries = 0;
    std::memcpy(&entries, buffer.data(), sizeof entries);
    // The entries follow the count, aligned as a pointer is.
    const size_t first = sizeof(void*);
    const DWORD self = GetCurrentProcessId();
    for (ULONG i = 0; i < entries && first + (i + 1) * sizeof(HandleEntry) <= buffer.size(); ++i) {
        HandleEntry e;
        std::memcpy(&e, buffer.data() + first + i * sizeof(HandleEntry), sizeof e);
        count += e.ownerPid == self;
    }
    return count;
}

Usage Measure() {
    Usage u;
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) u.workingSet = counters.WorkingSetSize;
    u.privateBytes = CommittedPrivateBytes();
    u.handles = HandleCount();
    return u;
}

bool Failed = false;

void Fail(const char* phase, int cycle, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::fprintf(stderr, "load-cycles: FAILED: %s, cycle %d: %s\n", phase, cycle, message);
    Failed = true;
}

// What one cycle must leave behind in the host: every registration withdrawn, in pairs.
bool CheckBalanced(const char* phase, int cycle, const StandInHost& host) {
    int scripts = 0, keyboards = 0, unregisteredScripts = 0, unregisteredKeyboards = 0;
    for (const HostCall& c : host.calls) {
        scripts += c.kind == HostCall::Kind::ScriptRegister;
        unregisteredScripts += c.kind == HostCall::Kind::ScriptUnregister;
        keyboards += c.kind == HostCall::Kind::KeyboardHandlerRegister;
        unregisteredKeyboards += c.kind == HostCall::Kind::KeyboardHandlerUnregister;
    }
    if (scripts != 1 || unregisteredScripts != 1 || keyboards != 1 || unregisteredKeyboards != 1) {
        Fail(phase, cycle, "script registered %d and withdrawn %d times, keyboard handler registered %d and "
             "withdrawn %d times (1 each expected)", scripts, unregisteredScripts, keyboards, unregisteredKeyboards);
        return false;
    }
    return true;
}

// After FreeLibrary: the image is gone, and the host can neither run the script nor reach its
// keyboard handler (a key message now must land nowhere).
bool CheckUnloaded(const char* phase, int cycle, const std::string& script, StandInHost* host) {
    // The load log's thread holds its own reference to the module until the log is written, so the
    // image may outlive FreeLibrary by a few milliseconds; it must be gone within ten seconds.
    const DWORD start = GetTickCount();
    while (GetModuleHandleA(script.c_str()) && GetTickCount() - start < 10000) Sleep(1);
    if (GetModuleHandleA(script.c_str())) {
        Fail(phase, cycle, "the script is still loaded 10 s after FreeLibrary");
        return false;
    }
    if (host) {
        if (host->ScriptRegistered() || host->Tick()) {
            Fail(phase, cycle, "the host still runs a script after the unload");
            return false;
        }
        host->SendKey(84, false);
        host->SendKey(84, true, false, true);
    }
    return true;
}

HMODULE LoadScript(const char* phase, int cycle, const std::string& script) {
    HMODULE m = LoadLibraryA(script.c_str());
    if (!m) Fail(phase, cycle, "LoadLibrary failed (error %lu)", GetLastError());
    return m;
}

bool UnloadScript(const char* phase, int cycle, HMODULE m) {
    if (!FreeLibrary(m)) {
        Fail(phase, cycle, "FreeLibrary failed (error %lu)", GetLastError());
        return false;
    }
    return true;
}

struct PhaseResult {
    const char* name;
    int period;                // cycles after which the phase repeats itself
    std::vector<Usage> after;  // after each cycle
    DWORD ms = 0;
};

void RunNoHost(PhaseResult& r, const std::string& script, int cycles) {
    for (int c = 1; c <= cycles && !Failed; ++c) {
        HMODULE m = LoadScript(r.name, c, script);
        if (!m || !UnloadScript(r.name, c, m) || !CheckUnloaded(r.name, c, script, nullptr)) return;
        r.after.push_back(Measure());
    }
}

// A sober player who speaks each line for two "still speaking?" questions.
struct SongWorld {
    int speaking = 0;
};

void InstallSongWorld(StandInHost& host, SongWorld& w) {
    namespace n = wm::native;
    host.OnInt(n::GetPlayerPed, 7);
    host.OnFloat(n::PedDrunkenness, 0.2f);
    host.OnInt(n::SpeechTestA, 1);
    host.OnInt(n::SpeechTestB, 0);
    host.On(n::PlaySpeechLine, [&w](const NativeArgs&) {
        w.speaking = 2;
        return NativeResult{};
    });
    host.On(n::PedIsSpeaking, [&w](const NativeArgs&) {
        if (w.speaking <= 0) return NativeResult::Int(0);
        --w.speaking;
        return NativeResult::Int(1);
    });
}

std::vector<std::string> SongLines(const StandInHost& host) {
    std::vector<std::string> lines;
    for (const HostCall& c : host.calls) {
        if (c.kind == HostCall::Kind::Native && c.hash == wm::native::PlaySpeechLine && !c.speech.empty())
            lines.push_back(c.speech.front().line);
    }
    return lines;
}

// The song world's answers go with it.
void RemoveSongWorld(StandInHost& host) {
    namespace n = wm::native;
    for (uint64_t hash : {n::GetPlayerPed.hash, n::PedDrunkenness.hash, n::SpeechTestA.hash, n::SpeechTestB.hash,
                          n::PlaySpeechLine.hash, n::PedIsSpeaking.hash})
        host.Clear(hash);
}

void SingAndUnload(PhaseResult& r, StandInHost& host, SongWorld& world, const std::string& script, uint32_t singKey,
                   int cycles) {
    for (int c = 1; c <= cycles && !Failed; ++c) {
        host.calls.clear();
        world.speaking = 0;
        HMODULE m = LoadScript(r.name, c, script);
        if (!m) return;
        for (int i = 0; i < 3; ++i) host.Tick();
        // Pressed right before the pass that looks at it, so the real tick count keeps it held.
        host.SendKey(singKey, false);
        for (int i = 0; i < 40 && SongLines(host).size() < LinesBeforeUnload; ++i) host.Tick();
        host.SendKey(singKey, true, false, true);
        // The script now waits inside the song for the line to end: unload it there.
        const std::vector<std::string> lines = SongLines(host);
        if (lines.size() != LinesBeforeUnload || lines.front() != "ARTSO_AAAA") {
            Fail(r.name, c, "expected the first song's first %d lines before the unload, got %zu starting with %s",
                 LinesBeforeUnload, lines.size(), lines.empty() ? "nothing" : lines.front().c_str());
            FreeLibrary(m);
            return;
        }
        if (!UnloadScript(r.name, c, m) || !CheckUnloaded(r.name, c, script, &host) ||
            !CheckBalanced(r.name, c, host))
            return;
        r.after.push_back(Measure());
    }
}

void RunSong(PhaseResult& r, StandInHost& host, const std::string& script, uint32_t singKey, int cycles) {
    SongWorld world;
    InstallSongWorld(host, world);
    SingAndUnload(r, host, world, script, singKey, cycles);
    RemoveSongWorld(host);
}

uint64_t TraceHash(const StandInHost& host) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the rendered calls
    for (const HostCall& c : host.calls) {
        for (char ch : wm::standin::RenderCall(c) + "\n") h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    }
    return h;
}

void RunScenarios(PhaseResult& r, StandInHost& host, const std::string& script, int cycles) {
    const auto scenarios = wm::e2e::AllTraceScenarios();
    const int n = static_cast<int>(scenarios.size());
    std::vector<uint64_t> hashes;
    for (int c = 1; c <= cycles && !Failed; ++c) {
        const wm::e2e::TraceScenario& scenario = scenarios[(c - 1) % n];
        host.calls.clear();
        host.globals.clear();
        wm::e2e::SetUp(scenario, host);
        HMODULE m = LoadScript(r.name, c, script);
        if (!m) return;
        if (!host.ScriptRegistered()) {
            Fail(r.name, c, "the script did not register");
            FreeLibrary(m);
            return;
        }
        wm::e2e::Drive(scenario);
        if (!UnloadScript(r.name, c, m) || !CheckUnloaded(r.name, c, script, &host) ||
            !CheckBalanced(r.name, c, host))
            return;
        // From the third round on, the host has been through the same scenarios in the same order
        // before, so a reloaded script must make exactly the calls it made a round earlier.
        hashes.push_back(TraceHash(host));
        if (c > 2 * n && hashes[c - 1] != hashes[c - 1 - n]) {
            Fail(r.name, c, "scenario %s made other calls than the round before", scenario.name);
            return;
        }
        r.after.push_back(Measure());
    }
}

// Every sample, for a closer look: phase, cycle, working set, private bytes, handles.
void WriteSamples(const PhaseResult* phases, size_t count, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "phase\tcycle\tworking_set_kib\tprivate_kib\thandles\n");
    for (size_t p = 0; p < count; ++p) {
        for (size_t i = 0; i < phases[p].after.size(); ++i) {
            const Usage& u = phases[p].after[i];
            std::fprintf(f, "%s\t%zu\t%zu\t%zu\t%lu\n", phases[p].name, i + 1, u.workingSet / 1024,
                         u.privateBytes / 1024, u.handles);
        }
    }
    std::fclose(f);
}

// The most of each figure over `period` cycles from cycle `from` (1-based).
Usage Peak(const PhaseResult& r, int from, int period) {
    Usage peak;
    for (int c = from; c < from + period; ++c) {
        const Usage& u = r.after[static_cast<size_t>(c - 1)];
        peak.workingSet = std::max(peak.workingSet, u.workingSet);
        peak.privateBytes = std::max(peak.privateBytes, u.privateBytes);
        peak.handles = std::max(peak.handles, u.handles);
    }
    return peak;
}

// Compares the settled cycles with the last ones, a whole period of each: a phase whose cycles
// differ (the scenarios) repeats every `period` cycles, so like is compared with like.
void Report(const PhaseResult& r, int cycles) {
    if (r.after.size() != static_cast<size_t>(cycles)) return;
    const int lastFrom = cycles - r.period + 1;
    const Usage first = r.after.front();
    const Usage settled = Peak(r, SettledCycle, r.period);
    const Usage last = Peak(r, lastFrom, r.period);
    char settledCycles[32], lastCycles[32];
    std::snprintf(settledCycles, sizeof settledCycles, r.period == 1 ? "%d" : "%d-%d", SettledCycle,
                  SettledCycle + r.period - 1);
    std::snprintf(lastCycles, sizeof lastCycles, r.period == 1 ? "%d" : "%d-%d", lastFrom, cycles);
    std::printf("load-cycles: %-7s %d cycles in %.1f s; cycle 1 / %s / %s: working set %zu / %zu / %zu KiB, "
                "private %zu / %zu / %zu KiB, handles %lu / %lu / %lu\n",
                r.name, cycles, r.ms / 1000.0, settledCycles, lastCycles, first.workingSet / 1024,
                settled.workingSet / 1024, last.workingSet / 1024, first.privateBytes / 1024,
                settled.privateBytes / 1024, last.privateBytes / 1024, first.handles, settled.handles, last.handles);
    if (settled.privateBytes == 0 || settled.workingSet == 0 || settled.handles == 0) {
        Fail(r.name, cycles, "the platform reported no memory or handle figures");
        return;
    }
    if (last.handles > settled.handles)
        Fail(r.name, cycles, "handles rose from %lu to %lu", settled.handles, last.handles);
    if (last.privateBytes > settled.privateBytes + MemoryAllowance)
        Fail(r.name, cycles, "private bytes rose from %zu to %zu KiB", settled.privateBytes / 1024,
             last.privateBytes / 1024);
    if (last.workingSet > settled.workingSet + WorkingSetAllowance)
        Fail(r.name, cycles, "the working set rose from %zu to %zu KiB", settled.workingSet / 1024,
             last.workingSet / 1024);
}

}  // namespace

int main(int argc, char** argv) {
    std::string hostPath, scriptPath, folder, samples;
    int cycles = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--host") hostPath = FullPath(argv[i + 1]);
        else if (opt == "--script") scriptPath = FullPath(argv[i + 1]);
        else if (opt == "--folder") folder = FullPath(argv[i + 1]);
        else if (opt == "--cycles") cycles = std::atoi(argv[i + 1]);
        else if (opt == "--samples") samples = FullPath(argv[i + 1]);
        else cycles = 0;
    }
    const int minimum = SettledCycle + 2 * static_cast<int>(wm::e2e::AllTraceScenarios().size());
    if (hostPath.empty() || scriptPath.empty() || folder.empty() || cycles < minimum || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s --host <ScriptHookRDR2.dll> --script <Wobblemere.asi> --folder <settings folder> "
                     "[--cycles <n>, at least %d] [--samples <file>]\n", argv[0], minimum);
        return 2;
    }
    // The script reads ".\Wobblemere.ini" when it loads.
    if (!SetCurrentDirectoryA(folder.c_str())) {
        std::fprintf(stderr, "cannot enter %s\n", folder.c_str());
        return 1;
    }
    const uint32_t singKey = GetPrivateProfileIntA("GENERAL", "SING_KEY", wm::GeneralSettings{}.SING_KEY, wm::SettingsPath);

    const int scenarios = static_cast<int>(wm::e2e::AllTraceScenarios().size());
    PhaseResult phases[] = {{"no host", 1, {}, 0}, {"song", 1, {}, 0}, {"host", scenarios, {}, 0}};
    if (GetModuleHandleA("ScriptHookRDR2.dll")) {
        std::fprintf(stderr, "load-cycles: a script host is loaded before the cycles without one\n");
        return 1;
    }
    DWORD t0 = GetTickCount();
    RunNoHost(phases[0], scriptPath, cycles);
    phases[0].ms = GetTickCount() - t0;

    HMODULE hostModule = Failed ? nullptr : LoadLibraryA(hostPath.c_str());
    FARPROC get = hostModule ? GetProcAddress(hostModule, WobblemereStandInHostExport) : nullptr;
    StandInHost* host = get ? reinterpret_cast<WobblemereStandInHostFn>(reinterpret_cast<void*>(get))() : nullptr;
    if (!Failed && !host) {
        std::fprintf(stderr, "load-cycles: cannot use the stand-in host %s\n", hostPath.c_str());
        return 1;
    }
    if (host) {
        t0 = GetTickCount();
        RunSong(phases[1], *host, scriptPath, singKey, cycles);
        phases[1].ms = GetTickCount() - t0;
        t0 = GetTickCount();
        RunScenarios(phases[2], *host, scriptPath, cycles);
        phases[2].ms = GetTickCount() - t0;
    }
    for (const PhaseResult& r : phases) Report(r, cycles);
    if (!samples.empty()) WriteSamples(phases, std::size(phases), samples);
    if (hostModule) FreeLibrary(hostModule);
    if (Failed) return 1;
    std::printf("load-cycles: ok\n");
    return 0;
}
