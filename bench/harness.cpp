#include "harness.h"

#include <bit>
#include <cstring>
#include <string_view>

#include "bystanders/roster.h"
#include "config/profile_reader.h"
#include "config/settings.h"
#include "host/host_api.h"
#include "host/keyboard.h"
#include "host/natives.h"
#include "player/bar_counters.h"
#include "script/script.h"
#include "script/script_state.h"
#include "standin/fiber.h"
#include "standin/native_catalog.h"
#include "standin/scripted_world.h"

#ifndef WOBBLEMERE_SOURCE_DIR
#error "WOBBLEMERE_SOURCE_DIR must name the source tree (for the shipped settings file)"
#endif

namespace wmbench {

namespace {

using namespace wm;

// ---------------------------------------------------------------------------------------------
// The world the do-nothing host answers from: a scripted world, described anew for each state.

constexpr int32_t WorldSize = PedBufferSize;  // a full enumeration
constexpr Ped FirstWorldHandle = 70001;        // bystanders are FirstWorldHandle + 0..1023
constexpr Ped PlayerHandle = 42;               // not in the enumeration: every listed ped is a bystander
// Drawn for every random number: no timer threshold is ever passed once the load values have been
// used up, so the measured pass is the counting pass that nearly every drunk tick is.
constexpr int32_t EveryDraw = 1000000000;
constexpr int32_t StartTime = 100000;

// The state's world. Besides what the state sets: every native the world does not answer (the name
// hash among them) answers 0, so the bartender models hash to 0 and no bystander is a bartender;
// the player stands on level ground away from every listed place, and every speech test fails.
standin::ScriptedWorld DescribeWorld(const PassState& s) {
    standin::ScriptedWorld w;
    standin::ScriptedPlayer& p = w.player;
    p.ped = PlayerHandle;
    p.drunkenness = s.playerDrunkenness;
    p.suspended = s.suspended;
    if (s.atBarSpot) p.standingAt = BarCounterSpotList().front();
    p.position = {-300.0f, 800.0f, 118.0f};
    p.ground = p.position.z;
    p.speed = 1.5f;
    p.model = 0;  // of no model the script asks about
    p.speechFailEvery = 1;
    w.animDictLoaded = false;
    w.drawRule = standin::DrawRule::Fixed;
    w.fixedDraw = EveryDraw;
    for (int32_t i = 0; i < WorldSize; ++i) {
        // Exactly drunkBystanders of the 1024 are drunk, spread evenly over the enumeration; the
        // never-listed crowd is drunk as well.
        const bool listed = (int64_t{i} * s.drunkBystanders) % WorldSize < s.drunkBystanders;
        const bool neverListed = !listed && s.neverListedCrowd;
        w.Add(FirstWorldHandle + i, {.drunkenness = listed || neverListed ? 0.6f : 0.1f,
                                     .speed = 1.5f,  // bystanders walk about
                                     .model = neverListed ? NeverListedModel : 0u});
    }
    return w;
}

standin::ScriptedWorld World;
int32_t Now = StartTime;  // the game timer's answer
// The floor advances a clock of its own, at the same cost, so that its passes leave the script's
// game time (and so which gates are due) alone.
int32_t FloorNow = StartTime;

// Game time moves on as the game's 32-bit millisecond timer does, wrapping rather than overflowing.
int32_t Later(int32_t t, int32_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(t) + static_cast<uint32_t>(ms));
}

// The host's side of a native call: the hash, the argument slots as pushed, one result area.
constexpr uint32_t MaxArgs = 16;
uint64_t PendingHash = 0;
uint64_t PendingArgs[MaxArgs] = {};
uint32_t PendingCount = 0;
uint64_t ResultArea[3] = {};
int64_t NativesAnswered = 0;

// The two script globals the script touches.
uint64_t DrunkLevelSlot = 0;
uint64_t OtherGlobalSlot = 0;

// ---- The do-nothing host functions ----
// Named so that the instruction counts can tell the host's instructions from the script's.

__attribute__((noinline)) void DoNothingNativeInit(uint64_t hash) {
    PendingHash = hash;
    PendingCount = 0;
}

__attribute__((noinline)) void DoNothingNativePush64(uint64_t value) {
    PendingArgs[PendingCount & (MaxArgs - 1)] = value;
    ++PendingCount;
}

// The game timer is the host's own; the world answers the rest.
__attribute__((noinline)) uint64_t* DoNothingNativeCall() {
    ++NativesAnswered;
    if (PendingHash == native::GameTimer) {
        ResultArea[0] = static_cast<uint32_t>(Now);
        return ResultArea;
    }
    const int count = static_cast<int>(PendingCount < MaxArgs ? PendingCount : MaxArgs);
    const standin::NativeResult r = World.Answer({PendingHash, PendingArgs, count});
    std::memcpy(ResultArea, r.slots, sizeof ResultArea);
    return ResultArea;
}

__attribute__((noinline)) uint64_t* DoNothingGetGlobalPtr(int32_t index) {
    return index == DrunkLevelGlobalIndex ? &DrunkLevelSlot : &OtherGlobalSlot;
}

// The host lists the world's peds; the player is not among them.
__attribute__((noinline)) int32_t DoNothingWorldGetAllPeds(int32_t* buffer, int32_t capacity) {
    const std::vector<Ped>& peds = World.Peds();
    const int32_t listed = static_cast<int32_t>(peds.size());
    const int32_t n = capacity < listed ? capacity : listed;
    std::memcpy(buffer, peds.data(), sizeof(int32_t) * static_cast<size_t>(n > 0 ? n : 0));
    return n;
}

__attribute__((noinline)) void DoNothingScriptWait(uint32_t) {}

standin::Fiber* CurrentFiber = nullptr;

// The fiber drive's scriptWait: the host takes control back until the next pass.
__attribute__((noinline)) void DoNothingScriptWaitYield(uint32_t) { CurrentFiber->Yield(); }

__attribute__((noinline)) uint32_t DoNothingGetTickCount() { return 0; }

void IgnoreRegister(void*, ScriptEntry) {}
void IgnoreUnregister(void*) {}
void IgnoreKeyboard(KeyboardHandler) {}

const ProfileFile& ShippedSettings() {
    static const ProfileFile file = ProfileFile::FromPath(WOBBLEMERE_SOURCE_DIR "/Wobblemere.ini");
    return file;
}

uint32_t ShippedProfileInt(const char* section, const char* key, int32_t defaultValue, const char*) {
    return ShippedSettings().GetInt(section, key, defaultValue);
}

void BindDoNothingHost(Drive drive) {
    Host = HostApi{};
    Host.scriptRegister = &IgnoreRegister;
    Host.scriptUnregister = &IgnoreUnregister;
    Host.keyboardHandlerRegister = &IgnoreKeyboard;
    Host.keyboardHandlerUnregister = &IgnoreKeyboard;
    Host.scriptWait = drive == Drive::Fiber ? &DoNothingScriptWaitYield : &DoNothingScriptWait;
    Host.nativeInit = &DoNothingNativeInit;
    Host.nativePush64 = &DoNothingNativePush64;
    Host.nativeCall = &DoNothingNativeCall;
    Host.getGlobalPtr = &DoNothingGetGlobalPtr;
    Host.worldGetAllPeds = &DoNothingWorldGetAllPeds;
    Host.getTickCount = &DoNothingGetTickCount;
    Host.getProfileInt = &ShippedProfileInt;
}

// ---- Seeding the interval gates ----
// A gate seeded at the start time runs on every pass whose step is longer than its interval; one
// seeded half the clock's range ahead reads as not yet due for 2^31 ms of game time.
int32_t SeedFor(bool runs) {
    return runs ? StartTime : static_cast<int32_t>(static_cast<uint32_t>(StartTime) + 0x7FFFFFFFu);
}

IntervalTimes SeededTimes(const PassState& s) {
    IntervalTimes times;
    times.drunk = SeedFor(s.drunkTick);
    times.vomit = SeedFor(false);
    times.dining = SeedFor(true);  // every frame at any frame rate under 100
    times.roster = SeedFor(s.rosterTick);
    times.upkeep = SeedFor(false);
    return times;
}

// ---------------------------------------------------------------------------------------------
// One pass as a list of host calls.

enum class OpKind : uint8_t { Init, Push, Call, Global, Peds, Wait, TickCount };

struct Op {
    OpKind kind;
    uint64_t value;
};

std::vector<Op>* Recording = nullptr;
HostApi Inner;  // the host the recording forwards to

void RecInit(uint64_t h) {
    Recording->push_back({OpKind::Init, h});
    Inner.nativeInit(h);
}
void RecPush(uint64_t v) {
    Recording->push_back({OpKind::Push, v});
    Inner.nativePush64(v);
}
uint64_t* RecCall() {
    Recording->push_back({OpKind::Call, 0});
    return Inner.nativeCall();
}
uint64_t* RecGlobal(int32_t i) {
    Recording->push_back({OpKind::Global, static_cast<uint32_t>(i)});
    return Inner.getGlobalPtr(i);
}
int32_t RecPeds(int32_t* b, int32_t n) {
    Recording->push_back({OpKind::Peds, static_cast<uint32_t>(n)});
    return Inner.worldGetAllPeds(b, n);
}
void RecWait(uint32_t ms) {
    Recording->push_back({OpKind::Wait, ms});
    Inner.scriptWait(ms);
}
uint32_t RecTickCount() {
    Recording->push_back({OpKind::TickCount, 0});
    return Inner.getTickCount();
}

void StartRecording(std::vector<Op>* into) {
    Inner = Host;
    Recording = into;
    Host.nativeInit = &RecInit;
    Host.nativePush64 = &RecPush;
    Host.nativeCall = &RecCall;
    Host.getGlobalPtr = &RecGlobal;
    Host.worldGetAllPeds = &RecPeds;
    Host.scriptWait = &RecWait;
    Host.getTickCount = &RecTickCount;
}

void StopRecording() {
    Host = Inner;
    Recording = nullptr;
}

// The floor's form of a pass: one step per native call (its hash, and how many of the pooled
// argument slots it pushes) or per other host call. A native call then costs the loop one
// predictable test and one jump into a run of pushes, which is as close to making the recorded
// calls back to back as a replay gets.
struct FloorStep {
    uint64_t value;   // the hash, or the other call's argument
    uint32_t pushes;  // argument slots, for a native call
    OpKind kind;      // Init for a native call
};

struct FloorPass {
    std::vector<FloorStep> steps;
    std::vector<uint64_t> pool;
};

// The kind of each argument slot, from the stand-in's catalogue: strings compare by their text,
// and the addresses of stack records and output floats are not compared at all.
char SlotKind(uint64_t hash, size_t index) {
    const standin::NativeInfo* info = standin::FindNative(hash);
    if (!info || index >= std::strlen(info->args)) return '?';
    return info->args[index];
}

// Where the floor's calls have the host write an output float: the recorded address was on the
// script's stack, in a frame long gone by the time the floor replays it.
float FloorOutput;

FloorPass CompileFloor(const std::vector<Op>& ops) {
    FloorPass f;
    uint64_t hash = 0;
    size_t arg = 0;
    for (const Op& op : ops) {
        switch (op.kind) {
            case OpKind::Init:
                f.steps.push_back({op.value, 0, OpKind::Init});
                hash = op.value;
                arg = 0;
                break;
            case OpKind::Push:
                ++f.steps.back().pushes;
                f.pool.push_back(SlotKind(hash, arg++) == 'o' ? reinterpret_cast<uintptr_t>(&FloorOutput) : op.value);
                break;
            case OpKind::Call: break;  // every native step ends with its call
            default: f.steps.push_back({op.value, 0, op.kind}); break;
        }
    }
    return f;
}

int32_t FloorBuffer[PedBufferSize];
uint64_t* volatile FloorSink;

#define WM_PUSH(n) \
    case n: push(*args++); [[fallthrough]]

// The floor: the recorded host calls, made through the same table as the script makes them.
__attribute__((noinline)) void ReplayPass(const FloorStep* step, const FloorStep* end, const uint64_t* args) {
    for (; step != end; ++step) {
        if (step->kind == OpKind::Init) [[likely]] {
            Host.nativeInit(step->value);
            // Read once per native, as the script's Call reads it.
            const auto push = Host.nativePush64;
            switch (step->pushes) {
                default:
                    for (uint32_t n = step->pushes; n > 16; --n) push(*args++);
                    [[fallthrough]];
                WM_PUSH(16); WM_PUSH(15); WM_PUSH(14); WM_PUSH(13); WM_PUSH(12); WM_PUSH(11); WM_PUSH(10);
                WM_PUSH(9); WM_PUSH(8); WM_PUSH(7); WM_PUSH(6); WM_PUSH(5); WM_PUSH(4); WM_PUSH(3);
                WM_PUSH(2); WM_PUSH(1);
                case 0: break;
            }
            FloorSink = Host.nativeCall();
            continue;
        }
        switch (step->kind) {
            case OpKind::Global: FloorSink = Host.getGlobalPtr(static_cast<int32_t>(step->value)); break;
            case OpKind::Peds: Host.worldGetAllPeds(FloorBuffer, static_cast<int32_t>(step->value)); break;
            case OpKind::Wait: Host.scriptWait(static_cast<uint32_t>(step->value)); break;
            case OpKind::TickCount: Host.getTickCount(); break;
            default: break;
        }
    }
}

#undef WM_PUSH

bool SamePass(const std::vector<Op>& a, const std::vector<Op>& b, std::string* why) {
    if (a.size() != b.size()) {
        *why = "the passes differ in length: " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
               " host calls";
        return false;
    }
    uint64_t hash = 0;
    size_t arg = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool same = a[i].kind == b[i].kind;
        if (same) {
            switch (a[i].kind) {
                case OpKind::Init:
                    hash = a[i].value;
                    arg = 0;
                    same = a[i].value == b[i].value;
                    break;
                case OpKind::Push: {
                    const char k = SlotKind(hash, arg++);
                    if (k == 's') {
                        const auto* x = reinterpret_cast<const char*>(static_cast<uintptr_t>(a[i].value));
                        const auto* y = reinterpret_cast<const char*>(static_cast<uintptr_t>(b[i].value));
                        same = (x && y) ? std::strcmp(x, y) == 0 : x == y;
                    } else if (k != 'r' && k != 'o') {
                        same = a[i].value == b[i].value;
                    }
                    break;
                }
                default: same = a[i].value == b[i].value; break;
            }
        }
        if (!same) {
            *why = "the passes differ at host call " + std::to_string(i);
            return false;
        }
    }
    return true;
}

