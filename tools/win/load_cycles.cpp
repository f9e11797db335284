// Load and unload cycles of the real Wobblemere.asi in one process, run under Wine: the script must
// come and go many times - as a script host's reload does - without crashing, leaving a registration
// behind or making the process grow, and each time it must be gone when FreeLibrary returns.
//
//   wobblemere-load-cycles --host <ScriptHookRDR2.dll> --script <Wobblemere.asi> --folder <settings folder>
//                          --slow-script <Wobblemere.asi writing its log slowly> --reload-folder <empty folder>
//                          [--cycles <n>] [--samples <file>]
//
// Phases of n cycles each, every cycle a LoadLibrary and a FreeLibrary of the script:
//   no host   no ScriptHookRDR2.dll in the process: the script loads and stays inert.
//   no pass   the stand-in host stays loaded; each cycle unloads the script right after it loaded.
//   one pass  the same, after one pass of the script.
//   song      each cycle holds the singing key while sober and unloads the script while the song
//             waits between two lines, on the script's own stack.
//   host      each cycle plays one of the end-to-end scenarios in turn.
// And a few cycles of the test build that writes its log slowly, in pieces with pauses:
//   slow log  loaded and unloaded at once: the log is whole when LoadLibrary returns.
//   reload    the reload scenario (four reload sections added to the log in its passes), then the
//             unload right after the last of them, with the slow build and the normal one.
//   cut short a child process loading the slow build is killed in the middle of writing its log:
//             the earlier log must stay as it was, not be left half-written.
// After every unload: the module is gone from the process at once, the script and its keyboard
// handler were withdrawn inside FreeLibrary on the thread that called it, the host has no script and
// no keyboard handler, each register call has its unregister, and the process has no more threads
// than before the load. Working set, private bytes and handle count are sampled after every cycle
// of the first five phases; from the tenth cycle (when allocators and caches have settled) to the
// last, handles must not rise and memory must not rise by more than a small allowance (the scenario
// phase compares a whole round of scenarios with a whole round).
#include <windows.h>
// winbase.h defines the 16-bit Yield() as an empty macro; the stand-in's fiber has a method of that name.
#undef Yield
#include <psapi.h>
#include <tlhelp32.h>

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
#include "win/unload_check.h"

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
// Cycles of each phase with the slow log: each takes a good part of a second.
constexpr int SlowCycles = 3;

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

// Threads of this process: the script must leave none behind.
int ThreadCount() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    int count = 0;
    const DWORD self = GetCurrentProcessId();
    for (BOOL more = Thread32First(snapshot, &t); more; more = Thread32Next(snapshot, &t))
        count += t.th32OwnerProcessID == self;
    CloseHandle(snapshot);
    return count;
}

// The stand-in host, its record of withdrawals, and the threads there were before the load.
struct Host {
    StandInHost* host = nullptr;
    WobblemereWithdrawals* withdrawals = nullptr;
};

HMODULE LoadScript(const char* phase, int cycle, const std::string& script, int& threadsBefore) {
    threadsBefore = ThreadCount();
    HMODULE m = LoadLibraryA(script.c_str());
    if (!m) Fail(phase, cycle, "LoadLibrary failed (error %lu)", GetLastError());
    return m;
}

// FreeLibrary, and what must hold the moment it returns: the image gone, the script and its
// keyboard handler withdrawn inside the call on this thread (when a host is there), no thread of the
// script left, and the host neither running the script nor reaching its keyboard handler (a key
// message now must land nowhere).
bool UnloadScript(const char* phase, int cycle, HMODULE m, const Host& host, int threadsBefore) {
    const std::string fault = wm::win::FreeScript(m, host.withdrawals, host.host != nullptr);
    if (!fault.empty()) {
        Fail(phase, cycle, "%s", fault.c_str());
        return false;
    }
    const int threadsAfter = ThreadCount();
    if (threadsAfter != threadsBefore) {
        Fail(phase, cycle, "%d threads in the process before the load, %d after the unload", threadsBefore,
             threadsAfter);
        return false;
    }
    if (host.host) {
        if (host.host->ScriptRegistered() || host.host->Tick()) {
            Fail(phase, cycle, "the host still runs a script after the unload");
            return false;
        }
        host.host->SendKey(84, false);
        host.host->SendKey(84, true, false, true);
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
        int threads = 0;
        HMODULE m = LoadScript(r.name, c, script, threads);
        if (!m || !UnloadScript(r.name, c, m, Host{}, threads)) return;
        r.after.push_back(Measure());
    }
}

