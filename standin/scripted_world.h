// A scripted world: the game as plain values (the player, the peds around, the scenery the script
// asks about) that a test or scenario sets between ticks, and native answers drawn from them.
//
// Install() makes a stand-in host answer from the world; Answer() is a plain function of the values
// that a host of one's own can call directly. The game timer, the script globals, the ped list and
// the settings file stay the host's own values (StandInHost::gameTime, globals, peds, profile); the
// world's driving helpers move them on as the game would.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/natives.h"
#include "standin/standin_host.h"

namespace wm::standin {

// What the game says about one ped; the player's ped has the same traits.
struct PedTraits {
    float drunkenness = 0.0f;
    float speed = 0.0f;
    uint32_t model = 0;  // the one model PedHasModel recognises (0: none)
    bool stateA = false;
    bool stateB = false;
    bool stateC = false;
    bool stateD = false;
    bool stateE = false;
    bool riding = false;
    bool runningA = false;
    bool runningB = false;
    bool stateQuery = false;
    bool removable = false;  // the roster's removal test answers yes
};

// The movement inputs the control query knows, as bits of ScriptedPlayer::inputs.
enum MoveInput : unsigned { MoveLeft = 1, MoveRight = 2, MoveUp = 4, MoveDown = 8 };

struct ScriptedPlayer : PedTraits {
    ScriptedPlayer();

    Ped ped = 7;
    int32_t id = 1;
    bool suspended = false;
    bool mission = false;
    bool readyA = true;   // PlayerReadyA answers yes for this player's id
    bool readyB = false;  // PlayerReadyB answers yes (not ready)

    // Where the player stands and the ground: the probe straight down (flag 1) finds `ground`,
    // the probe a step ahead `ground + slope`.
    Vector3 position{10.0f, 20.0f, 100.0f};
    float ground = 100.0f;
    float slope = 0.0f;
    // The spot an area test around it finds the player in (none: every area test fails).
    std::optional<Vector3> standingAt;
    // The place the player is in; points the world does not list are in place 0.
    int32_t placeId = 1;
    unsigned inputs = 0;  // MoveInput bits held

    // The clip the player is playing (matched by clip name; empty: none).
    std::string playingClip;

    // Speech: a line lasts this many "still speaking?" questions; every n-th first speech test fails
    // (0: never); the second speech test blocks every line.
    int speakPolls = 2;
    int speechFailEvery = 0;
    bool speechBlocked = false;
};

// A point with a place id, for the place queries.
struct Place {
    Vector3 at;
    int32_t id = 0;
};

// How the world answers a random number that no queued draw answers: the range's minimum, a
// seeded pseudo-random value in the range, or ScriptedWorld::fixedDraw whatever the range (a value
// beyond every range keeps every drawn threshold out of reach).
enum class DrawRule { Lowest, Seeded, Fixed };

class ScriptedWorld {
public:
    ScriptedPlayer player;
    std::vector<Place> places;
    bool animDictLoaded = true;

    DrawRule drawRule = DrawRule::Lowest;
    uint32_t drawSeed = 0x2545F491u;  // the seeded rule's linear congruential state
    int32_t fixedDraw = 0;            // the fixed rule's answer
    // The queued answers of the draws over [min, max], answered in turn before the rule.
    std::deque<int32_t>& DrawsFor(int32_t min, int32_t max);

    // ---- The peds besides the player, in the order they were added ----
    // A reference or pointer to a ped's traits stays valid until the next ped is added.
    // The ped's traits, added at the end with default traits if it is not there yet.
    PedTraits& operator[](Ped ped);
    PedTraits& Add(Ped ped, const PedTraits& traits = {});
    PedTraits* Find(Ped ped);
    const PedTraits* Find(Ped ped) const;
    const std::vector<Ped>& Peds() const { return order_; }
    // Forgets every ped (the player stays).
    void Clear();

    // ---- Answers ----
    // The world's answer to a native, from the values above (and the arguments). Natives the world
    // does not answer (AnsweredNatives) answer 0 here; the stand-in answers the game timer and the
    // name hash itself.
    NativeResult Answer(const NativeArgs& args);
    static std::span<const uint64_t> AnsweredNatives();
    // The host answers every native of AnsweredNatives from this world, which must outlive the
    // handlers; the world's driving helpers drive this host.
    void Install(StandInHost& host);

    // ---- Driving the installed host ----
    int32_t stepMs = 250;  // game ms per tick
    // The game owns the drunk level global: before each tick it sinks by levelDecay (a value that is
    // not a level in [0, 1] reads as 0 first) and the player's drunkenness follows it.
    bool gameOwnsLevel = false;
    float levelDecay = 0.0f;

    StandInHost& host() { return *host_; }
    void SetDrunkLevel(float level);
    // The host lists the player and then every ped, in order.
    void ListPeds();
    // One host tick: the game's own changes first, then game time advanced by stepMs (wrapping like
    // the game's 32-bit timer).
    void Pass();
    void Passes(int count);
    // A key pressed and released around one tick; held, it stays down over two ticks with an
    // auto-repeat message in between.
    void PressKey(uint32_t key, bool hold = false);
    // Pressed and released before the script looks.
    void TapKeyBetweenTicks(uint32_t key);

private:
    // Answer by kind of native: `which` is the native's position in AnsweredNatives; none for a
    // native of another kind.
    std::optional<NativeResult> AnswerPed(const NativeArgs& a, int which) const;
    std::optional<NativeResult> AnswerPlace(const NativeArgs& a, int which) const;
    std::optional<NativeResult> AnswerSpeechAndDraws(const NativeArgs& a, int which);

    int32_t Draw(int32_t min, int32_t max);
    const PedTraits* Lookup(Ped ped) const;  // Find's look-up by the handle
    const PedTraits* TraitsOf(Ped ped) const;
    // The player where it stands; the other peds in a row, ped h at (h, 5, 50).
    Vector3 PositionOf(Ped ped) const;

    struct QueuedDraws {
        int32_t min, max;
        std::deque<int32_t> values;
    };
    std::deque<QueuedDraws> queued_;  // a deque, so DrawsFor's references stay valid
    std::vector<Ped> order_;          // the peds, and their traits at the same index
    std::vector<PedTraits> traits_;
    std::unordered_map<Ped, size_t> index_;
    // Where the last ped looked up sits: the script asks several questions about one ped in a row
    // and walks the host's list in order, so this ped or the next one is nearly always the one.
    mutable size_t last_ = 0;
    int speaking_ = 0;
    int speechTests_ = 0;
    StandInHost* host_ = nullptr;
};

}  // namespace wm::standin
