#include "e2e/scenarios.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "bystanders/roster.h"
#include "host/natives.h"

namespace wm::e2e {

namespace {

namespace n = wm::native;
using standin::NativeArgs;
using standin::NativeResult;
using standin::StandInHost;

constexpr uint32_t SingKeyDefault = 84;  // T
constexpr uint32_t SingKeyOther = 71;    // G, the singing key of some test settings files

enum Input : unsigned { Left = 1, Right = 2, Up = 4, Down = 8 };

}  // namespace

// A non-player ped as the game answers for it.
struct Bystander {
    int32_t ped = 0;
    float drunk = 0.0f;
    float speed = 0.0f;
    bool stateA = false;
    bool stateB = false;
    bool stateE = false;
    bool riding = false;
    bool removal = false;
    uint32_t model = 0;
};

// The game as the scenarios see it: plain values that a scenario changes between ticks and that
// the native handlers answer from.
struct World {
    explicit World(StandInHost& h) : host(h) {}
    StandInHost& host;

    uint32_t seed = 0x2545F491u;
    int32_t step = 250;  // game ms per host tick

    // The player.
    int32_t ped = 7;
    int32_t id = 1;
    float drunk = 0.0f;
    bool suspended = false;
    bool mission = false;
    bool readyA = true;
    bool readyB = false;
    bool riding = false;
    bool stateA = false;
    bool stateB = false;
    bool stateC = false;
    bool stateD = false;
    bool runA = false;
    bool runB = false;
    int barSpot = 0;         // 0: at no bar counter spot; else one of the spots in BarSpots
    bool atListedPlace = false;
    bool stateQuery = false;  // no steering; a drunk upkeep tick knocks the player down
    unsigned inputs = 0;
    float z = 100.0f;
    float ground = 100.0f;
    float slope = 0.0f;  // ground height difference a step in front of the player
    bool dictLoaded = true;
    bool puke = false;   // the puke animation plays on the player
    bool brace = false;  // the brace-wall animation plays on the player
    int speakPolls = 2;  // how many "still speaking?" questions a line lasts
    int speaking = 0;
    int speechFailEvery = 0;  // every n-th first speech test fails (0: never)
    int speechTests = 0;
    bool speechBlocked = false;
    bool playerZero = true;

    // The drunk level global as the game keeps it: each tick it sinks a little unless the script
    // holds it; the player's drunkenness follows it.
    bool gameOwnsLevel = false;
    float levelDecay = 0.0f;

    std::vector<Bystander> bystanders;

    int32_t Draw(int32_t min, int32_t max) {
        seed = seed * 1664525u + 1013904223u;
        if (max <= min) return min;
        const int64_t span = int64_t{max} - int64_t{min} + 1;
        return static_cast<int32_t>(int64_t{min} + static_cast<int64_t>((seed >> 8) % static_cast<uint64_t>(span)));
    }

    Bystander* Find(int32_t h) {
        for (Bystander& b : bystanders)
            if (b.ped == h) return &b;
        return nullptr;
    }

    // The peds the host lists: the player among them, one bystander listed twice.
    void ListPeds() {
        host.peds.clear();
        host.peds.push_back(ped);
        for (const Bystander& b : bystanders) host.peds.push_back(b.ped);
        if (!bystanders.empty()) host.peds.push_back(bystanders.front().ped);
    }

    void SetLevel(float level) { host.globals[DrunkLevelGlobalIndex] = std::bit_cast<uint32_t>(level); }

    // One host tick, game time advanced first (wrapping like the game's 32-bit timer).
    void Pass() {
        if (gameOwnsLevel) {
            const uint64_t raw = host.globals[DrunkLevelGlobalIndex];
            float level = std::bit_cast<float>(static_cast<uint32_t>(raw));
            if (raw >> 32 || !(level >= 0.0f)) level = 0.0f;
            if (level > 1.0f) level = 1.0f;
            level -= levelDecay;
            if (level < 0.0f) level = 0.0f;
            SetLevel(level);
            drunk = level;
        }
        host.gameTime = static_cast<int32_t>(static_cast<uint32_t>(host.gameTime) + static_cast<uint32_t>(step));
        host.Tick();
    }
    void Passes(int count) {
        for (int i = 0; i < count; ++i) Pass();
    }