// Unloaded right after the load (passes = 0), or after some passes of the script.
void RunPasses(PhaseResult& r, const Host& host, const std::string& script, int passes, int cycles) {
    for (int c = 1; c <= cycles && !Failed; ++c) {
        host.host->calls.clear();
        int threads = 0;
        HMODULE m = LoadScript(r.name, c, script, threads);
        if (!m) return;
        if (!host.host->ScriptRegistered()) {
            Fail(r.name, c, "the script did not register");
            FreeLibrary(m);
            return;
        }
        for (int i = 0; i < passes; ++i) host.host->Tick();
        if (!UnloadScript(r.name, c, m, host, threads) || !CheckBalanced(r.name, c, *host.host)) return;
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

void SingAndUnload(PhaseResult& r, const Host& h, SongWorld& world, const std::string& script, uint32_t singKey,
                   int cycles) {
    StandInHost& host = *h.host;
    for (int c = 1; c <= cycles && !Failed; ++c) {
        host.calls.clear();
        world.speaking = 0;
        int threads = 0;
        HMODULE m = LoadScript(r.name, c, script, threads);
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
        if (!UnloadScript(r.name, c, m, h, threads) || !CheckBalanced(r.name, c, host)) return;
        r.after.push_back(Measure());
    }
}

void RunSong(PhaseResult& r, const Host& host, const std::string& script, uint32_t singKey, int cycles) {
    SongWorld world;
    InstallSongWorld(*host.host, world);
    SingAndUnload(r, host, world, script, singKey, cycles);
    RemoveSongWorld(*host.host);
}

uint64_t TraceHash(const StandInHost& host) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the rendered calls
    for (const HostCall& c : host.calls) {
        for (char ch : wm::standin::RenderCall(c) + "\n") h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    }
    return h;
}

void RunScenarios(PhaseResult& r, const Host& h, const std::string& script, int cycles) {
    StandInHost& host = *h.host;
    const auto scenarios = wm::e2e::AllTraceScenarios();
    const int n = static_cast<int>(scenarios.size());
    std::vector<uint64_t> hashes;
    for (int c = 1; c <= cycles && !Failed; ++c) {
        const wm::e2e::TraceScenario& scenario = scenarios[(c - 1) % n];
        host.calls.clear();
        host.globals.clear();
        wm::e2e::SetUp(scenario, host);
        int threads = 0;
        HMODULE m = LoadScript(r.name, c, script, threads);
        if (!m) return;
        if (!host.ScriptRegistered()) {
            Fail(r.name, c, "the script did not register");
            FreeLibrary(m);
            return;
        }
        wm::e2e::Drive(scenario);
        if (!UnloadScript(r.name, c, m, h, threads) || !CheckBalanced(r.name, c, host)) return;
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

// ---- The log, written slowly by the test build ----

std::string ReadText(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

LONGLONG FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
    return (static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

constexpr const char* LogName = "Wobblemere.log";
constexpr const char* TemporaryLogName = "Wobblemere.log.tmp";

// The slow build loaded and unloaded at once: the log it writes inside DllMain is whole, and the
// same as the normal build's (`reference`), the moment LoadLibrary returns.
void RunSlowLog(const Host& host, const std::string& slowScript, const std::string& reference) {
    const char* phase = "slow log";
    DWORD slowest = 0;
    for (int c = 1; c <= SlowCycles && !Failed; ++c) {
        DeleteFileA(LogName);
        host.host->calls.clear();
        int threads = 0;
        const DWORD t0 = GetTickCount();
        HMODULE m = LoadScript(phase, c, slowScript, threads);
        if (!m) return;
        slowest = std::max<DWORD>(slowest, GetTickCount() - t0);
        const std::string log = ReadText(LogName);
        if (log != reference)
            Fail(phase, c, "%zu bytes of the log's %zu there when LoadLibrary returned", log.size(), reference.size());
        if (FileThere(TemporaryLogName)) Fail(phase, c, "%s is left beside the log", TemporaryLogName);
        if (!UnloadScript(phase, c, m, host, threads) || !CheckBalanced(phase, c, *host.host)) return;
    }
    std::printf("load-cycles: slow log %d cycles: the log (%zu bytes, written in pieces, the slowest load %lu ms) "
                "whole when LoadLibrary returned; unloaded at once\n", SlowCycles, reference.size(), slowest);
}

size_t CountOf(const std::string& text, std::string_view what) {
    size_t count = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++count;
    return count;
}

// The log with the lines that hold the time of a reload taken out.
std::string WithoutReloadTimes(const std::string& log) {
    std::string out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string_view line(log.data() + at, end - at);
        if (!line.starts_with("Reload ") && !line.starts_with("  Key pressed at tick count ")) out += line;
        at = end;
    }
    return out;
}

// The reload scenario adds four sections to the log in its passes; the script is unloaded right
// after the pass of the last. With the slow build, each section takes a good part of a second.
void RunReload(const Host& host, const std::string& script, const std::string& slowScript, const std::string& folder) {
    const char* phase = "reload";
    const wm::e2e::TraceScenario* scenario = wm::e2e::FindTraceScenario(wm::e2e::ReloadScenarioName);
    char previous[MAX_PATH * 4] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    if (!scenario || !SetCurrentDirectoryA(folder.c_str())) {
        Fail(phase, 1, "no reload scenario, or cannot enter %s", folder.c_str());
        return;
    }
    std::string logs[2];
    size_t sections[2] = {};
    DWORD ms[2] = {};
    const std::string* builds[2] = {&script, &slowScript};
    for (int c = 1; c <= 2 && !Failed; ++c) {
        DeleteFileA(LogName);
        host.host->calls.clear();
        host.host->globals.clear();
        wm::e2e::UseSettingsFile(folder + "\\Wobblemere.ini");
        wm::e2e::SetUp(*scenario, *host.host);
        int threads = 0;
        const DWORD t0 = GetTickCount();
        HMODULE m = LoadScript(phase, c, *builds[c - 1], threads);
        if (!m) break;
        wm::e2e::Drive(*scenario);
        ms[c - 1] = GetTickCount() - t0;
        if (!UnloadScript(phase, c, m, host, threads) || !CheckBalanced(phase, c, *host.host)) break;
        const std::string log = ReadText(LogName);
        sections[c - 1] = CountOf(log, "\r\nReload ");
        logs[c - 1] = WithoutReloadTimes(log);
        if (FileThere(TemporaryLogName)) Fail(phase, c, "%s is left beside the log", TemporaryLogName);
    }
    SetCurrentDirectoryA(previous);
    if (Failed) return;
    for (int c = 1; c <= 2; ++c)
        if (sections[c - 1] != 4) Fail(phase, c, "%zu reload sections in the log, not 4", sections[c - 1]);
    if (logs[1] != logs[0])
        Fail(phase, 2, "the slow build's log (%zu bytes) is not the normal build's (%zu bytes)", logs[1].size(),
             logs[0].size());
    if (!Failed)
        std::printf("load-cycles: reload: the load log and four reload sections, whole and the same with the slow "
                    "build (%lu ms) as with the normal one (%lu ms); unloaded at once after the last\n", ms[1], ms[0]);
}

// What a child process does for the cut-short phase: loads the slow build in `folder`, where it
// writes its log, and waits to be killed.
int HoldScript(const std::string& script, const std::string& folder) {
    if (!SetCurrentDirectoryA(folder.c_str()) || !LoadLibraryA(script.c_str())) return 1;
    Sleep(60000);
    return 0;
}

// A process killed in the middle of writing the log: the log from before stays as it was, whole,
// and what was being written never takes its name.
void RunCutShort(const std::string& slowScript, const std::string& folder) {
    const char* phase = "cut short";
    const std::string log = folder + "\\" + LogName;
    const std::string temporary = folder + "\\" + TemporaryLogName;
    const std::string earlier = "Wobblemere: the log of an earlier start, whole.\r\n";
    char self[MAX_PATH * 4] = {};
    GetModuleFileNameA(nullptr, self, sizeof self);
    LONGLONG largest = 0;
    for (int c = 1; c <= SlowCycles && !Failed; ++c) {
        DeleteFileA(temporary.c_str());
        if (!WriteText(log, earlier)) {
            Fail(phase, c, "cannot write %s", log.c_str());
            return;
        }
        std::string command;
        for (const std::string& part : {std::string(self), std::string("--hold"), slowScript, folder}) {
            command += command.empty() ? "\"" : " \"";
            command += part;
            command += '"';
        }
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            Fail(phase, c, "cannot start %s (error %lu)", self, GetLastError());
            return;
        }
        // Killed once the temporary file holds part of the log.
        const DWORD start = GetTickCount();
        LONGLONG written = 0;
        while ((written = FileSize(temporary)) <= 0 && GetTickCount() - start < 30000 &&
               WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT)
            Sleep(1);
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        if (written <= 0) {
            Fail(phase, c, "the child never started writing its log");
            return;
        }
        largest = std::max(largest, FileSize(temporary));
        if (ReadText(log) != earlier) Fail(phase, c, "the earlier log was changed by a write cut short");
        DeleteFileA(temporary.c_str());
    }
    if (!Failed)
        std::printf("load-cycles: cut short %d times (a process killed with at most %lld bytes of its log written): "
                    "the earlier log stayed whole\n", SlowCycles, largest);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--hold") return HoldScript(argv[2], argv[3]);
    std::string hostPath, scriptPath, slowScriptPath, folder, reloadFolder, samples;
    int cycles = 100;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--host") hostPath = FullPath(argv[i + 1]);
        else if (opt == "--script") scriptPath = FullPath(argv[i + 1]);
        else if (opt == "--slow-script") slowScriptPath = FullPath(argv[i + 1]);
        else if (opt == "--folder") folder = FullPath(argv[i + 1]);
        else if (opt == "--reload-folder") reloadFolder = FullPath(argv[i + 1]);
        else if (opt == "--cycles") cycles = std::atoi(argv[i + 1]);
        else if (opt == "--samples") samples = FullPath(argv[i + 1]);
        else cycles = 0;
    }
    const int minimum = SettledCycle + 2 * static_cast<int>(wm::e2e::AllTraceScenarios().size());
    if (hostPath.empty() || scriptPath.empty() || slowScriptPath.empty() || folder.empty() || reloadFolder.empty() ||
        cycles < minimum || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s --host <ScriptHookRDR2.dll> --script <Wobblemere.asi> --folder <settings folder> "
                     "--slow-script <Wobblemere.asi writing its log slowly> --reload-folder <empty folder> "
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
    PhaseResult phases[] = {{"no host", 1, {}, 0}, {"no pass", 1, {}, 0}, {"one pass", 1, {}, 0},
                            {"song", 1, {}, 0},    {"host", scenarios, {}, 0}};
    if (GetModuleHandleA("ScriptHookRDR2.dll")) {
        std::fprintf(stderr, "load-cycles: a script host is loaded before the cycles without one\n");
        return 1;
    }
    DWORD t0 = GetTickCount();
    RunNoHost(phases[0], scriptPath, cycles);
    phases[0].ms = GetTickCount() - t0;
    // Without a host there is nothing to race with, but the cut-short check needs none either.
    if (!Failed) RunCutShort(slowScriptPath, folder);

    HMODULE hostModule = Failed ? nullptr : LoadLibraryA(hostPath.c_str());
    FARPROC get = hostModule ? GetProcAddress(hostModule, WobblemereStandInHostExport) : nullptr;
    Host host;
    host.host = get ? reinterpret_cast<WobblemereStandInHostFn>(reinterpret_cast<void*>(get))() : nullptr;
    host.withdrawals = wm::win::HostWithdrawals(hostModule);
    if (!Failed && (!host.host || !host.withdrawals)) {
        std::fprintf(stderr, "load-cycles: cannot use the stand-in host %s\n", hostPath.c_str());
        return 1;
    }
    if (!Failed) {
        const auto timed = [](PhaseResult& r, auto&& run) {
            const DWORD start = GetTickCount();
            run();
            r.ms = GetTickCount() - start;
        };
        timed(phases[1], [&] { RunPasses(phases[1], host, scriptPath, 0, cycles); });
        // The normal build's log beside the host: what the slow build must have written too.
        const std::string reference = ReadText(LogName);
        if (reference.empty()) Fail("no pass", cycles, "no %s written", LogName);
        timed(phases[2], [&] { RunPasses(phases[2], host, scriptPath, 1, cycles); });
        timed(phases[3], [&] { RunSong(phases[3], host, scriptPath, singKey, cycles); });
        if (!Failed) RunSlowLog(host, slowScriptPath, reference);
        // Before the scenarios: the hostile one leaves the host misbehaving for the next to take over.
        if (!Failed) RunReload(host, scriptPath, slowScriptPath, reloadFolder);
        timed(phases[4], [&] { RunScenarios(phases[4], host, scriptPath, cycles); });
    }
    for (const PhaseResult& r : phases) Report(r, cycles);
    if (!samples.empty()) WriteSamples(phases, std::size(phases), samples);
    if (hostModule) FreeLibrary(hostModule);
    if (Failed) return 1;
    std::printf("load-cycles: ok\n");
    return 0;
}