std::string RenderPass(const std::vector<Op>& ops) {
    std::string out;
    uint64_t hash = 0;
    size_t arg = 0;
    for (const Op& op : ops) {
        switch (op.kind) {
            case OpKind::Init: {
                hash = op.value;
                arg = 0;
                const standin::NativeInfo* info = standin::FindNative(hash);
                out += info ? info->name : "?";
                out += "(";
                break;
            }
            case OpKind::Push: {
                if (arg) out += ", ";
                const char k = SlotKind(hash, arg++);
                if (k == 's') {
                    const auto* s = reinterpret_cast<const char*>(static_cast<uintptr_t>(op.value));
                    if (s) {
                        out += '"';
                        out += s;
                        out += '"';
                    } else {
                        out += "null";
                    }
                } else if (k == 'f') {
                    out += std::to_string(std::bit_cast<float>(static_cast<uint32_t>(op.value)));
                } else if (k == 'r' || k == 'o') {
                    out += "&";
                } else {
                    out += std::to_string(static_cast<int32_t>(static_cast<uint32_t>(op.value)));
                }
                break;
            }
            case OpKind::Call: out += ")\n"; break;
            case OpKind::Global: out += "getGlobalPtr(" + std::to_string(op.value) + ")\n"; break;
            case OpKind::Peds: out += "worldGetAllPeds(buffer, " + std::to_string(op.value) + ")\n"; break;
            case OpKind::Wait: out += "scriptWait(" + std::to_string(op.value) + ")\n"; break;
            case OpKind::TickCount: out += "getTickCount()\n"; break;
        }
    }
    return out;
}

