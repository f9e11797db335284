// The simulated world: a stand-in host that answers every native the script calls from a model of
// the player, a crowd of bystanders and a little of the game's machinery (speech, animation
// dictionaries, falls), driven along a scenario's timeline. It recognises what the script makes
// happen (falls, vomiting, sounds, songs, drunk-level holds) from the calls and keeps a timeline.
//
// What each ped-state test means here is written down in docs/simulator.md.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "simulator/scenario.h"
#include "standin/standin_host.h"

namespace wm::sim {

// The simulated world is a stand-in host that answers from its model.
using standin::NameHash;
using standin::NativeArgs;
using standin::NativeResult;
using standin::StandInHost;

// How a player fall came about, told apart by the calls around it.
enum class FallSituation : uint8_t {
    Riding,
    Bar,
    ModerateWalking,
    ModerateRunning,
    VeryWalking,
    VeryRunning,
    Stumble,  // the short fall the ragdoll upkeep asks for on a ped that has lost its footing
    Other,
};
inline constexpr int FallSituationCount = 8;
const char* FallSituationName(FallSituation s);

enum class EventKind : uint8_t {
    Activity,        // the player starts a stretch of the timeline (detail: activity)
    Drink,           // the player drinks (value: amount)
    KeyPress,        // the singing key goes down (ms: how long it is held)
    Fall,            // situation, ms: stay-down, detail: exclamation
    Vomit,           // detail: animation ("puke" or "brace-wall"), ms: duration
    Sound,           // detail: line
    Song,            // value: 1 or 2, count: lines started, ms: length
    DrunkSinging,    // detail: line
    BystanderFall,   // ped, ms: stay-down, detail: level
    BystanderVomit,  // ped, ms: duration, detail: level
    BandHold,        // band 1..5 (0: the zero hold), ms: length, count: writes
    AirRagdoll,      // ped switch 225 on the player (ped = player) or a bystander
    SilentTracking,  // the bartenders go silent (count: bartenders, ms: length)
};
const char* EventKindName(EventKind k);

struct Event {
    int64_t atMs = 0;
    EventKind kind = EventKind::Activity;
    FallSituation situation = FallSituation::Other;
    int32_t ped = 0;
    int32_t ms = 0;
    int32_t count = 0;
    int band = 0;
    double value = 0.0;
    double drunkenness = 0.0;  // the player's, when it happened
    std::string detail;
};

// One sample a game second.
struct Sample {
    int64_t atMs = 0;
    float drunkenness = 0.0f;
    float level = 0.0f;  // the drunk-level global, read as the game reads it
};

// Bands of drunkenness, as the regulation divides them: below 0.5, then 1..5.
inline constexpr int BandCount = 6;
int BandOf(float drunkenness);
const char* BandLabel(int band);

// One native call as it reached the world, for the benchmark's replay.
struct CapturedCall {
    uint64_t hash;
    uint8_t count;
    std::array<uint64_t, 14> slots;
};

class World : public StandInHost {
public:
    explicit World(const EveningPlan& plan);
    ~World() override;

    // After the script is loaded (the settings decide the singing key): prepare the first pass.
    void Begin();
    // One pass: the world moves on by one pass's worth of game time, then the script runs until
    // it waits. False once the scenario is over.
    bool Step();
    bool Done() const { return pass_ >= totalPasses_; }
    int64_t PassCount() const { return pass_; }
    int64_t TotalPasses() const { return totalPasses_; }
    int64_t NowMs() const { return nowMs_; }

    NativeResult Answer(const NativeArgs& args) override;

    // Closes what is still open (a band hold, a song) and sorts the timeline.
    void Finish();
    const std::vector<Event>& Events() const { return events_; }
    const std::vector<Sample>& Samples() const { return samples_; }
    const std::array<int64_t, BandCount>& BandMs() const { return bandMs_; }
    int64_t NativeCalls() const { return nativeCallCount; }
    int64_t UnknownCalls() const { return unknownCalls_; }

    // ---- What the tests look at ----
    static constexpr int32_t PlayerHandle = 42;
    static constexpr int32_t PlayerIdValue = 0;
    static constexpr int32_t FirstBystanderHandle = 1000;
    float PlayerDrunkennessNow() const { return player_.drunkenness; }
    float DrunkLevel() const;
    bool PlayerDown() const;
    bool PedDown(int32_t ped) const;
    bool PedSpeaking(int32_t ped) const;
    Activity CurrentActivity() const { return activity_; }
    int BystanderCount() const { return static_cast<int>(crowd_.size()); }
    int32_t SingKey() const { return singKey_; }

    // Calls that leave no event of their own, counted.
    struct Stats {
        int64_t pushes = 0;             // roll-force calls
        int64_t screenEffectStops = 0;
        int64_t diningCalls = 0;
        int64_t vomitPoseCalls = 0;     // the vomiting-pose switch set on
        int64_t placeSwitchCalls = 0;   // ped switch 1
        int64_t airRagdollCalls = 0;    // ped switch 225
    };
    const Stats& stats() const { return stats_; }

