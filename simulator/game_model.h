// The game as the simulator models it: the player (drunk level and drunkenness, activity,
// position, falls and getting up, stumbles), the crowd of bystanders, speech and animation
// timing, animation dictionaries, the terrain and the interiors, and the two random generators.
// It moves on through an evening plan's stretches and drinks, and changes when told that a ped
// falls, speaks or plays an animation. It knows nothing of natives or of the timeline: the host
// (evening_host.h) asks it questions and tells it what the script did.
//
// What each ped-state test means here is written down in docs/simulator.md.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "simulator/scenario.h"

namespace wm::sim {

// Speech lines by what they are to the simulation.
enum class LineKind : uint8_t { Other, Sound, Exclamation, Vomit, DrunkSinging, FirstSong, SecondSong, Silent };
LineKind ClassifyLine(const char* line);

class GameModel {
public:
    static constexpr int32_t PlayerHandle = 42;
    static constexpr int32_t PlayerIdValue = 0;
    static constexpr int32_t FirstBystanderHandle = 1000;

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

    // `levelSlot` is the script global where the game keeps the player's drunk level; the model
    // writes it as the level changes and reads back what the script wrote.
    GameModel(const EveningPlan& plan, uint64_t& levelSlot);

    const EveningPlan& Plan() const { return plan_; }

    // ---- Time ----
    // Moves the clock to `nowMs`; returns the game time gone by since the last move.
    int64_t MoveClock(int64_t nowMs);
    int64_t NowMs() const { return nowMs_; }
    // The next stretch of the plan is due by now.
    bool NextSegmentDue() const;
    size_t SegmentIndex() const { return segment_; }
    void StartSegment(size_t index);
    // The next drink of the plan that is due by now, taken; nullptr when none is.
    const Drink* TakeDueDrink();
    // Groups arrive and leave; true when anyone did.
    bool UpdatePresence();
    // The player and the crowd live through the last `dtMs` of game time.
    void Advance(int64_t dtMs);

    // ---- The drunk level ----
    // The drunk-level global, read as the game reads it.
    float DrunkLevel() const;
    // What the script wrote into the drunk-level global since the model last looked, now the
    // player's level; nothing when the value is unchanged.
    std::optional<uint64_t> TakeScriptWrite();

    // ---- The player ----
    float PlayerDrunkenness() const { return player_.drunkenness; }
    float PlayerHeading() const { return player_.heading; }
    int PlayerPlace() const { return playerPlace_; }
    Activity CurrentActivity() const { return activity_; }
    const PedState& PlayerPed() const { return playerPed_; }
    bool IsPlayer(const PedState& p) const { return &p == &playerPed_; }
    bool PlayerDown() const { return Down(playerPed_); }
    bool PlayerRiding() const;
    bool PlayerRunning() const;
    bool PlayerSprinting() const;
    bool PlayerStumbling() const { return stumbleUntilMs_ > nowMs_; }
    bool TurningLeft() const { return turnLeftUntilMs_ > nowMs_; }
    bool TurningRight() const { return turnRightUntilMs_ > nowMs_; }

    // ---- Peds ----
    // The player or a bystander (present or not) by handle; nullptr for any other handle.
    PedState* Ped(int32_t handle) {
        if (handle == PlayerHandle) return &playerPed_;
        const int64_t i = static_cast<int64_t>(handle) - FirstBystanderHandle;
        if (i >= 0 && i < static_cast<int64_t>(crowd_.size())) return &crowd_[static_cast<size_t>(i)];
        return nullptr;
    }
    const PedState* Ped(int32_t handle) const { return const_cast<GameModel*>(this)->Ped(handle); }
    const std::vector<PedState>& Crowd() const { return crowd_; }
    bool Down(const PedState& p) const { return p.downUntilMs > nowMs_; }
    bool GettingUp(const PedState& p) const { return !Down(p) && p.upUntilMs > nowMs_; }
    bool Busy(const PedState& p) const { return p.animUntilMs > nowMs_; }