// The fiber drive's script: the loop itself, from the seeded interval times.
void ScriptFiberEntry(void* times) { PassAndWaitForever(*static_cast<const IntervalTimes*>(times)); }

}  // namespace

// ---------------------------------------------------------------------------------------------

const char* DriveName(Drive drive) { return drive == Drive::Direct ? "direct" : "fiber"; }

// Steps just past the drunk tick's and the roster tick's intervals: every pass runs that tick.
constexpr int32_t DrunkTickStep = DrunkTickMs + 1;
constexpr int32_t RosterTickStep = RosterTickMs + 1;

const std::vector<PassState>& AllStates() {
    // name, drunkenness, suspended, at bar, step, drunk tick, roster tick, drunk bystanders,
    // never-listed crowd, fill roster, warm-up, passes per iteration, target
    static const std::vector<PassState> states = {
        {"sober_idle", 0.0f, false, false, 16, false, false, 0, false, false, 4, 64, 1.3},
        {"moderate_walking", 0.6f, false, false, 16, false, false, 0, false, false, 4, 64, 1.3},
        {"moderate_walking_drunk_tick", 0.6f, false, false, DrunkTickStep, true, false, 0, false, false, 600, 64,
         1.3},
        {"very_drunk_at_bar", 0.95f, false, true, 16, false, false, 0, false, false, 4, 64, 1.3},
        {"very_drunk_at_bar_drunk_tick", 0.95f, false, true, DrunkTickStep, true, false, 0, false, false, 600, 64,
         1.3},
        {"suspended", 0.6f, true, false, 16, false, false, 0, false, false, 4, 256, 1.3},
        {"drunk_tick_roster_200", 0.6f, false, false, DrunkTickStep, true, false, 200, false, true, 600, 4, 1.3},
        {"roster_refresh_1024_peds_roster_10", 0.0f, false, false, RosterTickStep, false, true, 10, false, false, 3,
         1, 1.5},
        {"roster_refresh_1024_peds_roster_200", 0.0f, false, false, RosterTickStep, false, true, 200, false, false, 3,
         1, 1.5},
        {"roster_refresh_1024_peds_roster_1024", 0.0f, false, false, RosterTickStep, false, true, 1024, false, false,
         3, 1, 1.5},
        {"roster_refresh_1024_drunk_peds_roster_200", 0.0f, false, false, RosterTickStep, false, true, 200, true,
         false, 3, 1, 1.5},
    };
    return states;
}