    // Records every native call into `sink` (nullptr: stop).
    void Capture(std::vector<CapturedCall>* sink) { capture_ = sink; }

private:
    struct PedState {
        int32_t handle = 0;
        uint32_t model = 0;
        bool present = false;
        bool bartender = false;
        bool drinker = false;
        bool riding = false;
        bool seated = false;
        bool moving = false;
        bool running = false;
        float speed = 0.0f;
        float drunkenness = 0.0f;  // bystanders: the value the game answers
        int64_t nextMoveChangeMs = 0;
        int64_t nextDrinkMs = 0;
        int64_t fallStartMs = -1;
        int64_t downUntilMs = -1;
        int64_t upUntilMs = -1;       // getting up until then
        int64_t speakingUntilMs = -1;
        int64_t animUntilMs = -1;
        int anim = -1;                // index into animation names (dictionary, clip)
        int group = -1;
        int64_t lastAirMs = -10000;   // latest ped switch 225
    };

    struct Dictionary {
        std::string name;
        int64_t loadedAtMs = -1;      // -1: not requested
        int64_t lastUsedMs = 0;
    };

    PedState* Ped(int32_t handle);
    const PedState* Ped(int32_t handle) const;
    bool Down(const PedState& p) const { return p.downUntilMs > nowMs_; }
    bool GettingUp(const PedState& p) const { return !Down(p) && p.upUntilMs > nowMs_; }
    bool Busy(const PedState& p) const { return p.animUntilMs > nowMs_; }
    bool OnFootMoving() const;
    bool PlayerRiding() const;
    bool PlayerRunning() const;
    bool PlayerSprinting() const;
    bool PlayerStumbling() const { return stumbleUntilMs_ > nowMs_; }

    void Advance(int64_t nowMs);
    void AdvancePlayer(int64_t dtMs);
    void AdvanceCrowd(int64_t dtMs);
    void StartSegment(size_t index);
    void UpdatePresence();
    void NoteScriptWrites();
    void CloseHold();
    void CloseSong();

    float GroundAt(float x, float y, float z) const;
    int PlaceAt(float x, float y, float z) const;
    void PedPosition(const PedState& p, float out[3]) const;
    uint32_t HashOf(const char* name);
    int DictionaryIndex(const char* name);
    int AnimIndex(const char* dictionary, const char* clip);

    void OnFall(const NativeArgs& a);
    void OnSpeech(const NativeArgs& a);
    void OnPlayAnim(const NativeArgs& a);
    void AddEvent(Event e);
    int32_t DrawGameInt(int32_t min, int32_t max);
    double WorldUniform();

    EveningPlan scenario_;
    std::mt19937 gameRng_;   // the game's random-integer native
    std::mt19937 worldRng_;  // everything the world decides by itself

    int64_t pass_ = 0;
    int64_t totalPasses_ = 0;
    int64_t nowMs_ = 0;
    int64_t lastSampleMs_ = -1000;
    int32_t startGameTime_ = 1000000;
    uint32_t startTick_ = 5000000;

    // The player.
    struct Player {
        float level = 0.0f;          // the drunk level the game keeps in the global
        float drunkenness = 0.0f;    // derived from it, with a lag
        float x = 0, y = 0, floorZ = 0;
        float heading = 0;           // radians
        int64_t nextTurnMs = 0;
    } player_;
    PedState playerPed_;
    Activity activity_ = Activity::Standing;
    size_t segment_ = 0;
    size_t nextDrink_ = 0;
    size_t nextPress_ = 0;
    int64_t keyReleaseMs_ = -1;
    int64_t nextRepeatMs_ = -1;
    int32_t singKey_ = 84;
    int64_t stumbleUntilMs_ = -1;
    int64_t turnLeftUntilMs_ = -1;
    int64_t turnRightUntilMs_ = -1;
    bool fellFromHorse_ = false;
    float playerPos_[3] = {};
    int playerPlace_ = 0;
    Stats stats_;
    double followFactorPerPass_ = 1.0;
    uint64_t* drunkSlot_ = nullptr;
    uint64_t lastWorldValue_ = 0;

    std::vector<PedState> crowd_;    // handle FirstBystanderHandle + index
    std::vector<Dictionary> dictionaries_;
    std::vector<std::pair<std::string, std::string>> anims_;

    // Hashes of the names the script passes, kept by address: its names are constants.
    struct HashEntry {
        const char* ptr = nullptr;
        std::string text;
        uint32_t hash = 0;
    };
    std::array<HashEntry, 64> hashCache_{};
    uint32_t inputLeft_ = 0, inputRight_ = 0, inputUp_ = 0, inputDown_ = 0;

    // Recognising events.
    std::vector<Event> events_;
    std::vector<Sample> samples_;
    std::array<int64_t, BandCount> bandMs_{};
    bool barFallPending_ = false;
    int pendingVomitLine_ = 0;   // a VOMIT line on this ped is waiting for its animation
    int64_t lastFallEvent_ = -1; // index of the player's latest fall (for its exclamation)
    int64_t songEvent_ = -1;
    int64_t songLastLineMs_ = 0;
    int64_t silentEvent_ = -1;
    int64_t silentLastMs_ = 0;
    int holdBand_ = -1;
    int64_t holdStartMs_ = 0, holdLastMs_ = 0;
    int32_t holdWrites_ = 0;
    int64_t unknownCalls_ = 0;
    std::vector<CapturedCall>* capture_ = nullptr;
};

}  // namespace wm::sim
