#include "e2e/scenarios.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

#include "bystanders/roster.h"
#include "host/natives.h"
#include "player/stumble_steering.h"
#include "standin/hostile_layer.h"

namespace wm::e2e {

namespace {

using standin::HostileLayer;
using standin::MoveDown;
using standin::MoveLeft;
using standin::ScriptedWorld;
using standin::StandInHost;

constexpr uint32_t SingKeyDefault = 84;  // T
constexpr uint32_t SingKeyOther = 71;    // G, the singing key of some test settings files

// The clips the player's two vomiting animations play: the puke animation and bracing on a wall.
constexpr const char* PukeClip = "BASE";
constexpr const char* BraceClip = "base";

uint32_t PlayerZeroModel() { return standin::NameHash("player_zero"); }

// Bar counter spots the scenarios stand at: the first, one in the middle and the last of the list.
constexpr Vector3 BarSpots[] = {
    {-311.63992f, 805.49005f, 118.97997f},
    {2638.1f, -1224.7f, 53.38039f},
    {-5516.02f, -2906.96f, -1.7513056f},
};
// The steering section's listed places each lie in a place of their own, numbered by their height;
// the one at ListedPlaceX is the player's place while the player is at a listed place.
constexpr float ListedPlaceX = 2946.4626f;
constexpr int32_t PlayerPlaceId = 4004;
constexpr int32_t OtherPlaceId = 17;

// The world of the scenario being run. The handlers share it, so it lives as long as the host
// keeps them.
std::shared_ptr<ScriptedWorld> Active;

void InstallWorld(StandInHost& host) {
    auto w = std::make_shared<ScriptedWorld>();
    Active = w;
    host.gameTime = 500000;
    w->drawRule = standin::DrawRule::Seeded;
    for (const Vector3& p : SwitchPlaceList())
        w->places.push_back({p, p.x == ListedPlaceX ? PlayerPlaceId : 900 + static_cast<int32_t>(p.z)});
    w->player.placeId = OtherPlaceId;
    w->Install(host);
}

// The peds the host lists: the player among them, one bystander listed twice.
void ListPeds(ScriptedWorld& w) {
    w.ListPeds();
    if (!w.Peds().empty()) w.host().peds.push_back(w.Peds().front());
}

// ---- The scenarios ----

// Walking and running while moderately drunk: falls on foot, vomiting on level and sloping ground
// (the dictionary late to load), the upkeep's pose switch and knock-down, drunk sounds with and
// without the "player_zero" model.
void DriveWalkModerate(ScriptedWorld& w) {
    w.player.drunkenness = 0.2f;
    w.animDictLoaded = false;
    w.Passes(20);
    w.player.drunkenness = 0.55f;
    w.Passes(30);
    w.animDictLoaded = true;
    w.Passes(40);
    w.player.slope = 0.5f;  // brace-wall vomiting from here
    w.player.drunkenness = 0.65f;
    w.Passes(50);
    w.player.playingClip = PukeClip;
    w.Passes(20);
    w.player.playingClip.clear();
    w.player.slope = 0.0f;
    w.player.runningA = true;
    w.Passes(40);
    w.player.runningA = false;
    w.player.runningB = true;
    w.player.drunkenness = 0.72f;
    w.Passes(40);
    w.player.runningB = false;
    w.player.stateQuery = true;
    w.Passes(20);
    w.player.stateQuery = false;
    w.player.model = 0;
    w.player.drunkenness = 0.5f;
    w.Passes(40);
    w.player.playingClip = BraceClip;
    w.Passes(12);
    w.player.playingClip.clear();
    w.player.drunkenness = 0.79f;
    w.Passes(40);
    w.player.drunkenness = 0.3f;  // sober again: counters keep their counts
    w.Passes(20);
}

// Very drunk: walking and running falls, a drunkenness above 0.97, bar counter falls (also while
// riding at the bar), the bar tests' double-precision edge, and zero holds of the drunk level.
void DriveVeryDrunk(ScriptedWorld& w) {
    w.player.drunkenness = 0.85f;
    w.Passes(60);
    w.player.runningA = true;
    w.Passes(30);
    w.player.runningA = false;
    w.player.drunkenness = 0.99f;
    w.Passes(40);
    w.player.drunkenness = 0.93f;
    w.player.standingAt = BarSpots[1 - 1];
    w.Passes(50);
    w.player.standingAt = BarSpots[3 - 1];
    w.player.riding = true;
    w.Passes(40);
    w.player.riding = false;
    w.player.drunkenness = 0.91f;  // single 0.91 lies just above the double 0.91
    w.player.standingAt = BarSpots[2 - 1];
    w.Passes(30);
    w.player.standingAt.reset();
    w.host().globals[DrunkLevelGlobalIndex] = 2000000000u;  // the game's odd values start a zero hold
    w.Passes(10);
    w.host().globals[DrunkLevelGlobalIndex] = 1165300032u;  // rounds to the limit itself: no hold
    w.Passes(10);
    w.player.stateC = true;
    w.player.drunkenness = 0.8f;
    w.Passes(30);
    w.player.stateC = false;
    w.player.runningB = true;
    w.Passes(30);
    w.player.runningB = false;
    w.Passes(20);
}

// Riding drunk and sober, dismounting very drunk into a ped state that blocks vomiting.
void DriveRiding(ScriptedWorld& w) {
    w.player.riding = true;
    w.player.drunkenness = 0.6f;
    w.Passes(120);
    w.player.drunkenness = 0.3f;
    w.Passes(40);
    w.player.drunkenness = 0.9f;
    w.Passes(100);
    w.player.riding = false;
    w.player.stateD = true;
    w.Passes(60);
    w.player.stateD = false;
    w.Passes(40);
}

// The roster: drunk bystanders (one listed twice), a drunk bartender, a ped of the excluded model,
// the player among the listed peds, moving and standing bystanders, riding and busy ones, peds
// that sober up or that the game removes, an empty world; the silent line on the bartender, air
// ragdoll on bystanders and the dining check.
void SetUpBystanders(ScriptedWorld& w) {
    const uint32_t bartender = standin::NameHash("U_M_M_ValBartender_01");
    const uint32_t otherBartender = standin::NameHash("U_M_O_ValBartender_01");
    w.Add(101, {.drunkenness = 0.6f, .speed = 1.5f});
    w.Add(102, {.drunkenness = 0.85f, .speed = 0.9f});
    w.Add(103, {.drunkenness = 0.7f, .model = bartender});
    w.Add(104, {.drunkenness = 0.9f, .speed = 2.0f, .model = NeverListedModel});
    w.Add(105, {.drunkenness = 0.2f, .speed = 1.0f});
    w.Add(106, {.drunkenness = 0.5f, .speed = 1.0f, .stateA = true});
    w.Add(107, {.drunkenness = 0.9f, .speed = 3.0f, .riding = true});
    w.Add(109, {.drunkenness = 0.3f, .model = otherBartender});
    ListPeds(w);
}

void DriveBystanders(ScriptedWorld& w) {
    StandInHost& host = w.host();
    w.player.drunkenness = 0.6f;
    w.animDictLoaded = false;
    w.Passes(60);
    w.animDictLoaded = true;
    w.Passes(40);
    w.player.stateA = true;  // the player's state that latches the silent line
    w.Passes(4);
    w.player.stateA = false;
    w.Passes(36);
    w.player.stateB = true;  // dining and the player's air ragdoll test
    w.Passes(10);
    w.player.stateB = false;
    w[101].stateB = true;
    w[101].stateE = true;
    w.Passes(40);
    w[101].stateB = false;
    w[105].drunkenness = 0.75f;
    w[102].drunkenness = 0.3f;
    w.Passes(60);
    w[106].removable = true;
    w[106].stateA = false;
    w.Add(108, {.drunkenness = 0.95f, .speed = 1.2f});
    ListPeds(w);
    w.Passes(60);
    host.peds.clear();  // nobody around: the roster is only pruned
    w[101].drunkenness = 0.2f;
    w.Passes(30);
    ListPeds(w);
    w.Passes(60);
}

// Singing: drunk lines with and without "player_zero", songs in turn when sober (with failing
// speech tests), a held key, a key tapped between two ticks, a press while vomiting, ignored keys,
// and a press on a suspended pass.
void DriveSinging(ScriptedWorld& w) {
    w.player.drunkenness = 0.6f;
    w.Passes(10);
    for (uint32_t key : {SingKeyDefault, SingKeyOther}) {
        w.PressKey(key);
        w.Passes(5);
        w.player.model = 0;
        w.PressKey(key, true);
        w.Passes(5);
        w.player.model = PlayerZeroModel();
        w.player.playingClip = PukeClip;
        w.PressKey(key);
        w.player.playingClip.clear();
        w.Passes(5);
        w.TapKeyBetweenTicks(key);
        w.Passes(5);
    }
    w.PressKey(255);
    w.PressKey(300);
    w.Passes(5);

    w.player.drunkenness = 0.2f;
    w.Passes(10);
    for (uint32_t key : {SingKeyDefault, SingKeyOther}) {
        w.PressKey(key);  // the first song, sung over the following ticks
        w.Passes(40);
        w.player.speechFailEvery = 3;
        w.PressKey(key);  // the second song, some lines skipped
        w.Passes(30);
        w.player.speechFailEvery = 0;
        w.player.speechBlocked = true;
        w.PressKey(key);  // every line skipped: the whole song in one tick
        w.player.speechBlocked = false;
        w.Passes(10);
    }
    w.player.drunkenness = 0.5f;
    w.player.suspended = true;
    w.PressKey(SingKeyDefault);
    w.PressKey(SingKeyOther);
    w.player.suspended = false;
    w.Passes(10);
}

// Steering and air: every movement input at heights around both limits, the ped-state query that
// stops steering, the listed place that sets the ped switch, and the player's air ragdoll.
void DriveAirSteering(ScriptedWorld& w) {
    const float heights[] = {0.0f, 0.5f, 0.9f, 1.1f, 1.2f, 0.8f, 0.80000001f, 3.0f};
    w.player.drunkenness = 0.4f;
    for (int round = 0; round < 2; ++round) {
        for (float h : heights) {
            w.player.position.z = w.player.ground + h;
            for (unsigned inputs : {0u, 1u, 2u, 4u, 8u, 5u, 15u}) {
                w.player.inputs = inputs;
                w.Passes(3);
            }
        }
        w.player.drunkenness = 0.5f;
        w.player.stateB = true;
    }
    w.player.stateB = false;
    w.player.inputs = MoveLeft | MoveDown;
    w.player.stateQuery = true;
    w.Passes(15);
    w.player.stateQuery = false;
    w.player.placeId = PlayerPlaceId;
    w.Passes(15);
    w.player.drunkenness = 0.45f;
    w.Passes(10);
    w.player.drunkenness = 0.7f;
    w.player.placeId = OtherPlaceId;
    w.Passes(10);
}

// Drunkenness regulation over a whole evening: the game's drunk level sinks tick by tick, drinks
// raise it, the script holds it in each band; a jump from sober straight into the third band.
void DriveRegulation(ScriptedWorld& w) {
    w.stepMs = 520;  // about two passes per drunk tick
    w.gameOwnsLevel = true;
    w.levelDecay = 0.002f;
    w.SetDrunkLevel(0.3f);
    w.Passes(20);
    for (float drink : {0.56f, 0.66f, 0.78f, 0.88f, 0.99f}) {
        w.SetDrunkLevel(drink);
        w.Passes(40);
    }
    w.Passes(200);
    w.SetDrunkLevel(0.4f);
    w.Passes(20);
    w.SetDrunkLevel(0.75f);
    w.Passes(160);
    w.host().globals[DrunkLevelGlobalIndex] = 3000000000u;
    w.Passes(20);
}

// The gates and a host that misbehaves: suspended passes, missions, the player-ready queries
// failing, a drunkenness that is not a number, null global and result pointers, negative ped
// counts, the game timer wrapping and jumping back.
void DriveGatesAndHostile(ScriptedWorld& w) {
    StandInHost& host = w.host();
    w.player.drunkenness = 0.7f;
    w.Clear();
    w.Add(201, {.drunkenness = 0.8f, .speed = 1.5f});
    ListPeds(w);
    w.Passes(30);
    w.player.suspended = true;
    w.Passes(15);
    w.player.suspended = false;
    w.player.mission = true;
    w.Passes(30);
    w.player.mission = false;
    w.player.readyA = false;
    w.Passes(20);
    w.player.readyA = true;
    w.player.readyB = true;
    w.Passes(20);
    w.player.readyB = false;
    w.player.drunkenness = std::numeric_limits<float>::quiet_NaN();
    w.Passes(20);
    w.player.drunkenness = 0.9f;
    host.nullGlobalPointer = true;
    w.Passes(10);
    host.nullGlobalPointer = false;
    host.nullResultPointer = true;
    w.Passes(3);
    host.nullResultPointer = false;
    host.overridePedCount = true;
    host.pedCount = -5;
    w.Passes(30);
    host.overridePedCount = false;
    host.gameTime = std::numeric_limits<int32_t>::max() - 3000;
    w.Passes(40);
    host.gameTime = static_cast<int32_t>(static_cast<uint32_t>(host.gameTime) - 100000u);
    w.Passes(30);
}

// ---- The hostile world ----

// The hostile layer over the world, every native misbehaving; and while a big ped list waits for a
// refresh, the number of calls recorded before it.
std::shared_ptr<HostileLayer> ActiveHostile;
size_t BigListFrom = 0;

void SetUpHostile(ScriptedWorld& w) {
    auto h = std::make_shared<HostileLayer>(0x9E3779B97F4A7C15ull);
    h->MisbehaveAll();
    ActiveHostile = h;
    BigListFrom = 0;
    w.host().layer = h.get();
}

// Before a tick: the world turns hostile (globals and their slot, the ped list and its count, the
// game timer) and keyboard messages arrive with any code and flags.
void PrepareHostileTick(HostileLayer& h, ScriptedWorld& w, int tick, std::vector<uint32_t>& pressed) {
    StandInHost& host = w.host();
    standin::Trouble& t = h.trouble();
    const Ped player = w.player.ped;
    h.TroubleGlobals(host);

    // From a few fixed ticks until one roster refresh has read it (each costs some twenty native
    // calls per ped): a full buffer of peds reported as exactly the buffer, as the largest count
    // there is and as just beyond the buffer, then a few peds reported as far more. Short lists in
    // between, reported as they are, as none, or as a negative count.
    if (tick % 300 == 200) {
        const int round = tick / 300;
        const uint32_t size = round < 3 ? 1024u : 10u;
        host.peds.clear();
        for (uint32_t i = 0; i < size; ++i) host.peds.push_back(t.Handle(player));
        host.overridePedCount = true;
        switch (round) {
            case 0: host.pedCount = 1024; break;
            case 1: host.pedCount = std::numeric_limits<int32_t>::max(); break;
            case 2: host.pedCount = static_cast<int32_t>(1025 + t.Below(100)); break;
            default: host.pedCount = static_cast<int32_t>(1100 + t.Below(1u << 30)); break;
        }
        BigListFrom = host.calls.size();
    } else if (BigListFrom) {
        for (size_t i = BigListFrom; i < host.calls.size(); ++i) {
            if (host.calls[i].kind == standin::HostCall::Kind::WorldGetAllPeds) {
                BigListFrom = 0;
                host.peds.clear();
                host.overridePedCount = false;
                break;
            }
        }
    } else if (t.Chance(12)) {
        const uint32_t size = t.Below(24);
        host.peds.clear();
        for (uint32_t i = 0; i < size; ++i) host.peds.push_back(t.Handle(player));
        host.overridePedCount = t.Chance(3);
        switch (t.Below(4)) {
            case 0: host.pedCount = 0; break;
            case 1: host.pedCount = t.Chance(2) ? -static_cast<int32_t>(1 + t.Below(1u << 30)) : std::numeric_limits<int32_t>::min(); break;
            case 2: host.pedCount = static_cast<int32_t>(size / 2); break;
            default: host.pedCount = static_cast<int32_t>(size); break;
        }
    }

    h.TroubleTimer(host);

    // Keyboard messages: any code, any flags; every key pressed here is released after the tick, so
    // the real tick count under Wine cannot decide whether a key still counts as down.
    const uint32_t messages = t.Chance(4) ? 1 + t.Below(3) : 0;
    for (uint32_t i = 0; i < messages; ++i) {
        static constexpr uint32_t keys[] = {SingKeyDefault, SingKeyOther, 0u, 1u, 253u, 254u, 255u, 256u, 300u, 65535u};
        const uint32_t key = t.Chance(2) ? t.Pick(keys) : t.Below(65536);
        const bool released = t.Chance(3);
        const bool alt = t.Chance(2);
        const bool wasDown = t.Chance(2);
        host.SendKey(key, released, alt, wasDown);
        if (!released) pressed.push_back(key);
    }
}

// The hostile world for 1200 ticks.
void DriveHostile(ScriptedWorld& w) {
    HostileLayer& h = *ActiveHostile;
    StandInHost& host = w.host();
    std::vector<uint32_t> pressed;
    for (int i = 0; i < 1200; ++i) {
        PrepareHostileTick(h, w, i, pressed);
        host.Tick();
        for (uint32_t key : pressed) host.SendKey(key, true, false, true);
        pressed.clear();
    }
    host.layer = nullptr;
    host.nullGlobalPointer = false;
}

// ---- The reload key ----

// The settings file the reload scenario writes, and the stand-in's copy of what it says. Under Wine
// the real DLL reads the same file through GetPrivateProfileIntA.
std::string SettingsFile;

void SaveSettings(ScriptedWorld& w, const char* text) {
    if (std::FILE* f = std::fopen(SettingsFile.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
    w.host().profile = ProfileFile::FromPath(SettingsFile);
}

void RemoveSettings(ScriptedWorld& w) {
    std::remove(SettingsFile.c_str());
    w.host().profile = ProfileFile::FromPath(SettingsFile);
}

constexpr uint32_t ReloadKey = 120;  // F9

// Slow falls, no sounds, and the reload key.
constexpr const char* ReloadFirstFile =
    "[GENERAL]\r\nRELOAD_KEY=120\r\nDRUNK_SOUNDS=0\r\n"
    "[MODERATELY_DRUNK]\r\nMIN_TIME=40\r\nMAX_TIME=60\r\nSTAY_DOWN_MIN=3\r\nSTAY_DOWN_MAX=5\r\n"
    "MIN_TIME_START_VOMITING=50\r\nMAX_TIME_START_VOMITING=80\r\nMIN_TIME_VOMITING=2\r\nMAX_TIME_VOMITING=4\r\n";
// Quick falls, sounds and vomiting, another singing key.
constexpr const char* ReloadSecondFile =
    "[GENERAL]\r\nRELOAD_KEY=120\r\nDRUNK_SOUNDS=1\r\nSING_KEY=71\r\n"
    "[MODERATELY_DRUNK]\r\nMIN_TIME=2\r\nMAX_TIME=4\r\nSTAY_DOWN_MIN=1\r\nSTAY_DOWN_MAX=2\r\n"
    "DRUNK_SOUNDS_MIN=2\r\nDRUNK_SOUNDS_MAX=5\r\nMIN_TIME_START_VOMITING=3\r\nMAX_TIME_START_VOMITING=6\r\n"
    "MIN_TIME_VOMITING=1\r\nMAX_TIME_VOMITING=2\r\n";
// The reload key switched off, and falls at every tick.
constexpr const char* ReloadOffFile = "[GENERAL]\r\nRELOAD_KEY=0\r\n[MODERATELY_DRUNK]\r\nMIN_TIME=1\r\nMAX_TIME=1\r\n";

void SetUpReload(ScriptedWorld& w) { SaveSettings(w, ReloadFirstFile); }

// The first file for a while; the second saved, then reloaded by a held press (one reload); the
// new singing key; a press while suspended (reloads the same file when play resumes); the file
// removed (the settings stay); a file that switches the key off, after which presses do nothing.
void DriveReload(ScriptedWorld& w) {
    // Presses are told apart by their time stamps. The stand-in's tick count stands still unless
    // moved, so each press comes a second after the one before, as a player's would; under Wine
    // the DLL reads the real tick count, which moves on by itself.
    auto press = [&w](bool hold = false) {
        w.host().tickCount += 1000;
        w.PressKey(ReloadKey, hold);
    };
    w.player.drunkenness = 0.6f;
    w.Passes(40);
    SaveSettings(w, ReloadSecondFile);
    w.Passes(8);
    press(true);
    w.Passes(80);
    w.PressKey(SingKeyOther);
    w.Passes(10);
    w.player.suspended = true;
    press();
    w.Passes(6);
    w.player.suspended = false;
    w.Passes(20);
    RemoveSettings(w);
    press();
    w.Passes(40);
    SaveSettings(w, ReloadOffFile);
    press();
    w.Passes(20);
    SaveSettings(w, ReloadSecondFile);
    press();
    w.Passes(20);
}

void NoSetUp(ScriptedWorld&) {}

constexpr TraceScenario Scenarios[] = {
    {"walk_moderate", "walking and running moderately drunk: falls, vomiting, upkeep, sounds", &NoSetUp,
     &DriveWalkModerate},
    {"very_drunk", "very drunk on foot and at bar counters; zero holds", &NoSetUp, &DriveVeryDrunk},
    {"riding", "riding drunk and sober", &NoSetUp, &DriveRiding},
    {"bystanders", "roster, bartenders, bystander falls and vomiting, silent line, dining", &SetUpBystanders,
     &DriveBystanders},
    {"singing", "drunk lines and sober songs on the singing key", &NoSetUp, &DriveSinging},
    {"air_steering", "movement inputs, roll forces, listed places, air ragdoll", &NoSetUp, &DriveAirSteering},
    {"regulation", "drunk level bands over an evening", &NoSetUp, &DriveRegulation},
    {"gates_hostile", "suspension, missions, readiness, NaN, null pointers, timer wrap", &NoSetUp,
     &DriveGatesAndHostile},
    {"hostile_world", "every native answered with trouble; odd globals, ped lists and counts, timer jumps, any key",
     &SetUpHostile, &DriveHostile},
};

constexpr TraceScenario Reload = {ReloadScenarioName, "the reload key: a new file, a press while suspended, the file gone, the key off",
                              &SetUpReload, &DriveReload};

}  // namespace

std::span<const TraceScenario> AllTraceScenarios() { return Scenarios; }

const TraceScenario* FindTraceScenario(std::string_view name) {
    for (const TraceScenario& s : AllTraceScenarios())
        if (name == s.name) return &s;
    return name == Reload.name ? &Reload : nullptr;
}

void UseSettingsFile(std::string path) { SettingsFile = std::move(path); }

void SetUp(const TraceScenario& scenario, StandInHost& host) {
    InstallWorld(host);
    scenario.setUp(*Active);
}

void Drive(const TraceScenario& scenario) { scenario.drive(*Active); }

bool WriteTrace(const StandInHost& host, const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const standin::HostCall& c : host.calls) {
        const std::string line = standin::RenderCall(c);
        ok = ok && std::fwrite(line.data(), 1, line.size(), f) == line.size() && std::fputc('\n', f) != EOF;
    }
    return std::fclose(f) == 0 && ok;
}

std::string ProfileDumpLine(std::string_view file, const SettingKey& key, uint32_t withDefault,
                            uint32_t withSentinel) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " = %u / %u", withDefault, withSentinel);
    return std::string(file) + " [" + key.section + "] " + key.key + buf;
}

}  // namespace wm::e2e