    // ---- Places ----
    float GroundAt(float x, float y, float z) const;
    int PlaceAt(float x, float y, float z) const {
        // The script asks for the place at the same listed spots on every drunk pass: answers are
        // remembered by the exact position (the answer depends on nothing else).
        const uint32_t bx = std::bit_cast<uint32_t>(x), by = std::bit_cast<uint32_t>(y), bz = std::bit_cast<uint32_t>(z);
        PlaceMemo& memo = placeMemo_[((bx * 0x9E3779B1u) ^ (by * 0x85EBCA77u) ^ (bz * 0xC2B2AE3Du)) >> (32 - PlaceMemoBits)];
        if (memo.known && memo.x == bx && memo.y == by && memo.z == bz) return memo.place;
        return FindPlace(x, y, z, memo);
    }
    void PedPosition(const PedState& p, float out[3]) const {
        if (p.handle == PlayerHandle) {
            out[0] = playerPos_[0];
            out[1] = playerPos_[1];
            out[2] = playerPos_[2];
            return;
        }
        // Bystanders stand about the player, in rows two metres apart.
        const int i = p.handle - FirstBystanderHandle;
        out[0] = playerPos_[0] + 3.0f + 2.0f * static_cast<float>(i % 7);
        out[1] = playerPos_[1] + 2.0f * static_cast<float>(i / 7);
        out[2] = player_.floorZ + (p.riding && !Down(p) ? SaddleHeight : 0.0f);
    }

    // ---- What the script makes happen ----
    // How long a fall asked for with these durations keeps its ped down (a draw when the second
    // is longer).
    int64_t DrawStayDown(int32_t first, int32_t second);
    // The ped falls for `stay` (at least the shortest fall).
    void Fall(PedState& p, int64_t stay);
    void Speak(PedState& p, LineKind kind);
    void SetPedSwitch(PedState& p, int32_t which);
    void RequestDictionary(const char* name);
    bool DictionaryLoaded(const char* name);
    // Plays the clip when its dictionary is loaded and the ped is on its feet; true when the
    // dictionary was loaded.
    bool PlayAnim(PedState& p, const char* dictionary, const char* clip, int32_t duration);
    bool PlayingAnim(const PedState& p, const char* dictionary, const char* clip) const;
    // The game's random-integer draw.
    int32_t DrawGameInt(int32_t min, int32_t max);

private:
    static constexpr float SaddleHeight = 1.2f;

    struct PlaceMemo {
        uint32_t x = 0, y = 0, z = 0;
        int place = 0;
        bool known = false;
    };

    struct Dictionary {
        std::string name;
        int64_t loadedAtMs = -1;      // -1: not requested
        int64_t lastUsedMs = 0;
    };

    bool OnFootMoving() const;
    // The place at this position, also noted in `memo`.
    int FindPlace(float x, float y, float z, PlaceMemo& memo) const;
    void AdvancePlayer(int64_t dtMs);
    void AdvanceCrowd(int64_t dtMs);
    int DictionaryIndex(const char* name);
    int AnimIndex(const char* dictionary, const char* clip);
    double WorldUniform();

    EveningPlan plan_;
    std::mt19937 gameRng_;   // the game's random-integer native
    std::mt19937 worldRng_;  // everything the world decides by itself
    int64_t nowMs_ = 0;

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
    int64_t stumbleUntilMs_ = -1;
    int64_t turnLeftUntilMs_ = -1;
    int64_t turnRightUntilMs_ = -1;
    bool fellFromHorse_ = false;
    float playerPos_[3] = {};
    int playerPlace_ = 0;
    uint64_t* drunkSlot_ = nullptr;
    uint64_t lastWorldValue_ = 0;

    std::vector<PedState> crowd_;    // handle FirstBystanderHandle + index

    // PlaceAt's answers by position (the float bits).
    static constexpr int PlaceMemoBits = 8;
    mutable std::array<PlaceMemo, size_t{1} << PlaceMemoBits> placeMemo_{};
    // GroundAt's undulation outdoors at the last position asked.
    struct Wave {
        uint32_t x = 0, y = 0;  // float bits
        double height = 0.0;
        bool known = false;
    };
    mutable Wave wave_;
    // AdvancePlayer's drunkenness lag factor for the last pass length, and the cosine and sine of
    // the last heading.
    struct Follow {
        int64_t dtMs = -1;
        double seconds = 0.0, factor = 0.0;
    } follow_;
    struct Heading {
        float radians = 0.0f, cos = 1.0f, sin = 0.0f;
        bool known = false;
    } heading_;
    std::vector<Dictionary> dictionaries_;
    std::vector<std::pair<std::string, std::string>> anims_;
};

}  // namespace wm::sim
