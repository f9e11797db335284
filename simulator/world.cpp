/*
 * Plays a scenario forward in simulated time and answers the script's native calls from that
 * state. The scenario supplies segments of activity, drinks, key presses and crowd groups. The
 * order is: construct the World, call Begin, call Step once per pass until it returns false, then
 * call Finish. Each Step first advances the player, the crowd and the scheduled inputs to the
 * pass's time, then calls Tick between two reads of the drunk-level global. Answer replies from
 * the player's and the crowd's state, and turns falls, speech lines and animations into events.
 * The fields songEvent_, silentEvent_ and lastFallEvent_ hold indices into events_ that stay valid
 * only until Finish sorts the list.
 */
#include "simulator/world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "bystanders/roster.h"
#include "config/settings.h"
#include "host/natives.h"
#include "host/script.h"
#include "host/wrappers.h"
#include "player/air_ragdoll.h"
#include "player/bar_counters.h"
#include "player/drunkenness_regulation.h"
#include "player/ragdoll_upkeep.h"
#include "player/stumble_steering.h"

namespace wm::sim {

namespace {

// Used to wrap the player's heading into 0 to 2π after each random turn.
constexpr double Pi = 3.14159265358979323846;

// Interiors of the game world the simulation knows: a ped within this distance of one of the
// places the steering section looks up (SwitchPlaceList) is inside it, and not far above or below
// it, so the section's place-id comparison finds the player inside one of them when it is.
constexpr float InteriorRadius = 15.0f;
constexpr float InteriorHeight = 6.0f;
// Place ids are this plus the index in SwitchPlaceList, so the third listed place is 103; PlaceAt
// returns 0 outside all of them.
constexpr int32_t FirstInteriorId = 101;

// Given to an ordinary bystander whose group lists no models of its own.
constexpr const char* TownsfolkModel = "A_M_M_ValTownfolk_01";

// Per second of simulated time. For example, walking at 1.4 during a 100 ms pass moves the player
// 0.14.
constexpr float WalkSpeed = 1.4f, RunSpeed = 4.5f, SprintSpeed = 6.5f, RideSpeed = 7.0f, SwimSpeed = 1.0f;
// Added to the ground while riding. It is also the height from which a thrown rider drops to the
// ground over airborneSeconds.
constexpr float SaddleHeight = 1.2f;
// While the singing key is held, Advance sends a repeat every 500 ms until the release time.
constexpr int64_t KeyRepeatMs = 500;
constexpr int64_t HoldGapMs = 3000;   // writes further apart than this are separate holds
// Silent-tracking lines further apart than this belong to separate events.
constexpr int64_t SilentGapMs = 1000;
// Fixed speaking lengths that replace speechSeconds for exclamations and silent lines.
constexpr int32_t ExclamationMs = 800;
constexpr int32_t SilentLineMs = 200;

// The kinds of speech line that OnSpeech treats differently; anything unrecognised is Other.
enum class LineClass : uint8_t { Other, Sound, Exclamation, Vomit, DrunkSinging, FirstSong, SecondSong, Silent };

// Exact names are checked first, then prefixes. The prefix lengths 13 and 8 are the lengths of the
// prefix strings, so "ARTSO_AA" followed by anything is the first song. A null line is Other.
LineClass ClassifyLine(const char* line) {
    if (!line) return LineClass::Other;
    if (!std::strcmp(line, "BURP") || !std::strcmp(line, "LAUGH_LOW") || !std::strcmp(line, "LAUGH_HIGH") ||
        !std::strcmp(line, "DRUNK_MERRY_VOFX") || !std::strcmp(line, "DRUNK_WASTED_VOFX"))
        return LineClass::Sound;
    if (!std::strcmp(line, "JUMP") || !std::strcmp(line, "GASP_SURPRISED")) return LineClass::Exclamation;
    if (!std::strcmp(line, "VOMIT")) return LineClass::Vomit;
    if (!std::strncmp(line, "PLAYER_DRUNK_", 13)) return LineClass::DrunkSinging;
    if (!std::strncmp(line, "ARTSO_AA", 8)) return LineClass::FirstSong;
    if (!std::strncmp(line, "ARTSO_AB", 8)) return LineClass::SecondSong;
    if (!std::strcmp(line, "SILENT_TRACKING_DRAW_PATH")) return LineClass::Silent;
    return LineClass::Other;
}

// The same 0.8 threshold that OnFall uses for a very drunk fall, so 0.79 reads "moderately drunk".
const char* LevelName(float d) { return static_cast<double>(d) >= 0.8 ? "very drunk" : "moderately drunk"; }

}  // namespace

// Labels for the timeline. A value outside the enum falls through to "other".
const char* FallSituationName(FallSituation s) {
    switch (s) {
        case FallSituation::Riding: return "riding";
        case FallSituation::Bar: return "at the bar";
        case FallSituation::ModerateWalking: return "moderately drunk, walking";
        case FallSituation::ModerateRunning: return "moderately drunk, running";
        case FallSituation::VeryWalking: return "very drunk, walking";
        case FallSituation::VeryRunning: return "very drunk, running";
        case FallSituation::Stumble: return "lost footing";
        case FallSituation::Other: return "other";
    }
    return "other";
}

const char* EventKindName(EventKind k) {
    switch (k) {
        case EventKind::Activity: return "activity";
        case EventKind::Drink: return "drink";
        case EventKind::KeyPress: return "key";
        case EventKind::Fall: return "fall";
        case EventKind::Vomit: return "vomit";
        case EventKind::Sound: return "sound";
        case EventKind::Song: return "song";
        case EventKind::DrunkSinging: return "drunk singing";
        case EventKind::BystanderFall: return "bystander fall";
        case EventKind::BystanderVomit: return "bystander vomit";
        case EventKind::BandHold: return "hold";
        case EventKind::AirRagdoll: return "air ragdoll";
        case EventKind::SilentTracking: return "silent bartenders";
    }
    return "?";
}

// Below 0.5 is band 0; each further tenth is one band up, and 0.9 through 1 is band 5. For
// example, 0.65 gives band 2. The negated test also puts NaN in band 0.
int BandOf(float d) {
    const double w = d;
    if (!(d >= 0.5f)) return 0;
    if (w < 0.6) return 1;
    if (w < 0.7) return 2;
    if (w < 0.8) return 3;
    if (w < 0.9) return 4;
    return 5;
}

// Out-of-range bands read "?" instead of indexing past the table.
const char* BandLabel(int band) {
    static constexpr const char* Labels[BandCount] = {"below 0.5", "band 1 (0.5-0.6)", "band 2 (0.6-0.7)",
                                                      "band 3 (0.7-0.8)", "band 4 (0.8-0.9)", "band 5 (0.9-1)"};
    return band >= 0 && band < BandCount ? Labels[band] : "?";
}

// The two generators are seeded from the same seed, with the world one XOR-ed, so that game draws
// answered to the script and the world's own draws come from separate streams. A change in how
// often the script draws does not shift the crowd or the player's wandering. The pass rate is
// clamped to at least 1. For example, 60000 ms at 10 passes a second gives 600 passes.
World::World(const Scenario& scenario)
    : scenario_(scenario), gameRng_(scenario.world.seed), worldRng_(scenario.world.seed ^ 0x9E3779B9u) {
    recording = false;
    const WorldParams& w = scenario_.world;
    const int rate = std::max(1, w.passRate);
    totalPasses_ = scenario_.durationMs * rate / 1000;
    // drunkSlot_ points into the script's globals. Whatever World stores there is what the script
    // reads, and whatever the script stores there NoteScriptWrites picks up.
    drunkSlot_ = &globals[DrunkLevelGlobalIndex];
    globals[ClearedGlobalIndex] = 0;

    // Level and drunkenness start equal; later drinks raise the level, and drunkenness only
    // follows it in AdvancePlayer.
    player_.level = static_cast<float>(std::clamp(w.startDrunkenness, 0.0, 1.0));
    player_.drunkenness = player_.level;
    player_.x = -330.0f;
    player_.y = 795.0f;
    player_.floorZ = 117.9f;
    // Holds the bits World itself last stored, so NoteScriptWrites can tell the script's writes
    // from World's own.
    lastWorldValue_ = std::bit_cast<uint32_t>(player_.level);
    *drunkSlot_ = lastWorldValue_;
    playerPed_.handle = PlayerHandle;
    playerPed_.model = ModelHash(w.playerModel);
    playerPed_.present = true;

    inputLeft_ = NameHash("INPUT_MOVE_LEFT_ONLY");
    inputRight_ = NameHash("INPUT_MOVE_RIGHT_ONLY");
    inputUp_ = NameHash("INPUT_MOVE_UP_ONLY");
    inputDown_ = NameHash("INPUT_MOVE_DOWN_ONLY");

    // The crowd: every group's peds, bartenders after the ordinary bystanders.
    int bartenderModel = 0;
    // Handles are given in order, group by group, starting at FirstBystanderHandle. Ped and
    // PedPosition depend on that, because they turn a handle back into its index in crowd_.
    for (size_t g = 0; g < scenario_.crowd.size(); ++g) {
        const CrowdGroup& group = scenario_.crowd[g];
        // Both counts are rounded. With count 10, a ridingShare of 0.25 gives lround(2.5) = 3
        // riders, the first three. A soberShare of 0.2 makes the last two sober, so riders and
        // sober peds can overlap.
        const int riders = static_cast<int>(std::lround(group.ridingShare * group.count));
        const int sober = static_cast<int>(std::lround(group.soberShare * group.count));
        for (int i = 0; i < group.count + group.bartenders; ++i) {
            PedState p;
            p.handle = FirstBystanderHandle + static_cast<int32_t>(crowd_.size());
            p.group = static_cast<int>(g);
            if (i < group.count) {
                p.model = group.models.empty() ? NameHash(TownsfolkModel)
                                               : group.models[static_cast<size_t>(i) % group.models.size()];
                p.riding = i < riders;
                // The sober ones are the last of the ordinary bystanders.
                p.drinker = i < group.count - sober;
                // A drinker starts uniformly between drunkMin and drunkMax; a sober ped starts
                // below 0.3. The first drink falls at a random moment within one drinking interval
                // after the group arrives.
                const double u = WorldUniform();
                p.drunkenness = static_cast<float>(p.drinker ? group.drunkMin + u * (group.drunkMax - group.drunkMin)
                                                             : 0.3 * u);
                p.nextDrinkMs = group.fromMs + static_cast<int64_t>(group.drinkEverySeconds * 1000 * WorldUniform());
            } else {
                p.bartender = true;
                // Bartenders cycle through BartenderModels across all groups, not per group.
                p.model = NameHash(BartenderModels[bartenderModel++ % std::size(BartenderModels)]);
                p.drunkenness = static_cast<float>(0.1 * WorldUniform());
            }
            p.nextMoveChangeMs = group.fromMs;
            crowd_.push_back(p);
        }
    }
}

World::~World() = default;

// Must run before the first Step. UpdatePresence fills peds with at least the player, and the
// first segment's Activity event is stamped at 0 ms.
void World::Begin() {
    singKey_ = GENERAL.SING_KEY;
    followFactorPerPass_ = 1.0;
    UpdatePresence();
    if (!scenario_.segments.empty()) StartSegment(0);
}

// ---------------------------------------------------------------------------------------------
// Time

bool World::Step() {
    // A pass's time is pass_ * 1000 / rate, so pass 0 runs at 0 ms. The NoteScriptWrites call
    // after Tick catches the script's writes within that pass.
    if (Done()) return false;
    const int rate = std::max(1, scenario_.world.passRate);
    NoteScriptWrites();  // anything written into the global between passes counts as well
    Advance(pass_ * 1000 / rate);
    // The sum is taken in unsigned arithmetic and cast back, so the game timer wraps instead of
    // overflowing a signed int.
    gameTime = static_cast<int32_t>(static_cast<uint32_t>(startGameTime_) + static_cast<uint32_t>(nowMs_));
    tickCount = startTick_ + static_cast<uint32_t>(nowMs_);
    Tick();
    NoteScriptWrites();
    ++pass_;
    return true;
}

// The order matters. Segments and drinks come first, so that a fall in this pass sees the new
// activity and level; presence comes before the player and crowd move; and stale holds, songs and
// silent runs are closed last, against this pass's time.
void World::Advance(int64_t now) {
    const int64_t dt = now - nowMs_;
    nowMs_ = now;

    // A short segment can be skipped over within one pass; each skipped segment still starts in
    // turn and leaves its Activity event.
    while (segment_ + 1 < scenario_.segments.size() && now >= scenario_.segments[segment_ + 1].startMs)
        StartSegment(segment_ + 1);

    while (nextDrink_ < scenario_.drinks.size() && scenario_.drinks[nextDrink_].atMs <= now) {
        const double amount = scenario_.drinks[nextDrink_++].amount;
        // A drink raises the level, capped at 1; drunkenness catches up with it gradually in
        // AdvancePlayer.
        player_.level = static_cast<float>(std::min(1.0, static_cast<double>(player_.level) + amount));
        Event e;
        e.kind = EventKind::Drink;
        e.value = amount;
        AddEvent(std::move(e));
    }

    // The singing key: pressed, auto-repeated while held, released.
    if (keyReleaseMs_ >= 0) {
        // Releasing takes priority over a repeat once the hold time is reached, and keyReleaseMs_
        // = -1 stops both.
        if (now >= keyReleaseMs_) {
            SendKey(static_cast<uint32_t>(singKey_), true);
            keyReleaseMs_ = -1;
        } else if (now >= nextRepeatMs_) {
            SendKey(static_cast<uint32_t>(singKey_), false, false, true);
            nextRepeatMs_ += KeyRepeatMs;
        }
    }
    // Only key codes 0 to 254 are sent. The release comes at least 1 ms after the press, so a hold
    // of 0 still gives a press and a release. Any other code still logs the press, with a note
    // that nothing reached the game.
    while (nextPress_ < scenario_.presses.size() && scenario_.presses[nextPress_].atMs <= now) {
        const KeyPress& press = scenario_.presses[nextPress_++];
        Event e;
        e.kind = EventKind::KeyPress;
        e.ms = static_cast<int32_t>(press.holdMs);
        if (singKey_ >= 0 && singKey_ < 255) {
            SendKey(static_cast<uint32_t>(singKey_), false);
            keyReleaseMs_ = now + std::max<int64_t>(press.holdMs, 1);
            nextRepeatMs_ = now + KeyRepeatMs;
            e.detail = "singing key (code " + std::to_string(singKey_) + ")";
        } else {
            e.detail = "singing key " + std::to_string(singKey_) + " is no key code: nothing reaches the game";
        }
        AddEvent(std::move(e));
    }

    // Presence is refreshed when this pass crosses a whole second, and on pass 0. With dt = 100,
    // now = 3050 gives 50 < 100, so it refreshes, while 3150 does not.
    if (now % 1000 < dt || pass_ == 0) UpdatePresence();
    AdvancePlayer(dt);
    AdvanceCrowd(dt);

    // Accumulates time spent in each drunkenness band, measured on the followed value, not the
    // level.
    bandMs_[BandOf(player_.drunkenness)] += dt;
    // One sample per second, aligned to whole seconds. At now = 2050, lastSampleMs_ becomes 2000,
    // so the next sample comes at 3000 or later.
    if (now - lastSampleMs_ >= 1000) {
        lastSampleMs_ = now - now % 1000;
        samples_.push_back({now, player_.drunkenness, DrunkLevel()});
    }
    // A hold whose last write is more than HoldGapMs old is closed even if the script never writes
    // again.
    if (holdBand_ >= 0 && now - holdLastMs_ > HoldGapMs) CloseHold();
    // A song ends once no line has come for one line's length plus a second.
    if (songEvent_ >= 0 && now - songLastLineMs_ > static_cast<int64_t>(scenario_.world.songLineSeconds * 1000) + 1000)
        CloseSong();
    // The silent run's length is from its first line to its last line.
    if (silentEvent_ >= 0 && now - silentLastMs_ > SilentGapMs) {
        events_[static_cast<size_t>(silentEvent_)].ms = static_cast<int32_t>(silentLastMs_ - events_[static_cast<size_t>(silentEvent_)].atMs);
        silentEvent_ = -1;
    }
}

// A bar segment moves the player to the chosen counter spot. Leaving the bar steps the player 2
// back along x, so later probes no longer find them at the counter.
void World::StartSegment(size_t index) {
    segment_ = index;
    const Segment& s = scenario_.segments[index];
    activity_ = s.activity;
    if (s.activity == Activity::Bar && s.spot >= 0) {
        const Vector3 spot = BarCounterSpotList()[static_cast<size_t>(s.spot)];
        player_.x = spot.x;
        player_.y = spot.y;
        player_.floorZ = spot.z;
    } else if (index > 0 && scenario_.segments[index - 1].activity == Activity::Bar) {
        // A step back from the counter.
        player_.x -= 2.0f;
    }
    Event e;
    e.kind = EventKind::Activity;
    e.detail = ActivityName(s.activity);
    // The spot is shown counting from 1.
    if (s.activity == Activity::Bar) e.detail += " (spot " + std::to_string(s.spot + 1) + ")";
    if (!s.note.empty()) e.detail += ": " + s.note;
    AddEvent(std::move(e));
}

// A ped is present from its group's fromMs up to but not including toMs. The peds list is rebuilt
// only when presence changes or the list is empty, and the player is always first in it.
void World::UpdatePresence() {
    bool changed = false;
    for (PedState& p : crowd_) {
        const CrowdGroup& g = scenario_.crowd[static_cast<size_t>(p.group)];
        const bool present = nowMs_ >= g.fromMs && nowMs_ < g.toMs;
        if (present != p.present) {
            p.present = present;
            changed = true;
        }
    }
    if (changed || peds.empty()) {
        peds.clear();
        peds.push_back(PlayerHandle);
        for (const PedState& p : crowd_)
            if (p.present) peds.push_back(p.handle);
    }
}

// ---------------------------------------------------------------------------------------------
// The player

bool World::PlayerRiding() const {
    // Riding counts only while the player is up; a thrown rider stops riding until back on their
    // feet.
    return activity_ == Activity::Riding && !Down(playerPed_) && !GettingUp(playerPed_);
}

// Mission counts as moving on foot, at walking speed.
bool World::OnFootMoving() const {
    const bool moving = activity_ == Activity::Walking || activity_ == Activity::Running ||
                        activity_ == Activity::Sprinting || activity_ == Activity::Mission;
    return moving && !Down(playerPed_) && !GettingUp(playerPed_) && !Busy(playerPed_);
}

bool World::PlayerRunning() const { return activity_ == Activity::Running && OnFootMoving(); }
bool World::PlayerSprinting() const { return activity_ == Activity::Sprinting && OnFootMoving(); }

// The slot is read as float bits in its low 32 bits. Any high bits, a negative value or NaN read
// as 0, and values above 1 are capped at 1.
float World::DrunkLevel() const {
    const uint64_t v = drunkSlot_ ? *drunkSlot_ : 0;
    const float f = std::bit_cast<float>(static_cast<uint32_t>(v));
    return (v >> 32) == 0 && f >= 0.0f ? std::min(f, 1.0f) : 0.0f;
}

bool World::PlayerDown() const { return Down(playerPed_); }

// An unknown handle is never down.
bool World::PedDown(int32_t ped) const {
    const PedState* p = Ped(ped);
    return p && Down(*p);
}

bool World::PedSpeaking(int32_t ped) const {
    const PedState* p = Ped(ped);
    return p && p->speakingUntilMs > nowMs_;
}

// The level falls linearly by decayPerMinute. Drunkenness closes a fraction k = 1 - exp(-dt /
// followSeconds) of its gap to the level each pass. With dt = 100 ms and followSeconds = 10, k ≈
// 0.00995, so a gap of 0.5 shrinks by about 0.005. A followSeconds of 0 or less makes drunkenness
// equal the level at once.
void World::AdvancePlayer(int64_t dtMs) {
    const WorldParams& w = scenario_.world;
    const double dt = static_cast<double>(dtMs);
    if (dtMs > 0) {
        player_.level = static_cast<float>(std::max(0.0, player_.level - w.decayPerMinute * dt / 60000.0));
        const double k = w.followSeconds > 0 ? 1.0 - std::exp(-dt / (w.followSeconds * 1000.0)) : 1.0;
        player_.drunkenness =
            static_cast<float>(player_.drunkenness + (static_cast<double>(player_.level) - player_.drunkenness) * k);
    }
    // Rewritten every pass, with lastWorldValue_ kept in step, so the next NoteScriptWrites
    // ignores World's own write.
    lastWorldValue_ = std::bit_cast<uint32_t>(player_.level);
    *drunkSlot_ = lastWorldValue_;

    // Speed comes from the activity alone and is zero while down, getting up or busy; every
    // activity not listed stands still.
    float speed = 0.0f;
    const bool canMove = !Down(playerPed_) && !GettingUp(playerPed_) && !Busy(playerPed_);
    if (canMove) {
        switch (activity_) {
            case Activity::Walking:
            case Activity::Mission: speed = WalkSpeed; break;
            case Activity::Running: speed = RunSpeed; break;
            case Activity::Sprinting: speed = SprintSpeed; break;
            case Activity::Riding: speed = RideSpeed; break;
            case Activity::Swimming: speed = SwimSpeed; break;
            default: break;
        }
    }
    playerPed_.speed = speed;
    if (speed > 0.0f) {
        // The player turns every 8 to 28 s, by up to 0.6 radians either way. A turn beyond 0.1
        // shows as a left or right input for 0.7 s through ControlActive.
        if (nowMs_ >= player_.nextTurnMs) {
            const double turn = (WorldUniform() - 0.5) * 1.2;
            player_.heading = static_cast<float>(std::fmod(player_.heading + turn + 2 * Pi, 2 * Pi));
            player_.nextTurnMs = nowMs_ + 8000 + static_cast<int64_t>(WorldUniform() * 20000);
            if (turn < -0.1) turnLeftUntilMs_ = nowMs_ + 700;
            if (turn > 0.1) turnRightUntilMs_ = nowMs_ + 700;
        }
        const float step = speed * static_cast<float>(dt / 1000.0);
        player_.x += std::cos(player_.heading) * step;
        player_.y += std::sin(player_.heading) * step;
    }

    // Losing one's footing: on foot, moving and drunk, more often the drunker.
    if (OnFootMoving() && player_.drunkenness >= 0.5f && !PlayerStumbling() && w.stumblesPerMinute > 0) {
        // The per-pass chance scales from 0 at drunkenness 0.4 to the full rate at 1.0. For
        // example, a stumblesPerMinute of 2 at drunkenness 0.7 over 100 ms gives 2 * 0.5 * 100 /
        // 60000 ≈ 0.0017.
        const double chance = w.stumblesPerMinute * (player_.drunkenness - 0.4) / 0.6 * dt / 60000.0;
        // PlayerStumbling stays true until stumbleUntilMs_, and no new stumble is drawn meanwhile.
        // OnFall clears it when the stumble ends in a fall.
        if (WorldUniform() < chance) stumbleUntilMs_ = nowMs_ + static_cast<int64_t>(w.stumbleSeconds * 1000);
    }

    // Where the player is this pass: every probe of the pass sees the same place.
    float elevation = 0.0f;
    // After falling from the horse, the player drops linearly from saddle height over
    // airborneSeconds. For example, with an airborne time of 0.5 s, 250 ms into the fall the
    // elevation is 0.6.
    if (PlayerRiding()) {
        elevation = SaddleHeight;
    } else if (fellFromHorse_ && Down(playerPed_)) {
        const double air = w.airborneSeconds * 1000.0;
        const double t = static_cast<double>(nowMs_ - playerPed_.fallStartMs);
        if (air > 0 && t < air) elevation = static_cast<float>(SaddleHeight * (1.0 - t / air));
    }
    playerPos_[0] = player_.x;
    playerPos_[1] = player_.y;
    // Position and place are computed once here, so that PedPosition, PlaceIdOfPed and
    // OffsetFromPed all agree within a pass.
    playerPos_[2] = GroundAt(player_.x, player_.y, player_.floorZ) + elevation;
    playerPlace_ = PlaceAt(playerPos_[0], playerPos_[1], playerPos_[2]);
}

// ---------------------------------------------------------------------------------------------
// The crowd

void World::AdvanceCrowd(int64_t dtMs) {
    // Bystanders lose drunkenness at the player's rate; absent ones are skipped and keep their
    // values.
    const double decay = scenario_.world.decayPerMinute * static_cast<double>(dtMs) / 60000.0;
    for (PedState& p : crowd_) {
        if (!p.present) continue;
        const CrowdGroup& g = scenario_.crowd[static_cast<size_t>(p.group)];
        if (dtMs > 0) p.drunkenness = static_cast<float>(std::max(0.0, p.drunkenness - decay));
        // After each drink, the next one comes between 0.5 and 1.5 times the group's drinking
        // interval later.
        if (p.drinker && g.drinkEverySeconds > 0 && nowMs_ >= p.nextDrinkMs) {
            p.drunkenness = static_cast<float>(std::min(1.0, p.drunkenness + g.drinkAmount));
            p.nextDrinkMs = nowMs_ + static_cast<int64_t>(g.drinkEverySeconds * 1000 * (0.5 + WorldUniform()));
        }
        // Riders move with a chance of at least 0.7. Only peds on foot can run, and only peds
        // standing still can sit. Bartenders never redraw these choices.
        if (nowMs_ >= p.nextMoveChangeMs && !p.bartender) {
            p.moving = WorldUniform() < (p.riding ? std::max(g.movingShare, 0.7) : g.movingShare);
            p.running = p.moving && !p.riding && WorldUniform() < g.runningShare;
            p.seated = !p.moving && !p.riding && WorldUniform() < g.seatedShare;
            // Stretches of about 20 s, between 3 s and 90 s.
            const double len = -std::log(std::max(1e-9, 1.0 - WorldUniform())) * 20000.0;
            p.nextMoveChangeMs = nowMs_ + std::clamp<int64_t>(static_cast<int64_t>(len), 3000, 90000);
        }
        float speed = 0.0f;
        if (p.moving && !Down(p) && !GettingUp(p) && !Busy(p)) {
            // The handle adds 0 to 0.2 on top of the base speed, so neighbours in the crowd move
            // at slightly different speeds.
            speed = p.riding ? 5.0f : p.running ? 3.5f : 1.3f;
            // A little of each ped's own pace, fixed by its handle.
            speed += 0.05f * static_cast<float>(p.handle % 5);
        }
        p.speed = speed;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

float World::GroundAt(float x, float y, float z) const {
    // Floors indoors are level; outdoors the ground undulates a little.
    if (PlaceAt(x, y, z) != 0) return player_.floorZ;
    // Outdoors the ground is the player's floor height plus r * sin(1.3x) * cos(1.1y), so it stays
    // within ±r of that floor. Every ped is measured against the player's floor.
    const double r = scenario_.world.terrainRoughness;
    return static_cast<float>(player_.floorZ + r * std::sin(x * 1.3) * std::cos(y * 1.1));
}

// The first place whose cylinder (radius 15, 6 up or down) contains the point wins, even when
// places overlap.
int World::PlaceAt(float x, float y, float z) const {
    const auto interiors = SwitchPlaceList();
    for (size_t k = 0; k < interiors.size(); ++k) {
        const float dx = x - interiors[k].x, dy = y - interiors[k].y, dz = z - interiors[k].z;
        if (dx * dx + dy * dy <= InteriorRadius * InteriorRadius && std::fabs(dz) <= InteriorHeight)
            return FirstInteriorId + static_cast<int>(k);
    }
    return 0;
}

// Bystanders stand in rows of seven next to the player. Index 9 stands at +7 in x and +2 in y.
// Their height is the player's floor, plus the saddle while riding and not down.
void World::PedPosition(const PedState& p, float out[3]) const {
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

// Maps a handle to its state; any handle other than the player's or a crowd index gives null.
World::PedState* World::Ped(int32_t handle) {
    if (handle == PlayerHandle) return &playerPed_;
    const int64_t i = static_cast<int64_t>(handle) - FirstBystanderHandle;
    if (i >= 0 && i < static_cast<int64_t>(crowd_.size())) return &crowd_[static_cast<size_t>(i)];
    return nullptr;
}

// Reuses the non-const lookup; it changes nothing.
const World::PedState* World::Ped(int32_t handle) const { return const_cast<World*>(this)->Ped(handle); }

// The slot is chosen by the pointer's address. A hit needs the same pointer and the same text, so
// a buffer reused with other text is hashed again. A null name hashes as an empty string.
uint32_t World::HashOf(const char* name) {
    if (!name) return NameHash("");
    HashEntry& e = hashCache_[(reinterpret_cast<uintptr_t>(name) >> 3) % hashCache_.size()];
    if (e.ptr == name && e.text == name) return e.hash;
    e.ptr = name;
    e.text = name;
    e.hash = NameHash(name);
    return e.hash;
}

// Looks a dictionary up by name and adds an unknown name in the unloaded state (-1), so only a
// null name gives -1.
int World::DictionaryIndex(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < dictionaries_.size(); ++i)
        if (dictionaries_[i].name == name) return static_cast<int>(i);
    dictionaries_.push_back({name, -1, 0});
    return static_cast<int>(dictionaries_.size() - 1);
}

// Gives each dictionary and clip pair a lasting index, with null names read as empty strings.
int World::AnimIndex(const char* dictionary, const char* clip) {
    const std::string d = dictionary ? dictionary : "";
    const std::string c = clip ? clip : "";
    for (size_t i = 0; i < anims_.size(); ++i)
        if (anims_[i].first == d && anims_[i].second == c) return static_cast<int>(i);
    anims_.emplace_back(d, c);
    return static_cast<int>(anims_.size() - 1);
}

// Treats each draw as 32 bits and takes the high half of draw * span, which lies in 0 to span - 1.
// For min 0, max 10 and a draw of 2^31, this gives 5.
int32_t World::DrawGameInt(int32_t min, int32_t max) {
    // Between min (inclusive) and max (exclusive), as the game's integer draw; an empty range
    // gives min.
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    const uint64_t r = (static_cast<uint64_t>(gameRng_()) * span) >> 32;
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

// Divides a 32-bit draw by 2^32, so the result lies in [0, 1).
double World::WorldUniform() { return static_cast<double>(worldRng_()) / 4294967296.0; }

// ---------------------------------------------------------------------------------------------
// The natives

NativeResult World::Answer(const NativeArgs& a) {
    // When capturing, each call is recorded with at most its first 14 slots.
    if (capture_) {
        CapturedCall c{a.hash, static_cast<uint8_t>(std::min(a.count, 14)), {}};
        for (int i = 0; i < c.count; ++i) c.slots[static_cast<size_t>(i)] = a.slots[i];
        capture_->push_back(c);
    }
    using R = NativeResult;
    namespace n = wm::native;
    // Each known hash is answered from the world's state. Any other hash is counted in
    // unknownCalls_ and passed to the base host's Answer.
    switch (a.hash) {
        case n::GameTimer: return R::Int(gameTime);
        case n::GetPlayerPed: return R::Int(PlayerHandle);
        case n::GetPlayerId: return R::Int(PlayerIdValue);
        case n::HashName: return R::Int(static_cast<int32_t>(HashOf(a.Str(0))));
        case n::RandomInt: return R::Int(DrawGameInt(a.Int(0), a.Int(1)));

        // The player's answer is the followed drunkenness, not the level in the global. Absent or
        // unknown peds read 0.
        case n::PedDrunkenness: {
            if (a.Int(0) == PlayerHandle) return R::Float(player_.drunkenness);
            const PedState* p = Ped(a.Int(0));
            return R::Float(p && p->present ? p->drunkenness : 0.0f);
        }
        case n::PedHasModel: {
            const PedState* p = Ped(a.Int(0));
            return R::Int(p && p->present && p->model == static_cast<uint32_t>(a.Int(1)) ? 1 : 0);
        }
        case n::PedStateA: {  // busy with an interaction: seated at a table
            const PedState* p = Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            // The player counts as seated only during a Seated segment and while not down.
            if (p == &playerPed_) return R::Int(activity_ == Activity::Seated && !Down(*p) ? 1 : 0);
            return R::Int(p->seated && !Down(*p) ? 1 : 0);
        }
        case n::PedStateB: {  // ragdolling: on the ground after a fall
            const PedState* p = Ped(a.Int(0));
            return R::Int(p && p->present && Down(*p) ? 1 : 0);
        }
        case n::PedStateC: {  // getting up after a fall
            const PedState* p = Ped(a.Int(0));
            return R::Int(p && p->present && GettingUp(*p) ? 1 : 0);
        }
        case n::PedStateD: {  // swimming
            const PedState* p = Ped(a.Int(0));
            // Only the player can swim, and only in a Swimming segment.
            return R::Int(p == &playerPed_ && activity_ == Activity::Swimming ? 1 : 0);
        }
        case n::PedStateE: {  // still in the air at the start of a fall
            const PedState* p = Ped(a.Int(0));
            // The ped is airborne while down and less than airborneSeconds after its fall started.
            const int64_t air = static_cast<int64_t>(scenario_.world.airborneSeconds * 1000);
            return R::Int(p && p->present && Down(*p) && nowMs_ - p->fallStartMs < air ? 1 : 0);
        }
        case n::PedIsRiding: {
            const PedState* p = Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            if (p == &playerPed_) return R::Int(PlayerRiding() ? 1 : 0);
            return R::Int(p->riding && !Down(*p) && !GettingUp(*p) ? 1 : 0);
        }
        case n::PedIsRunningA: {  // sprinting
            const PedState* p = Ped(a.Int(0));
            // Bystanders never sprint.
            if (p == &playerPed_) return R::Int(PlayerSprinting() ? 1 : 0);
            return R::Int(0);
        }
        case n::PedIsRunningB: {  // running
            const PedState* p = Ped(a.Int(0));
            if (p == &playerPed_) return R::Int(PlayerRunning() ? 1 : 0);
            return R::Int(p && p->present && p->running && p->speed > 0 ? 1 : 0);
        }
        case n::PedSpeed: {
            const PedState* p = Ped(a.Int(0));
            return R::Float(p && p->present ? p->speed : 0.0f);
        }
        case n::PedStateQuery:  // lost footing: the game's own stumble has the ped
            return R::Int(a.Int(0) == PlayerHandle && PlayerStumbling() ? 1 : 0);
        case n::RemoveFromRoster: {  // the ped is gone from the world
            const PedState* p = Ped(a.Int(0));
            // Answers 1 for an absent ped and for an unknown handle alike.
            return R::Int(p && p->present ? 0 : 1);
        }

        case n::IsSuspended: return R::Int(activity_ == Activity::Paused ? 1 : 0);
        case n::IsMissionActive: return R::Int(activity_ == Activity::Mission ? 1 : 0);
        case n::PlayerReadyA:  // the player has control
            return R::Int(a.Int(0) == PlayerIdValue && activity_ != Activity::Cutscene ? 1 : 0);
        case n::PlayerReadyB:  // a cutscene holds the screen
            return R::Int(activity_ == Activity::Cutscene ? 1 : 0);

        // The ped's position must lie within the half-widths given in arguments 4 to 6 of the
        // point in arguments 1 to 3, on each axis separately.
        case n::PedAtPosition: {
            const PedState* p = Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            float pos[3];
            PedPosition(*p, pos);
            const bool at = std::fabs(pos[0] - a.Float(1)) <= a.Float(4) && std::fabs(pos[1] - a.Float(2)) <= a.Float(5) &&
                            std::fabs(pos[2] - a.Float(3)) <= a.Float(6);
            return R::Int(at ? 1 : 0);
        }
        case n::PlaceIdOfPed: {
            const PedState* p = Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            // The player's place is the one cached this pass, not a fresh lookup.
            if (p == &playerPed_) return R::Int(playerPlace_);
            float pos[3];
            PedPosition(*p, pos);
            return R::Int(PlaceAt(pos[0], pos[1], pos[2]));
        }
        case n::PlaceIdAt: return R::Int(PlaceAt(a.Float(0), a.Float(1), a.Float(2)));
        case n::PedPosition: {
            const PedState* p = Ped(a.Int(0));
            if (!p || !p->present) return R::Position(0, 0, 0);
            float pos[3];
            PedPosition(*p, pos);
            return R::Position(pos[0], pos[1], pos[2]);
        }
        // Ahead is (cos h, sin h) and right is (sin h, -cos h). At h = 0, an offset of ox = 1, oy
        // = 2 lands at +2 in x and -1 in y. Bystanders are taken to face heading 0.
        case n::OffsetFromPed: {
            const PedState* p = Ped(a.Int(0));
            if (!p || !p->present) return R::Position(0, 0, 0);
            float pos[3];
            PedPosition(*p, pos);
            // x to the ped's right, y ahead of it.
            const float h = p == &playerPed_ ? player_.heading : 0.0f;
            const float c = std::cos(h), s = std::sin(h);
            const float ox = a.Float(1), oy = a.Float(2);
            return R::Position(pos[0] + oy * c + ox * s, pos[1] + oy * s - ox * c, pos[2] + a.Float(3));
        }
        case n::GroundHeight: {
            // Writes the height only when an out pointer is given, and always reports success.
            if (float* out = a.OutFloat(3)) *out = GroundAt(a.Float(0), a.Float(1), a.Float(2));
            return R::Int(1);
        }
        case n::Distance: {
            const double dx = a.Float(3) - a.Float(0), dy = a.Float(4) - a.Float(1), dz = a.Float(5) - a.Float(2);
            return R::Float(static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)));
        }

        // Only pad 0 is answered, and only while the player has control and is up. Forward is on
        // while moving; left and right are on during the 0.7 s turn windows set in AdvancePlayer.
        case n::ControlActive: {
            const bool control = activity_ != Activity::Paused && activity_ != Activity::Cutscene && !Down(playerPed_);
            const bool moving = playerPed_.speed > 0.0f;
            const uint32_t input = static_cast<uint32_t>(a.Int(1));
            if (!control || a.Int(0) != 0) return R::Int(0);
            if (input == inputUp_) return R::Int(moving ? 1 : 0);
            if (input == inputLeft_) return R::Int(moving && turnLeftUntilMs_ > nowMs_ ? 1 : 0);
            if (input == inputRight_) return R::Int(moving && turnRightUntilMs_ > nowMs_ ? 1 : 0);
            return R::Int(0);
        }
        // These calls change nothing in the world; they only count in stats_.
        case n::ApplyForce: ++stats_.pushes; return R{};
        case n::SetFallPain: return R{};
        case n::StopScreenEffect: ++stats_.screenEffectStops; return R{};
        case n::SaloonDining: ++stats_.diningCalls; return R{};
        // Counted only when the second argument is non-zero.
        case n::SetVomitPose: if (a.Int(1) != 0) ++stats_.vomitPoseCalls; return R{};
        // Air-ragdoll calls less than a second after the ped's previous one extend the same
        // episode instead of making a new event. lastAirMs moves on with every call.
        case n::SetPedSwitchOn: {
            PedState* p = Ped(a.Int(0));
            if (!p || !p->present) return R{};
            if (a.Int(1) == PlaceSwitch) {
                ++stats_.placeSwitchCalls;
            } else if (a.Int(1) == AirRagdollSwitch) {
                ++stats_.airRagdollCalls;
                if (nowMs_ - p->lastAirMs > 1000) {
                    Event e;
                    e.kind = EventKind::AirRagdoll;
                    e.ped = p->handle;
                    AddEvent(std::move(e));
                }
                p->lastAirMs = nowMs_;
            }
            return R{};
        }

        case n::PedIsSpeaking: {
            const PedState* p = Ped(a.Int(0));
            return R::Int(p && p->present && p->speakingUntilMs > nowMs_ ? 1 : 0);
        }
        case n::SpeechTestA: {  // the ped can talk: it exists and is on its feet
            const PedState* p = Ped(a.Int(0));
            return R::Int(p && p->present && !Down(*p) ? 1 : 0);
        }
        case n::SpeechTestB: {  // the ped is already saying something
            const PedState* p = Ped(a.Int(0));
            return R::Int(p && p->present && p->speakingUntilMs > nowMs_ ? 1 : 0);
        }
        case n::PlaySpeechLine: OnSpeech(a); return R{};

        // A request for an unloaded dictionary makes it loaded dictionaryLoadSeconds later. One
        // unused for longer than dictionaryUnloadSeconds is dropped first, so the wait starts
        // again. With a load time of 0.5 s, a request at 10000 is ready at 10500.
        case n::RequestAnimDict: {
            const int d = DictionaryIndex(a.Str(0));
            if (d >= 0) {
                Dictionary& dict = dictionaries_[static_cast<size_t>(d)];
                const double unload = scenario_.world.dictionaryUnloadSeconds * 1000;
                if (dict.loadedAtMs >= 0 && unload > 0 && nowMs_ - dict.lastUsedMs > unload) dict.loadedAtMs = -1;
                if (dict.loadedAtMs < 0)
                    dict.loadedAtMs = nowMs_ + static_cast<int64_t>(scenario_.world.dictionaryLoadSeconds * 1000);
                dict.lastUsedMs = nowMs_;
            }
            return R{};
        }
        case n::AnimDictLoaded: {
            const int d = DictionaryIndex(a.Str(0));
            if (d < 0) return R::Int(0);
            const Dictionary& dict = dictionaries_[static_cast<size_t>(d)];
            // Not loaded while the load time is still pending.
            return R::Int(dict.loadedAtMs >= 0 && nowMs_ >= dict.loadedAtMs ? 1 : 0);
        }
        case n::PlayAnim: OnPlayAnim(a); return R{};
        case n::IsPlayingAnim: {
            const PedState* p = Ped(a.Int(0));
            // Ended or fall-cut animations answer 0; a playing one must match both names.
            if (!p || !p->present || p->anim < 0 || p->animUntilMs <= nowMs_) return R::Int(0);
            const auto& anim = anims_[static_cast<size_t>(p->anim)];
            const char* d = a.Str(1);
            const char* c = a.Str(2);
            return R::Int(d && c && anim.first == d && anim.second == c ? 1 : 0);
        }

        // The flag is consumed by the next MakePedFall, whichever ped it is for, and marks that
        // fall as a bar fall.
        case n::BeforeBarFall: barFallPending_ = true; return R{};
        case n::MakePedFall: OnFall(a); return R::Int(1);

        default:
            ++unknownCalls_;
            return StandInHost::Answer(a);
    }
}

// The bar flag is cleared first, even when the ped is absent. The stay is drawn uniformly between
// the two arguments when the second is larger, and is never shorter than minimumDownSeconds. With
// 2000 and 4000 and a draw of 0.25, the stay is 2500; with a minimum of 3 s, the ped stays down
// 3000.
void World::OnFall(const NativeArgs& a) {
    const bool bar = barFallPending_;
    barFallPending_ = false;
    PedState* p = Ped(a.Int(0));
    if (!p || !p->present) return;
    const WorldParams& w = scenario_.world;
    const int32_t first = a.Int(1), second = a.Int(2);
    int64_t stay = first;
    if (second > first) stay = first + static_cast<int64_t>(WorldUniform() * (static_cast<double>(second) - first));
    const int64_t down = std::max<int64_t>(stay, static_cast<int64_t>(w.minimumDownSeconds * 1000));

    Event e;
    e.ped = p->handle;
    e.ms = first;
    // The player's fall situation is chosen in order: bar, then a stumble (recognised by the exact
    // pair of durations), then riding, then very or moderately drunk, running or walking.
    if (p == &playerPed_) {
        e.kind = EventKind::Fall;
        const bool riding = PlayerRiding();
        if (bar) e.situation = FallSituation::Bar;
        else if (first == StumbleFallStayDownMs && second == StumbleFallSecondMs) e.situation = FallSituation::Stumble;
        else if (riding) e.situation = FallSituation::Riding;
        else {
            const bool very = static_cast<double>(player_.drunkenness) >= 0.8;
            const bool running = PlayerRunning() || PlayerSprinting();
            e.situation = very ? (running ? FallSituation::VeryRunning : FallSituation::VeryWalking)
                               : (running ? FallSituation::ModerateRunning : FallSituation::ModerateWalking);
        }
        // A stumble fall records the drawn stay; other falls record the first duration.
        if (e.situation == FallSituation::Stumble) e.ms = static_cast<int32_t>(stay);
        // Only a fall that starts from standing sets fellFromHorse_, so a second fall while down
        // keeps the first one's answer.
        if (!Down(*p)) fellFromHorse_ = riding;
        stumbleUntilMs_ = -1;
    } else {
        e.kind = EventKind::BystanderFall;
        e.detail = LevelName(p->drunkenness);
    }
    // A repeated fall keeps the original start and can only lengthen the time down; getting up
    // follows the time down.
    if (!Down(*p)) p->fallStartMs = nowMs_;
    p->downUntilMs = std::max(p->downUntilMs, nowMs_ + down);
    p->upUntilMs = p->downUntilMs + static_cast<int64_t>(w.getUpSeconds * 1000);
    p->animUntilMs = -1;  // a fall cuts any animation short
    p->speed = 0.0f;
    AddEvent(std::move(e));
    // Lets an exclamation line in the same millisecond label this fall.
    if (p == &playerPed_) lastFallEvent_ = static_cast<int64_t>(events_.size()) - 1;
}

// The second argument is the address of a record whose first two words point to the line and the
// voice names. Every recognised line sets how long the ped stays speaking, and only some lines add
// events.
void World::OnSpeech(const NativeArgs& a) {
    PedState* p = Ped(a.Int(0));
    const auto* record = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(a.Raw(1)));
    if (!p || !p->present || !record) return;
    const char* line = reinterpret_cast<const char*>(static_cast<uintptr_t>(record[0]));
    const char* voice = reinterpret_cast<const char*>(static_cast<uintptr_t>(record[1]));
    const LineClass kind = ClassifyLine(line);
    const WorldParams& w = scenario_.world;

    int64_t length = static_cast<int64_t>(w.speechSeconds * 1000);
    if (kind == LineClass::Exclamation) length = ExclamationMs;
    if (kind == LineClass::FirstSong || kind == LineClass::SecondSong) length = static_cast<int64_t>(w.songLineSeconds * 1000);
    if (kind == LineClass::Silent) length = SilentLineMs;
    p->speakingUntilMs = nowMs_ + length;

    const bool player = p == &playerPed_;
    switch (kind) {
        case LineClass::Sound:
            if (player) {
                Event e;
                e.kind = EventKind::Sound;
                e.detail = line;
                AddEvent(std::move(e));
            }
            break;
        case LineClass::Exclamation:
            // The exclamation names the fall only when both happen in the same millisecond.
            if (player && lastFallEvent_ >= 0 && events_[static_cast<size_t>(lastFallEvent_)].atMs == nowMs_)
                events_[static_cast<size_t>(lastFallEvent_)].detail = line;
            break;
        case LineClass::Vomit:
            // The next OnPlayAnim stores this as the vomit event's count, then clears it.
            if (player) pendingVomitLine_ = 1;
            break;
        case LineClass::DrunkSinging:
            if (player) {
                Event e;
                e.kind = EventKind::DrunkSinging;
                e.detail = std::string(line) + (voice ? std::string(" (") + voice + ")" : std::string());
                AddEvent(std::move(e));
            }
            break;
        case LineClass::FirstSong:
        case LineClass::SecondSong:
            if (player) {
                const int song = kind == LineClass::FirstSong ? 1 : 2;
                // A line of the other song, or the first line after a gap, closes any open song
                // and opens a new song event; every line adds to its count.
                if (songEvent_ < 0 || events_[static_cast<size_t>(songEvent_)].band != song) {
                    CloseSong();
                    Event e;
                    e.kind = EventKind::Song;
                    e.band = song;
                    e.detail = song == 1 ? "first song" : "second song";
                    AddEvent(std::move(e));
                    songEvent_ = static_cast<int64_t>(events_.size()) - 1;
                }
                ++events_[static_cast<size_t>(songEvent_)].count;
                songLastLineMs_ = nowMs_;
            }
            break;
        case LineClass::Silent:
            // Unlike the other classes, silent lines from any ped count. The count only includes
            // lines in the same millisecond as the run's first line.
            if (silentEvent_ < 0) {
                Event e;
                e.kind = EventKind::SilentTracking;
                AddEvent(std::move(e));
                silentEvent_ = static_cast<int64_t>(events_.size()) - 1;
            }
            if (events_[static_cast<size_t>(silentEvent_)].atMs == nowMs_) ++events_[static_cast<size_t>(silentEvent_)].count;
            silentLastMs_ = nowMs_;
            break;
        case LineClass::Other: break;
    }
}

// The clip plays only when its dictionary is loaded and the ped is up; a duration of 0 or less
// uses clipSeconds. Every call logs an event either way: Vomit for the player, BystanderVomit for
// anyone else.
void World::OnPlayAnim(const NativeArgs& a) {
    PedState* p = Ped(a.Int(0));
    if (!p || !p->present) return;
    const char* dictionary = a.Str(1);
    const char* clip = a.Str(2);
    const int32_t duration = a.Int(5);
    const int d = DictionaryIndex(dictionary);
    const bool loaded = d >= 0 && dictionaries_[static_cast<size_t>(d)].loadedAtMs >= 0 &&
                        nowMs_ >= dictionaries_[static_cast<size_t>(d)].loadedAtMs;
    if (d >= 0) dictionaries_[static_cast<size_t>(d)].lastUsedMs = nowMs_;
    if (loaded && !Down(*p)) {
        p->anim = AnimIndex(dictionary, clip);
        const int64_t length = duration > 0 ? duration : static_cast<int64_t>(scenario_.world.clipSeconds * 1000);
        p->animUntilMs = nowMs_ + length;
        p->speed = 0.0f;
    }
    std::string name = dictionary ? dictionary : "";
    // Two known dictionaries get short names in the event text.
    if (name == std::string_view(PukeDictionary)) name = "puke";
    else if (name == std::string_view(BraceWallDictionary)) name = "brace-wall";
    if (!loaded) name += " (not loaded: nothing plays)";

    Event e;
    e.ped = p->handle;
    e.ms = duration;
    if (p == &playerPed_) {
        e.kind = EventKind::Vomit;
        e.detail = name;
        e.count = pendingVomitLine_;
    } else {
        e.kind = EventKind::BystanderVomit;
        e.detail = std::string(LevelName(p->drunkenness)) + ", " + name;
    }
    pendingVomitLine_ = 0;
    AddEvent(std::move(e));
}

// ---------------------------------------------------------------------------------------------
// What the script wrote into the drunk-level global

void World::NoteScriptWrites() {
    // Any change in the slot since the last write counts as the script's, and the level adopts it.
    // The value 0 is band 0 and each BandTable hold level is its band; other values change the
    // level without starting a hold. Writes of the same band within HoldGapMs extend the open
    // hold, and anything else closes it and starts a new one.
    const uint64_t v = *drunkSlot_;
    if (v == lastWorldValue_) return;
    lastWorldValue_ = v;
    player_.level = DrunkLevel();
    int band = -1;
    if (v == 0) band = 0;
    for (size_t i = 0; i < BandTable.size(); ++i)
        if (v == BandTable[i].holdLevel) band = static_cast<int>(i) + 1;
    if (band < 0) return;
    if (holdBand_ != band || nowMs_ - holdLastMs_ > HoldGapMs) {
        CloseHold();
        holdBand_ = band;
        holdStartMs_ = nowMs_;
        holdWrites_ = 0;
    }
    holdLastMs_ = nowMs_;
    ++holdWrites_;
}

// The hold runs from its first write to its last, plus one drunk tick. It keeps its own start time
// instead of going through AddEvent, so events_ can fall out of time order until Finish sorts it.
void World::CloseHold() {
    if (holdBand_ < 0) return;
    Event e;
    e.atMs = holdStartMs_;
    e.kind = EventKind::BandHold;
    e.band = holdBand_;
    e.count = holdWrites_;
    // Each write holds the level for about a drunk tick.
    e.ms = static_cast<int32_t>(holdLastMs_ - holdStartMs_ + DrunkTickMs);
    e.drunkenness = player_.drunkenness;
    events_.push_back(std::move(e));
    holdBand_ = -1;
}

// The song ends one line's length after its last line began.
void World::CloseSong() {
    if (songEvent_ < 0) return;
    Event& e = events_[static_cast<size_t>(songEvent_)];
    e.ms = static_cast<int32_t>(songLastLineMs_ - e.atMs + static_cast<int64_t>(scenario_.world.songLineSeconds * 1000));
    songEvent_ = -1;
}

// Stamps the event with the current time and the player's followed drunkenness.
void World::AddEvent(Event e) {
    e.atMs = nowMs_;
    e.drunkenness = player_.drunkenness;
    events_.push_back(std::move(e));
}

// Closes whatever is still open, then sorts by time. The stable sort keeps same-millisecond events
// in the order they were added. The stored indices would no longer point at their events after the
// sort, so they are cleared.
void World::Finish() {
    CloseHold();
    CloseSong();
    if (silentEvent_ >= 0) {
        events_[static_cast<size_t>(silentEvent_)].ms =
            static_cast<int32_t>(silentLastMs_ - events_[static_cast<size_t>(silentEvent_)].atMs);
        silentEvent_ = -1;
    }
    std::stable_sort(events_.begin(), events_.end(), [](const Event& x, const Event& y) { return x.atMs < y.atMs; });
    lastFallEvent_ = -1;
}

}  // namespace wm::sim