const PassState* FindState(const std::string& name) {
    for (const PassState& s : AllStates())
        if (name == s.name) return &s;
    return nullptr;
}

struct PassBench::Impl {
    const PassState* state = nullptr;
    Drive drive = Drive::Direct;
    std::vector<Op> pass;
    FloorPass floor;
    std::unique_ptr<standin::Fiber> scriptFiber;
    std::unique_ptr<standin::Fiber> floorFiber;
    IntervalTimes times{};
    size_t natives = 0;

    void SetWorld(const PassState& s) {
        World = DescribeWorld(s);
        std::memset(ResultArea, 0, sizeof ResultArea);
        DrunkLevelSlot = 0;
        OtherGlobalSlot = 0;
        Now = StartTime;
    }

    void OnePass(Drive d) {
        Now = Later(Now, state->stepMs);
        if (d == Drive::Direct) {
            RunPass(times);
            Host.scriptWait(0);
        } else {
            CurrentFiber = scriptFiber.get();
            scriptFiber->Resume();
        }
    }

    // Loads the module afresh, runs the warm-up and records the settled pass.
    bool Settle(Drive d, std::vector<Op>* out, std::string* error) {
        scriptFiber.reset();
        floorFiber.reset();
        SetWorld(*state);
        BindDoNothingHost(d);
        LoadModule();
        if (state->fillRosterBeforehand) RefreshBystanderRoster(State.roster);
        times = SeededTimes(*state);
        if (d == Drive::Fiber) scriptFiber = std::make_unique<standin::Fiber>(&ScriptFiberEntry, &times);
        for (int32_t i = 0; i < state->warmupPasses; ++i) OnePass(d);
        std::vector<Op> passes[3];
        for (auto& p : passes) {
            StartRecording(&p);
            OnePass(d);
            StopRecording();
        }
        std::string why;
        if (!SamePass(passes[0], passes[1], &why) || !SamePass(passes[1], passes[2], &why)) {
            *error = std::string(state->name) + ": the script has not settled into one repeating pass (" + why + ")";
            return false;
        }
        if (passes[2].empty() || passes[2].back().kind != OpKind::Wait) {
            *error = std::string(state->name) + ": a recorded pass does not end with scriptWait";
            return false;
        }
        *out = std::move(passes[2]);
        return true;
    }
};

