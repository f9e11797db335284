// What happened during a simulated evening, as the simulator recognises it from the script's calls:
// player falls by situation, vomiting, sounds, songs, drunk singing, bystander falls and vomits,
// drunk-level holds, the air ragdoll and the silent bartenders, together with the evening's own
// stretches, drinks and key presses; the drunkenness sampled once a game second; and the time
// spent in each band. The host (evening_host.h) feeds it the calls as they come, and the log reads
// the game model for the situation around each one.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/game_model.h"
#include "simulator/scenario.h"

namespace wm::sim {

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

// Which vomiting animation a bout plays.
enum class VomitClip : uint8_t { Puke, BraceWall, Other };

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
    VomitClip clip = VomitClip::Other;  // vomiting, the player's or a bystander's
    bool veryDrunk = false;             // a bystander's fall or vomiting: very drunk, else moderately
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
// The level a hold pins the drunk level at: band 1..5's hold level, or 0 for the zero hold.
double HoldLevel(int band);

// Where the player's time went, divided as the script's own timers count it: the time each kind of
// fall, the vomiting and the drunk sounds have to come in. Paused and cutscene time counts nowhere,
// and a mission only where the settings let the script run during missions.
enum class Situation : uint8_t {
    WalkingVeryDrunk,        // standing or walking, 0.8 and up
    RunningVeryDrunk,        // running or sprinting, 0.8 and up
    WalkingModeratelyDrunk,  // standing or walking, 0.5 to 0.8
    RunningModeratelyDrunk,
    Riding,                  // 0.5 and up
    AtBar,                   // at a bar counter, above 0.91
    VeryDrunk,               // anything, 0.8 and up
    Drunk,                   // anything, 0.5 and up
};
inline constexpr int SituationCount = 8;

// Calls that leave no event of their own, counted.
struct CallCounts {
    int64_t pushes = 0;             // roll-force calls
    int64_t screenEffectStops = 0;
    int64_t diningCalls = 0;
    int64_t vomitPoseCalls = 0;     // the vomiting-pose switch set on
    int64_t placeSwitchCalls = 0;   // ped switch 1
    int64_t airRagdollCalls = 0;    // ped switch 225
};

class EventLog {
public:
    explicit EventLog(const GameModel& model) : model_(model) {}

    // ---- The evening's own happenings ----
    void OnActivity(const Segment& s);
    void OnDrink(double amount);
    // The singing key goes down for `holdMs`; `delivered` is false when the key is no key code.
    void OnKeyPress(int64_t holdMs, int32_t key, bool delivered);
    // After the world has moved on by `dtMs` to `nowMs`: the time in each band, the once-a-second
    // sample, and holds and songs that have ended.
    void AfterAdvance(int64_t nowMs, int64_t dtMs, float level);

    // ---- The script's calls ----
    // A value the script wrote into the drunk-level global.
    void OnLevelWrite(uint64_t value);
    void OnBeforeBarFall() { barFallPending_ = true; }
    // Whether the fall request that has come is the bar fall; the mark goes either way.
    bool TakeBarFall();
    // A fall asked for with these durations, before the model puts the ped down.
    void OnFall(const GameModel::PedState& p, bool bar, int32_t first, int32_t second, int64_t stay);
    void OnLine(const GameModel::PedState& p, const char* line, const char* voice, LineKind kind);
    void OnPlayAnim(const GameModel::PedState& p, const char* dictionary, int32_t duration, bool loaded);
    // A ped switch set on, before the model notes it on the ped.
    void OnPedSwitch(const GameModel::PedState& p, int32_t which);
    CallCounts& Counts() { return counts_; }

    // Closes what is still open (a band hold, a song) and sorts the timeline.
    void Finish();
    const std::vector<Event>& Events() const { return events_; }
    const std::vector<Sample>& Samples() const { return samples_; }
    const std::array<int64_t, BandCount>& BandMs() const { return bandMs_; }
    // Bystander time spent moderately drunk and very drunk, summed over the bystanders the
    // script looks after (drunk enough to be listed, not of the model it leaves out).
    const std::array<int64_t, 2>& DrunkBystanderMs() const { return drunkBystanderMs_; }
    const std::array<int64_t, SituationCount>& SituationMs() const { return situationMs_; }
    const CallCounts& Counts() const { return counts_; }
    // Whether mission time counts as time on foot: the script runs during missions only where its
    // settings say so.
    void CountMissions(bool on) { countMissions_ = on; }

private:
    void CloseHold();
    void CloseSong();
    void CountSituations(int64_t dtMs);
    void AddEvent(Event e);

    const GameModel& model_;
    std::vector<Event> events_;
    std::vector<Sample> samples_;
    std::array<int64_t, BandCount> bandMs_{};
    std::array<int64_t, 2> drunkBystanderMs_{};
    std::array<int64_t, SituationCount> situationMs_{};
    bool countMissions_ = false;
    CallCounts counts_;
    int64_t lastSampleMs_ = -1000;
    bool barFallPending_ = false;
    int pendingVomitLine_ = 0;   // a VOMIT line on this ped is waiting for its animation
    int64_t lastFallEvent_ = -1; // index of the player's latest fall (for its exclamation)
    int64_t songEvent_ = -1;
    int64_t songLastLineMs_ = 0;
    int64_t silentEvent_ = -1;
    int64_t silentLastMs_ = 0;
    int holdBand_ = -1;
    int64_t holdStartMs_ = 0, holdLastMs_ = 0;
    double holdStartDrunkenness_ = 0.0;  // the hold's line shows where it began, not where it ended
    int32_t holdWrites_ = 0;
};

}  // namespace wm::sim