    // The singing key pressed and released around one tick; held over two ticks with an
    // auto-repeat message in between.
    void PressKey(uint32_t key, bool hold = false) {
        host.SendKey(key, false);
        Pass();
        if (hold) {
            host.SendKey(key, false, false, true);
            Pass();
        }
        host.SendKey(key, true, false, true);
    }
    // Pressed and released before the script looks: no singing.
    void TapKeyBetweenTicks(uint32_t key) {
        host.SendKey(key, false);
        host.SendKey(key, true, false, true);
        Pass();
    }
};

namespace {

// Bar counter spots the scenarios stand at: the first, one in the middle and the last of the list.
struct Spot {
    float x, y, z;
};
constexpr Spot BarSpots[] = {
    {-311.63992f, 805.49005f, 118.97997f},
    {2638.1f, -1224.7f, 53.38039f},
    {-5516.02f, -2906.96f, -1.7513056f},
};
// One of the listed places for the ped switch of the steering section.
constexpr float ListedPlaceX = 2946.4626f;
constexpr int32_t PlayerPlaceId = 4004;

// The world of the scenario being run. The handlers share it, so it lives as long as the host
// keeps them.
std::shared_ptr<World> Active;

void InstallWorld(StandInHost& host) {
    auto w = std::make_shared<World>(host);
    Active = w;
    host.gameTime = 500000;

    host.On(n::GetPlayerPed, [w](const NativeArgs&) { return NativeResult::Int(w->ped); });
    host.On(n::GetPlayerId, [w](const NativeArgs&) { return NativeResult::Int(w->id); });
    host.On(n::PedDrunkenness, [w](const NativeArgs& a) {
        if (a.Int(0) == w->ped) return NativeResult::Float(w->drunk);
        const Bystander* b = w->Find(a.Int(0));
        return NativeResult::Float(b ? b->drunk : 0.0f);
    });
    host.On(n::IsSuspended, [w](const NativeArgs&) { return NativeResult::Int(w->suspended); });
    host.On(n::IsMissionActive, [w](const NativeArgs&) { return NativeResult::Int(w->mission); });
    host.On(n::PlayerReadyA, [w](const NativeArgs& a) { return NativeResult::Int(a.Int(0) == w->id && w->readyA); });
    host.On(n::PlayerReadyB, [w](const NativeArgs&) { return NativeResult::Int(w->readyB); });

    auto pedFlag = [w](bool World::*player, bool Bystander::*other) {
        return [w, player, other](const NativeArgs& a) {
            if (a.Int(0) == w->ped) return NativeResult::Int(player ? (*w).*player : 0);
            const Bystander* b = w->Find(a.Int(0));
            return NativeResult::Int(b && other ? (*b).*other : 0);
        };
    };
    host.On(n::PedIsRiding, pedFlag(&World::riding, &Bystander::riding));
    host.On(n::PedStateA, pedFlag(&World::stateA, &Bystander::stateA));
    host.On(n::PedStateB, pedFlag(&World::stateB, &Bystander::stateB));
    host.On(n::PedStateC, pedFlag(&World::stateC, nullptr));
    host.On(n::PedStateD, pedFlag(&World::stateD, nullptr));
    host.On(n::PedStateE, pedFlag(nullptr, &Bystander::stateE));
    host.On(n::PedIsRunningA, pedFlag(&World::runA, nullptr));
    host.On(n::PedIsRunningB, pedFlag(&World::runB, nullptr));
    host.On(n::RemoveFromRoster, pedFlag(nullptr, &Bystander::removal));
    host.On(n::PedSpeed, [w](const NativeArgs& a) {
        const Bystander* b = w->Find(a.Int(0));
        return NativeResult::Float(b ? b->speed : 0.0f);
    });

    host.On(n::PedAtPosition, [w](const NativeArgs& a) {
        if (a.Int(0) != w->ped || w->barSpot <= 0) return NativeResult::Int(0);
        const Spot& s = BarSpots[w->barSpot - 1];
        return NativeResult::Int(a.Float(1) == s.x && a.Float(2) == s.y && a.Float(3) == s.z);
    });
    host.On(n::PlaceIdOfPed, [w](const NativeArgs& a) {
        return NativeResult::Int(a.Int(0) == w->ped && w->atListedPlace ? PlayerPlaceId : 17);
    });
    host.On(n::PlaceIdAt, [](const NativeArgs& a) {
        return NativeResult::Int(a.Float(0) == ListedPlaceX ? PlayerPlaceId : 900 + static_cast<int32_t>(a.Float(2)));
    });
    host.On(n::PedStateQuery, [w](const NativeArgs& a) { return NativeResult::Int(a.Int(0) == w->ped && w->stateQuery); });
    host.On(n::ControlActive, [w](const NativeArgs& a) {
        const uint32_t h = static_cast<uint32_t>(a.Int(1));
        unsigned bit = 0;
        if (h == standin::NameHash("INPUT_MOVE_LEFT_ONLY")) bit = Left;
        if (h == standin::NameHash("INPUT_MOVE_RIGHT_ONLY")) bit = Right;
        if (h == standin::NameHash("INPUT_MOVE_UP_ONLY")) bit = Up;
        if (h == standin::NameHash("INPUT_MOVE_DOWN_ONLY")) bit = Down;
        return NativeResult::Int(a.Int(0) == 0 && (w->inputs & bit) != 0);
    });

    host.On(n::PedPosition, [w](const NativeArgs& a) {
        if (a.Int(0) == w->ped) return NativeResult::Position(10.0f, 20.0f, w->z);
        return NativeResult::Position(static_cast<float>(a.Int(0)), 5.0f, 50.0f);
    });
    host.On(n::OffsetFromPed, [w](const NativeArgs& a) {
        return NativeResult::Position(10.0f + a.Float(1), 20.0f + a.Float(2), w->z + a.Float(3));
    });
    host.On(n::GroundHeight, [w](const NativeArgs& a) {
        if (float* out = a.OutFloat(3)) *out = a.Int(4) == 1 ? w->ground : w->ground + w->slope;
        return NativeResult::Int(1);
    });
    host.On(n::Distance, [](const NativeArgs& a) {
        const float dx = a.Float(3) - a.Float(0), dy = a.Float(4) - a.Float(1), dz = a.Float(5) - a.Float(2);
        return NativeResult::Float(std::sqrt(dx * dx + dy * dy + dz * dz));
    });

    host.On(n::AnimDictLoaded, [w](const NativeArgs&) { return NativeResult::Int(w->dictLoaded); });
    host.On(n::IsPlayingAnim, [w](const NativeArgs& a) {
        if (a.Int(0) != w->ped || !a.Str(2)) return NativeResult::Int(0);
        const std::string clip = a.Str(2);
        return NativeResult::Int(clip == "BASE" ? w->puke : clip == "base" ? w->brace : false);
    });
    host.On(n::PedIsSpeaking, [w](const NativeArgs& a) {
        if (a.Int(0) != w->ped || w->speaking <= 0) return NativeResult::Int(0);
        --w->speaking;
        return NativeResult::Int(1);
    });
    host.On(n::PlaySpeechLine, [w](const NativeArgs& a) {
        if (a.Int(0) == w->ped) w->speaking = w->speakPolls;
        return NativeResult{};
    });
    host.On(n::SpeechTestA, [w](const NativeArgs&) {
        ++w->speechTests;
        const bool fail = w->speechFailEvery > 0 && w->speechTests % w->speechFailEvery == 0;
        return NativeResult::Int(!fail);
    });
    host.On(n::SpeechTestB, [w](const NativeArgs&) { return NativeResult::Int(w->speechBlocked); });
    host.On(n::PedHasModel, [w](const NativeArgs& a) {
        const uint32_t model = static_cast<uint32_t>(a.Int(1));
        if (a.Int(0) == w->ped) return NativeResult::Int(w->playerZero && model == standin::NameHash("player_zero"));
        const Bystander* b = w->Find(a.Int(0));
        return NativeResult::Int(b && b->model != 0 && b->model == model);
    });
    host.On(n::RandomInt, [w](const NativeArgs& a) { return NativeResult::Int(w->Draw(a.Int(0), a.Int(1))); });
    host.On(n::MakePedFall, [](const NativeArgs&) { return NativeResult::Int(1); });
}

// ---- The scenarios ----

// Walking and running while moderately drunk: falls on foot, vomiting on level and sloping ground
// (the dictionary late to load), the upkeep's pose switch and knock-down, drunk sounds with and
// without the "player_zero" model.
void DriveWalkModerate(World& w) {
    w.drunk = 0.2f;
    w.dictLoaded = false;
    w.Passes(20);
    w.drunk = 0.55f;
    w.Passes(30);
    w.dictLoaded = true;
    w.Passes(40);
    w.slope = 0.5f;  // brace-wall vomiting from here
    w.drunk = 0.65f;
    w.Passes(50);
    w.puke = true;
    w.Passes(20);
    w.puke = false;
    w.slope = 0.0f;
    w.runA = true;
    w.Passes(40);
    w.runA = false;
    w.runB = true;
    w.drunk = 0.72f;
    w.Passes(40);
    w.runB = false;
    w.stateQuery = true;
    w.Passes(20);
    w.stateQuery = false;
    w.playerZero = false;
    w.drunk = 0.5f;
    w.Passes(40);
    w.brace = true;
    w.Passes(12);
    w.brace = false;
    w.drunk = 0.79f;
    w.Passes(40);
    w.drunk = 0.3f;  // sober again: counters keep their counts
    w.Passes(20);
}

// Very drunk: walking and running falls, a drunkenness above 0.97, bar counter falls (also while
// riding at the bar), the bar tests' double-precision edge, and zero holds of the drunk level.
void DriveVeryDrunk(World& w) {
    w.drunk = 0.85f;
    w.Passes(60);
    w.runA = true;
    w.Passes(30);
    w.runA = false;
    w.drunk = 0.99f;
    w.Passes(40);
    w.drunk = 0.93f;
    w.barSpot = 1;
    w.Passes(50);
    w.barSpot = 3;
    w.riding = true;
    w.Passes(40);
    w.riding = false;
    w.drunk = 0.91f;  // single 0.91 lies just above the double 0.91
    w.barSpot = 2;
    w.Passes(30);
    w.barSpot = 0;
    w.host.globals[DrunkLevelGlobalIndex] = 2000000000u;  // the game's odd values start a zero hold
    w.Passes(10);
    w.host.globals[DrunkLevelGlobalIndex] = 1165300032u;  // rounds to the limit itself: no hold
    w.Passes(10);
    w.stateC = true;
    w.drunk = 0.8f;
    w.Passes(30);
    w.stateC = false;
    w.runB = true;
    w.Passes(30);
    w.runB = false;
    w.Passes(20);
}

// Riding drunk and sober, dismounting very drunk into a ped state that blocks vomiting.
void DriveRiding(World& w) {
    w.riding = true;
    w.drunk = 0.6f;
    w.Passes(120);
    w.drunk = 0.3f;
    w.Passes(40);
    w.drunk = 0.9f;
    w.Passes(100);
    w.riding = false;
    w.stateD = true;
    w.Passes(60);
    w.stateD = false;
    w.Passes(40);
}

// The roster: drunk bystanders (one listed twice), a drunk bartender, a ped of the excluded model,
// the player among the listed peds, moving and standing bystanders, riding and busy ones, peds
// that sober up or that the game removes, an empty world; the silent line on the bartender, air
// ragdoll on bystanders and the dining check.
void SetUpBystanders(World& w) {
    const uint32_t bartender = standin::NameHash("U_M_M_ValBartender_01");
    const uint32_t otherBartender = standin::NameHash("U_M_O_ValBartender_01");
    w.bystanders = {
        {101, 0.6f, 1.5f, false, false, false, false, false, 0},
        {102, 0.85f, 0.9f, false, false, false, false, false, 0},
        {103, 0.7f, 0.0f, false, false, false, false, false, bartender},
        {104, 0.9f, 2.0f, false, false, false, false, false, NeverListedModel},
        {105, 0.2f, 1.0f, false, false, false, false, false, 0},
        {106, 0.5f, 1.0f, true, false, false, false, false, 0},
        {107, 0.9f, 3.0f, false, false, false, true, false, 0},
        {109, 0.3f, 0.0f, false, false, false, false, false, otherBartender},
    };
    w.ListPeds();
}

void DriveBystanders(World& w) {
    StandInHost& host = w.host;
    w.drunk = 0.6f;
    w.dictLoaded = false;
    w.Passes(60);
    w.dictLoaded = true;
    w.Passes(40);
    w.stateA = true;  // the player's state that latches the silent line
    w.Passes(4);
    w.stateA = false;
    w.Passes(36);
    w.stateB = true;  // dining and the player's air ragdoll test
    w.Passes(10);
    w.stateB = false;
    w.Find(101)->stateB = true;
    w.Find(101)->stateE = true;
    w.Passes(40);
    w.Find(101)->stateB = false;
    w.Find(105)->drunk = 0.75f;
    w.Find(102)->drunk = 0.3f;
    w.Passes(60);
    w.Find(106)->removal = true;
    w.Find(106)->stateA = false;
    w.bystanders.push_back({108, 0.95f, 1.2f, false, false, false, false, false, 0});
    w.ListPeds();
    w.Passes(60);
    host.peds.clear();  // nobody around: the roster is only pruned
    w.Find(101)->drunk = 0.2f;
    w.Passes(30);
    w.ListPeds();
    w.Passes(60);
}

// Singing: drunk lines with and without "player_zero", songs in turn when sober (with failing
// speech tests), a held key, a key tapped between two ticks, a press while vomiting, ignored keys,
// and a press on a suspended pass.
void DriveSinging(World& w) {
    w.drunk = 0.6f;
    w.Passes(10);
    for (uint32_t key : {SingKeyDefault, SingKeyOther}) {
        w.PressKey(key);
        w.Passes(5);
        w.playerZero = false;
        w.PressKey(key, true);
        w.Passes(5);
        w.playerZero = true;
        w.puke = true;
        w.PressKey(key);
        w.puke = false;
        w.Passes(5);
        w.TapKeyBetweenTicks(key);
        w.Passes(5);
    }
    w.PressKey(255);
    w.PressKey(300);
    w.Passes(5);

    w.drunk = 0.2f;
    w.Passes(10);
    for (uint32_t key : {SingKeyDefault, SingKeyOther}) {
        w.PressKey(key);  // the first song, sung over the following ticks
        w.Passes(40);
        w.speechFailEvery = 3;
        w.PressKey(key);  // the second song, some lines skipped
        w.Passes(30);
        w.speechFailEvery = 0;
        w.speechBlocked = true;
        w.PressKey(key);  // every line skipped: the whole song in one tick
        w.speechBlocked = false;
        w.Passes(10);
    }
    w.drunk = 0.5f;
    w.suspended = true;
    w.PressKey(SingKeyDefault);
    w.PressKey(SingKeyOther);
    w.suspended = false;
    w.Passes(10);
}

// Steering and air: every movement input at heights around both limits, the ped-state query that
// stops steering, the listed place that sets the ped switch, and the player's air ragdoll.
void DriveAirSteering(World& w) {
    const float heights[] = {0.0f, 0.5f, 0.9f, 1.1f, 1.2f, 0.8f, 0.80000001f, 3.0f};
    w.drunk = 0.4f;
    for (int round = 0; round < 2; ++round) {
        for (float h : heights) {
            w.z = w.ground + h;
            for (unsigned inputs : {0u, 1u, 2u, 4u, 8u, 5u, 15u}) {
                w.inputs = inputs;
                w.Passes(3);
            }
        }
        w.drunk = 0.5f;
        w.stateB = true;
    }
    w.stateB = false;
    w.inputs = Left | Down;
    w.stateQuery = true;
    w.Passes(15);
    w.stateQuery = false;
    w.atListedPlace = true;
    w.Passes(15);
    w.drunk = 0.45f;
    w.Passes(10);
    w.drunk = 0.7f;
    w.atListedPlace = false;
    w.Passes(10);
}

// Drunkenness regulation over a whole evening: the game's drunk level sinks tick by tick, drinks
// raise it, the script holds it in each band; a jump from sober straight into the third band.
void DriveRegulation(World& w) {
    w.step = 520;  // about two passes per drunk tick
    w.gameOwnsLevel = true;
    w.levelDecay = 0.002f;
    w.SetLevel(0.3f);
    w.Passes(20);
    for (float drink : {0.56f, 0.66f, 0.78f, 0.88f, 0.99f}) {
        w.SetLevel(drink);
        w.Passes(40);
    }
    w.Passes(200);
    w.SetLevel(0.4f);
    w.Passes(20);
    w.SetLevel(0.75f);
    w.Passes(160);
    w.host.globals[DrunkLevelGlobalIndex] = 3000000000u;
    w.Passes(20);
}

// The gates and a host that misbehaves: suspended passes, missions, the player-ready queries
// failing, a drunkenness that is not a number, null global and result pointers, negative ped
// counts, the game timer wrapping and jumping back.
void DriveGatesAndHostile(World& w) {
    StandInHost& host = w.host;
    w.drunk = 0.7f;
    w.bystanders = {{201, 0.8f, 1.5f, false, false, false, false, false, 0}};
    w.ListPeds();
    w.Passes(30);
    w.suspended = true;
    w.Passes(15);
    w.suspended = false;
    w.mission = true;
    w.Passes(30);
    w.mission = false;
    w.readyA = false;
    w.Passes(20);
    w.readyA = true;
    w.readyB = true;
    w.Passes(20);
    w.readyB = false;
    w.drunk = std::numeric_limits<float>::quiet_NaN();
    w.Passes(20);
    w.drunk = 0.9f;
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

// Trouble drawn from a seeded generator that gives the same numbers on every platform:
// std::mt19937_64 is specified to the bit, and every mapping below is integer arithmetic or an
// exact scaling of a 24-bit integer (the standard distributions are not the same everywhere). No
// expression makes two draws whose order the language leaves open (a call's arguments, the operands
// of |): the draws go into named values first.
class Trouble {
public:
    explicit Trouble(uint64_t seed) : rng_(seed) {}

    uint64_t Bits() { return rng_(); }
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
    bool Chance(uint32_t n) { return Below(n) == 0; }
    // [a, b), from a 24-bit integer scaled exactly.
    float Between(float a, float b) {
        const float unit = static_cast<float>(rng_() >> 40) * 0x1p-24f;
        return a + (b - a) * unit;
    }
    template <typename T, size_t N>
    T Pick(const T (&values)[N]) {
        return values[Below(static_cast<uint32_t>(N))];
    }

    uint32_t Int() {
        static constexpr uint32_t interesting[] = {
            0u, 1u, 2u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 1000u, 49999u, 50000u, 999999u,
            1000000u, 10000u, 0xBDB43F31u, 255u, 256u, 1024u, 1025u, 0xFFFFFC00u, 0xFFFFFC18u, 2147483u, 2147484u};
        switch (Below(6)) {
            case 0: return 0;
            case 1: return 1;
            case 2: return Pick(interesting);
            case 3: return static_cast<uint32_t>(Bits());
            case 4: return static_cast<uint32_t>(static_cast<int32_t>(Below(41)) - 20);
            default: return Below(4);
        }
    }

    float Float() {
        static constexpr float edges[] = {0.5f, 0.8f, 0.91f, 0.97f, 0.55f, 0.0199999996f, 1.0f, 0.9f, 1.1f,
                                          2147483648.0f, 0.49999997f, 0.79999995f, 0.9700001f, -0.0f, 1.2f};
        switch (Below(12)) {
            case 0: return std::numeric_limits<float>::quiet_NaN();
            case 1: return std::numeric_limits<float>::infinity();
            case 2: return -std::numeric_limits<float>::infinity();
            case 3: {
                // A denormal of either sign, from the smallest to the largest.
                const uint32_t sign = Chance(2) ? 0x80000000u : 0u;
                const uint32_t mantissa = Chance(2) ? 1u : (static_cast<uint32_t>(Bits()) & 0x007FFFFFu) | 1u;
                return std::bit_cast<float>(sign | mantissa);
            }
            case 4: return std::bit_cast<float>(static_cast<uint32_t>(Bits()));  // any pattern, NaNs included
            case 5: return Between(-1e10f, 1e10f);
            case 6: return Pick(edges);
            case 7: return Chance(2) ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
            default: return Between(0.0f, 1.2f);
        }
    }

    uint64_t Global() {
        static constexpr uint64_t patterns[] = {
            0ull, 0x3F800000ull, 0x3F000000ull, 0x3F4CCCCDull, 0x3F7851ECull, 0xBF800000ull, 0x80000000ull,
            0x7FC00000ull, 0xFFC00000ull, 0x7F800001ull, 0x7F800000ull, 0xFF800000ull, 0x7F7FFFFFull,
            0x00800000ull, 0x007FFFFFull, 0x00000001ull, 1165299968ull, 1165300032ull, 1165300033ull,
            2000000000ull, 3000000000ull, 0xFFFFFFFFull, 0x100000000ull, 0x13F800000ull, 0x8000000000000000ull,
            0xFFFFFFFFFFFFFFFFull, 0x3F72FB20ull | (0xDEADBEEFull << 32)};
        if (Chance(3)) return Bits();
        return Pick(patterns);
    }

    // A handle from a small pool of bystanders, now and then the player's, nothing, or one made up.
    int32_t Handle(int32_t player) {
        switch (Below(40)) {
            case 0: return player;
            case 1: return static_cast<int32_t>(static_cast<uint32_t>(Bits()));
            case 2: return 0;
            case 3: return -1;
            default: return static_cast<int32_t>(100 + Below(24));
        }
    }

private:
    std::mt19937_64 rng_;
};

struct HostileWorld {
    explicit HostileWorld(uint64_t seed) : trouble(seed) {}
    Trouble trouble;
    int32_t time = 500000;  // the game timer
    int32_t player = 7;
    size_t bigListFrom = 0;  // while a big ped list waits for a refresh: the calls recorded before it
};

std::shared_ptr<HostileWorld> ActiveHostile;

NativeResult HostileAnswer(HostileWorld& h, StandInHost& host, const standin::NativeInfo& info, const NativeArgs& a) {
    Trouble& t = h.trouble;
    host.nullResultPointer = t.Chance(40);
    const uint64_t hash = info.hash;
    if (hash == n::GameTimer) {
        if (t.Chance(40)) h.time = static_cast<int32_t>(static_cast<uint32_t>(h.time) + t.Int());
        return NativeResult::Int(h.time);
    }
    if (hash == n::GetPlayerPed) return NativeResult::Int(t.Chance(64) ? t.Handle(h.player) : h.player);
    if (hash == n::GetPlayerId) return NativeResult::Int(t.Chance(16) ? static_cast<int32_t>(t.Int()) : 1);
    // The gates mostly stand open, so the trouble reaches every section.
    if (hash == n::IsSuspended || hash == n::IsMissionActive || hash == n::PlayerReadyB)
        return NativeResult::Int(t.Chance(8) ? static_cast<int32_t>(t.Int()) : 0);
    if (hash == n::PlayerReadyA) return NativeResult::Int(t.Chance(8) ? 0 : static_cast<int32_t>(t.Int() | 1u));
    // Model tests mostly fail, or every enumerated ped would count as a bartender; the yes-or-no
    // tests of a ped hold now and then, with any non-zero value.
    if (hash == n::PedHasModel) return NativeResult::Int(t.Chance(256) ? static_cast<int32_t>(t.Int()) : 0);
    if (hash == n::PedStateA || hash == n::PedStateB || hash == n::PedStateC || hash == n::PedStateD ||
        hash == n::PedStateE || hash == n::PedIsRiding || hash == n::PedIsRunningA || hash == n::PedIsRunningB ||
        hash == n::PedStateQuery || hash == n::RemoveFromRoster || hash == n::PedIsSpeaking)
        return NativeResult::Int(t.Chance(10) ? static_cast<int32_t>(t.Int()) : 0);
    if (hash == n::PedDrunkenness) return NativeResult::Float(t.Chance(3) ? t.Float() : t.Between(0.3f, 1.05f));
    if (hash == n::RandomInt && t.Chance(2)) {
        // In range half of the time (the range itself may be upside down).
        const int64_t lo = a.Int(0), hi = a.Int(1);
        if (hi < lo) return NativeResult::Int(static_cast<int32_t>(lo));
        return NativeResult::Int(static_cast<int32_t>(lo + static_cast<int64_t>(t.Bits() % static_cast<uint64_t>(hi - lo + 1))));
    }
    if (hash == n::GroundHeight) {
        // Sometimes a hostile height, sometimes nothing written at all.
        if (float* out = a.OutFloat(3); out && t.Chance(2)) *out = t.Float();
    }
    NativeResult r;
    switch (info.result) {
        case 'f':
            r = NativeResult::Float(t.Float());
            if (t.Chance(4)) r.slots[0] |= t.Bits() << 32;  // garbage above the float
            break;
        case 'v': {
            const float x = t.Float();
            const float y = t.Float();
            const float z = t.Float();
            r = NativeResult::Position(x, y, z);
            break;
        }
        default: {
            const uint64_t high = t.Bits() << 32;  // garbage above the answer
            r.slots[0] = high | t.Int();
            r.slots[1] = t.Bits();
            r.slots[2] = t.Bits();
            break;
        }
    }
    return r;
}

// Every native of the catalog answered by the hostile world, the earlier handlers replaced.
void SetUpHostile(World& w) {
    auto h = std::make_shared<HostileWorld>(0x9E3779B97F4A7C15ull);
    ActiveHostile = h;
    StandInHost& host = w.host;
    for (const standin::NativeInfo& info : standin::AllNatives()) {
        const standin::NativeInfo* pinfo = &info;
        host.On(info.hash, [h, &host, pinfo](const NativeArgs& a) { return HostileAnswer(*h, host, *pinfo, a); });
    }
}

// Before a tick: the world turns hostile (globals and their slot, the ped list and its count, the
// game timer) and keyboard messages arrive with any code and flags.
void PrepareHostileTick(HostileWorld& h, StandInHost& host, int tick, std::vector<uint32_t>& pressed) {
    Trouble& t = h.trouble;
    host.nullGlobalPointer = t.Chance(20);
    if (t.Chance(4)) host.globals[DrunkLevelGlobalIndex] = t.Global();
    if (t.Chance(10)) host.globals[ClearedGlobalIndex] = t.Global();

    // From a few fixed ticks until one roster refresh has read it (each costs some twenty native
    // calls per ped): a full buffer of peds reported as exactly the buffer, as the largest count
    // there is and as just beyond the buffer, then a few peds reported as far more. Short lists in
    // between, reported as they are, as none, or as a negative count.
    if (tick % 300 == 200) {
        const int round = tick / 300;
        const uint32_t size = round < 3 ? 1024u : 10u;
        host.peds.clear();
        for (uint32_t i = 0; i < size; ++i) host.peds.push_back(t.Handle(h.player));
        host.overridePedCount = true;
        switch (round) {
            case 0: host.pedCount = 1024; break;
            case 1: host.pedCount = std::numeric_limits<int32_t>::max(); break;
            case 2: host.pedCount = static_cast<int32_t>(1025 + t.Below(100)); break;
            default: host.pedCount = static_cast<int32_t>(1100 + t.Below(1u << 30)); break;
        }
        h.bigListFrom = host.calls.size();
    } else if (h.bigListFrom) {
        for (size_t i = h.bigListFrom; i < host.calls.size(); ++i) {
            if (host.calls[i].kind == standin::HostCall::Kind::WorldGetAllPeds) {
                h.bigListFrom = 0;
                host.peds.clear();
                host.overridePedCount = false;
                break;
            }
        }
    } else if (t.Chance(12)) {
        const uint32_t size = t.Below(24);
        host.peds.clear();
        for (uint32_t i = 0; i < size; ++i) host.peds.push_back(t.Handle(h.player));
        host.overridePedCount = t.Chance(3);
        switch (t.Below(4)) {
            case 0: host.pedCount = 0; break;
            case 1: host.pedCount = t.Chance(2) ? -static_cast<int32_t>(1 + t.Below(1u << 30)) : std::numeric_limits<int32_t>::min(); break;
            case 2: host.pedCount = static_cast<int32_t>(size / 2); break;
            default: host.pedCount = static_cast<int32_t>(size); break;
        }
    }

    // The game timer: mostly a frame, sometimes a jump either way or across either wrap.
    uint32_t time = static_cast<uint32_t>(h.time);
    switch (t.Below(24)) {
        case 0: time += 0x7FFFFFF0u; break;
        case 1: time -= t.Below(100001); break;
        case 2: time = 0x7FFFFFFFu - t.Below(2001); break;
        case 3: time += 1000 + t.Below(9001); break;
        case 4: time = 0u - (1 + t.Below(2000)); break;  // just below the unsigned wrap
        case 5: time += 0x80000000u; break;
        default: time += 16 + t.Below(600); break;
    }
    h.time = static_cast<int32_t>(time);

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
void DriveHostile(World& w) {
    HostileWorld& h = *ActiveHostile;
    StandInHost& host = w.host;
    std::vector<uint32_t> pressed;
    for (int i = 0; i < 1200; ++i) {
        PrepareHostileTick(h, host, i, pressed);
        host.Tick();
        for (uint32_t key : pressed) host.SendKey(key, true, false, true);
        pressed.clear();
    }
    host.nullResultPointer = false;
    host.nullGlobalPointer = false;
}

// ---- The reload key ----

// The settings file the reload scenario writes, and the stand-in's copy of what it says. Under Wine
// the real DLL reads the same file through GetPrivateProfileIntA.
std::string SettingsFile;

void SaveSettings(World& w, const char* text) {
    if (std::FILE* f = std::fopen(SettingsFile.c_str(), "wb")) {
        std::fputs(text, f);
        std::fclose(f);
    }
    w.host.profile = ProfileFile::FromPath(SettingsFile);
}

void RemoveSettings(World& w) {
    std::remove(SettingsFile.c_str());
    w.host.profile = ProfileFile::FromPath(SettingsFile);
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

void SetUpReload(World& w) { SaveSettings(w, ReloadFirstFile); }

// The first file for a while; the second saved, then reloaded by a held press (one reload); the
// new singing key; a press while suspended (reloads the same file when play resumes); the file
// removed (the settings stay); a file that switches the key off, after which presses do nothing.
void DriveReload(World& w) {
    // Presses are told apart by their time stamps. The stand-in's tick count stands still unless
    // moved, so each press comes a second after the one before, as a player's would; under Wine
    // the DLL reads the real tick count, which moves on by itself.
    auto press = [&w](bool hold = false) {
        w.host.tickCount += 1000;
        w.PressKey(ReloadKey, hold);
    };
    w.drunk = 0.6f;
    w.Passes(40);
    SaveSettings(w, ReloadSecondFile);
    w.Passes(8);
    press(true);
    w.Passes(80);
    w.PressKey(SingKeyOther);
    w.Passes(10);
    w.suspended = true;
    press();
    w.Passes(6);
    w.suspended = false;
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

void NoSetUp(World&) {}

constexpr Scenario Scenarios[] = {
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

constexpr Scenario Reload = {ReloadScenarioName, "the reload key: a new file, a press while suspended, the file gone, the key off",
                              &SetUpReload, &DriveReload};

}  // namespace

std::span<const Scenario> AllScenarios() { return Scenarios; }

const Scenario* FindScenario(std::string_view name) {
    for (const Scenario& s : AllScenarios())
        if (name == s.name) return &s;
    return name == Reload.name ? &Reload : nullptr;
}

void UseSettingsFile(std::string path) { SettingsFile = std::move(path); }

void SetUp(const Scenario& scenario, StandInHost& host) {
    InstallWorld(host);
    scenario.setUp(*Active);
}

void Drive(const Scenario& scenario) { scenario.drive(*Active); }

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