PassBench::PassBench() : impl_(std::make_unique<Impl>()) {}

PassBench::~PassBench() {
    impl_->scriptFiber.reset();
    impl_->floorFiber.reset();
    CurrentFiber = nullptr;
    ResetToLoadValues();
    Host = HostApi{};
}

namespace {
void FloorFiberEntry(void* arg) {
    const auto* floor = static_cast<const FloorPass*>(arg);
    for (;;) ReplayPass(floor->steps.data(), floor->steps.data() + floor->steps.size(), floor->pool.data());
}
}  // namespace

bool PassBench::Prepare(const PassState& state, Drive drive, std::string* error) {
    Impl& m = *impl_;
    m.state = &state;
    m.drive = drive;
    // The script's own loop on its fiber is the reference; the direct drive must make the very same
    // calls.
    std::vector<Op> reference;
    if (!m.Settle(Drive::Fiber, &reference, error)) return false;
    if (drive == Drive::Direct) {
        std::vector<Op> direct;
        if (!m.Settle(Drive::Direct, &direct, error)) return false;
        std::string why;
        if (!SamePass(reference, direct, &why)) {
            *error = std::string(state.name) + ": the direct drive and the script's loop make different calls (" + why + ")";
            return false;
        }
        m.pass = std::move(direct);
    } else {
        m.pass = std::move(reference);
    }
    m.floor = CompileFloor(m.pass);
    if (drive == Drive::Fiber) m.floorFiber = std::make_unique<standin::Fiber>(&FloorFiberEntry, &m.floor);
    m.natives = 0;
    for (const Op& op : m.pass)
        if (op.kind == OpKind::Call) ++m.natives;
    return true;
}

void PassBench::ScriptPasses(int64_t n) {
    Impl& m = *impl_;
    for (int64_t i = 0; i < n; ++i) m.OnePass(m.drive);
}

void PassBench::FloorPasses(int64_t n) {
    Impl& m = *impl_;
    if (m.drive == Drive::Direct) {
        const FloorStep* steps = m.floor.steps.data();
        const FloorStep* end = steps + m.floor.steps.size();
        const uint64_t* args = m.floor.pool.data();
        for (int64_t i = 0; i < n; ++i) {
            FloorNow = Later(FloorNow, m.state->stepMs);
            ReplayPass(steps, end, args);
        }
    } else {
        CurrentFiber = m.floorFiber.get();
        for (int64_t i = 0; i < n; ++i) {
            FloorNow = Later(FloorNow, m.state->stepMs);
            m.floorFiber->Resume();
        }
    }
}

int64_t PassBench::PassBudget() const {
    const int64_t clock = 0x7FFFFFFF / impl_->state->stepMs / 2;
    return clock < 400000 ? clock : 400000;
}

size_t PassBench::HostCallsPerPass() const { return impl_->pass.size(); }
size_t PassBench::NativeCallsPerPass() const { return impl_->natives; }
int64_t PassBench::NativeCallsAnswered() const { return NativesAnswered; }
std::string PassBench::PassText() const { return RenderPass(impl_->pass); }

}  // namespace wmbench
