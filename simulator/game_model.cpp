#include "simulator/game_model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "host/drunk_levels.h"
#include "player/bar_counters.h"
#include "player/stumble_steering.h"
#include "bystanders/roster.h"
#include "player/air_ragdoll.h"
#include "player/drunk_sounds.h"
#include "player/player_falls.h"
#include "player/silent_tracking.h"
#include "player/singing.h"
#include "host/wrappers.h"
#include "standin/standin_host.h"

namespace wm::sim {

using standin::NameHash;

namespace {

constexpr double Pi = 3.14159265358979323846;

// Interiors of the game world the simulation knows: a ped within this distance of one of the
// places the steering section looks up (SwitchPlaceList) is inside it, and not far above or below
// it, so the section's place-id comparison finds the player inside one of them when it is.
constexpr float InteriorRadius = 15.0f;
constexpr float InteriorHeight = 6.0f;
// A place id is this plus the interior's index in SwitchPlaceList; 0 is outdoors. The third
// interior (k = 2) is 103.
constexpr int32_t FirstInteriorId = 101;

constexpr const char* TownsfolkModel = "A_M_M_ValTownfolk_01";

// In world units per second; AdvancePlayer multiplies them by the pass's seconds.
constexpr float WalkSpeed = 1.4f, RunSpeed = 4.5f, SprintSpeed = 6.5f, RideSpeed = 7.0f, SwimSpeed = 1.0f;
// Speak uses this length, and the silent line's below it, in place of the world's speech length.
constexpr int32_t ExclamationMs = 800;
constexpr int32_t SilentLineMs = 200;

}  // namespace

namespace {

// Whether the line is one of these names (the script's own, from its sections).
template <class Names>
bool IsOneOf(const char* line, const Names& names) {
    // A linear scan with strcmp; the lists are short.
    for (const char* name : names)
        if (!std::strcmp(line, name)) return true;
    return false;
}

}  // namespace

// The checks are made in this order and the first match wins. A null line is Other.
LineKind ClassifyLine(const char* line) {
    if (!line) return LineKind::Other;
    if (IsOneOf(line, DrunkSoundLines)) return LineKind::Sound;
    if (IsOneOf(line, std::array{FallJumpLine, FallGaspLine})) return LineKind::Exclamation;
    if (!std::strcmp(line, VomitLine)) return LineKind::Vomit;
    if (IsOneOf(line, std::array{WastedSingingLine, MerrySingingLine})) return LineKind::DrunkSinging;
    if (IsOneOf(line, FirstSong)) return LineKind::FirstSong;
    if (IsOneOf(line, SecondSong)) return LineKind::SecondSong;
    if (!std::strcmp(line, SilentTrackingLine)) return LineKind::Silent;
    return LineKind::Other;
}

GameModel::GameModel(const EveningPlan& plan, uint64_t& levelSlot)
    : plan_(plan), gameRng_(plan.world.seed), worldRng_(plan.world.seed ^ 0x9E3779B9u), drunkSlot_(&levelSlot) {
    const WorldParams& w = plan_.world;
    // The level the player is at and the drunkenness that follows it start out equal, clamped to
    // 0..1.
    player_.level = static_cast<float>(std::clamp(w.startDrunkenness, 0.0, 1.0));
    player_.drunkenness = player_.level;
    player_.x = -330.0f;
    player_.y = 795.0f;
    player_.floorZ = 117.9f;
    // The slot starts with the model's own value, so TakeScriptWrite sees no script write before
    // the script has written.
    lastWorldValue_ = std::bit_cast<uint32_t>(player_.level);
    *drunkSlot_ = lastWorldValue_;
    playerPed_.handle = PlayerHandle;
    playerPed_.model = ModelHash(w.playerModel);
    playerPed_.present = true;

    // The crowd: every group's peds, bartenders after the ordinary bystanders.
    int bartenderModel = 0;
    for (size_t g = 0; g < plan_.crowd.size(); ++g) {
        const CrowdGroup& group = plan_.crowd[g];
        // For 10 peds with a riding share of 0.25, lround(2.5) gives 3 riders, the first three. A
        // sober share of 0.2 makes i = 8 and 9 sober.
        const int riders = static_cast<int>(std::lround(group.ridingShare * group.count));
        const int sober = static_cast<int>(std::lround(group.soberShare * group.count));
        for (int i = 0; i < group.count + group.bartenders; ++i) {
            PedState p;
            // Handles run on from FirstBystanderHandle in crowd order, across every group.
            p.handle = FirstBystanderHandle + static_cast<int32_t>(crowd_.size());
            p.group = static_cast<int>(g);
            if (i < group.count) {
                p.model = group.models.empty() ? NameHash(TownsfolkModel)
                                               : group.models[static_cast<size_t>(i) % group.models.size()];
                p.riding = i < riders;
                // The sober ones are the last of the ordinary bystanders.
                p.drinker = i < group.count - sober;
                const double u = WorldUniform();
                // Drinkers start evenly between drunkMin and drunkMax, the sober below 0.3.
                p.drunkenness = static_cast<float>(p.drinker ? group.drunkMin + u * (group.drunkMax - group.drunkMin)
                                                             : 0.3 * u);
                // First drinks are spread over one interval from the group's arrival, so the group
                // does not drink all at once.
                p.nextDrinkMs = group.fromMs + static_cast<int64_t>(group.drinkEverySeconds * 1000 * WorldUniform());
            } else {
                p.bartender = true;
                // The counter runs across groups, so bartenders cycle through BartenderModels over
                // the whole crowd.
                p.model = NameHash(BartenderModels[bartenderModel++ % std::size(BartenderModels)]);
                p.drunkenness = static_cast<float>(0.1 * WorldUniform());
            }
            p.nextMoveChangeMs = group.fromMs;
            crowd_.push_back(p);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Time

int64_t GameModel::MoveClock(int64_t now) {
    // Returns the time since the last call, which the driver hands to Advance.
    const int64_t dt = now - nowMs_;
    nowMs_ = now;
    return dt;
}

bool GameModel::NextSegmentDue() const {
    // Only the segment after the current one is checked, so several overdue ones come due one per
    // call.
    return segment_ + 1 < plan_.segments.size() && nowMs_ >= plan_.segments[segment_ + 1].startMs;
}

void GameModel::StartSegment(size_t index) {
    segment_ = index;
    const Segment& s = plan_.segments[index];
    activity_ = s.activity;
    // At a bar with a spot, the player stands at that counter spot. A spot of -1 leaves the player
    // where they are.
    if (s.activity == Activity::Bar && s.spot >= 0) {
        const Vector3 spot = BarCounterSpotList()[static_cast<size_t>(s.spot)];
        player_.x = spot.x;
        player_.y = spot.y;
        player_.floorZ = spot.z;
    } else if (index > 0 && plan_.segments[index - 1].activity == Activity::Bar) {
        // A step back from the counter.
        player_.x -= 2.0f;
    }
}

const Drink* GameModel::TakeDueDrink() {
    // Drinks are taken in plan order, at most one per call, and the level is capped at 1.
    if (nextDrink_ >= plan_.drinks.size() || plan_.drinks[nextDrink_].atMs > nowMs_) return nullptr;
    const Drink& drink = plan_.drinks[nextDrink_++];
    player_.level = static_cast<float>(std::min(1.0, static_cast<double>(player_.level) + drink.amount));
    return &drink;
}

bool GameModel::UpdatePresence() {
    bool changed = false;
    for (PedState& p : crowd_) {
        const CrowdGroup& g = plan_.crowd[static_cast<size_t>(p.group)];
        // A ped is present from fromMs up to, but not including, toMs.
        const bool present = nowMs_ >= g.fromMs && nowMs_ < g.toMs;
        if (present != p.present) {
            p.present = present;
            changed = true;
        }
    }
    return changed;
}

void GameModel::Advance(int64_t dtMs) {
    AdvancePlayer(dtMs);
    AdvanceCrowd(dtMs);
}

// ---------------------------------------------------------------------------------------------
// The drunk level

float GameModel::DrunkLevel() const {
    const uint64_t v = drunkSlot_ ? *drunkSlot_ : 0;
    const float f = std::bit_cast<float>(static_cast<uint32_t>(v));
    // The slot counts as a level only when its upper 32 bits are 0 and its lower bits read as a
    // float of 0 or more; NaN fails that test. The level is capped at 1, and anything else reads
    // as 0. The bits of 0.5f read as 0.5.
    return (v >> 32) == 0 && f >= 0.0f ? std::min(f, 1.0f) : 0.0f;
}

std::optional<uint64_t> GameModel::TakeScriptWrite() {
    const uint64_t v = *drunkSlot_;
    // Any value other than the model's own last write came from the script, and it becomes the
    // player's level.
    if (v == lastWorldValue_) return std::nullopt;
    lastWorldValue_ = v;
    player_.level = DrunkLevel();
    return v;
}

// ---------------------------------------------------------------------------------------------
// The player

bool GameModel::PlayerRiding() const {
    return activity_ == Activity::Riding && !Down(playerPed_) && !GettingUp(playerPed_);
}

bool GameModel::OnFootMoving() const {
    const bool moving = activity_ == Activity::Walking || activity_ == Activity::Running ||
                        activity_ == Activity::Sprinting || activity_ == Activity::Mission;
    return moving && !Down(playerPed_) && !GettingUp(playerPed_) && !Busy(playerPed_);
}

bool GameModel::PlayerRunning() const { return activity_ == Activity::Running && OnFootMoving(); }
bool GameModel::PlayerSprinting() const { return activity_ == Activity::Sprinting && OnFootMoving(); }

void GameModel::AdvancePlayer(int64_t dtMs) {
    const WorldParams& w = plan_.world;
    const double dt = static_cast<double>(dtMs);
    if (dtMs > 0) {
        // Linear decay: at 0.06 a minute, a 16 ms pass takes off 0.000016.
        player_.level = static_cast<float>(std::max(0.0, player_.level - w.decayPerMinute * dt / 60000.0));
        // A pass is 16 or 17 ms at 60 a second: the factor for each is worked out once.
        if (dtMs != follow_.dtMs || w.followSeconds != follow_.seconds)
            follow_ = {dtMs, w.followSeconds, w.followSeconds > 0 ? 1.0 - std::exp(-dt / (w.followSeconds * 1000.0)) : 1.0};
        const double k = follow_.factor;
        player_.drunkenness =
            static_cast<float>(player_.drunkenness + (static_cast<double>(player_.level) - player_.drunkenness) * k);
    }
    // Written on every pass, including one of 0 ms, so TakeScriptWrite compares against the
    // model's own latest value.
    lastWorldValue_ = std::bit_cast<uint32_t>(player_.level);
    *drunkSlot_ = lastWorldValue_;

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
        if (nowMs_ >= player_.nextTurnMs) {
            // Turns are even in -0.6..0.6 rad, made every 8 to 28 s. One beyond 0.1 rad marks a
            // 700 ms turn left or right.
            const double turn = (WorldUniform() - 0.5) * 1.2;
            player_.heading = static_cast<float>(std::fmod(player_.heading + turn + 2 * Pi, 2 * Pi));
            player_.nextTurnMs = nowMs_ + 8000 + static_cast<int64_t>(WorldUniform() * 20000);
            if (turn < -0.1) turnLeftUntilMs_ = nowMs_ + 700;
            if (turn > 0.1) turnRightUntilMs_ = nowMs_ + 700;
        }
        const float step = speed * static_cast<float>(dt / 1000.0);
        // The heading changes every few seconds; its cosine and sine are kept until it does.
        if (!heading_.known || heading_.radians != player_.heading)
            heading_ = {player_.heading, std::cos(player_.heading), std::sin(player_.heading), true};
        player_.x += heading_.cos * step;
        player_.y += heading_.sin * step;
    }

    // Losing one's footing: on foot, moving and drunk, more often the drunker.
    if (OnFootMoving() && player_.drunkenness >= ModeratelyDrunkFrom && !PlayerStumbling() && w.stumblesPerMinute > 0) {
        // The scale runs from 0 at 0.4 to 1 at full drunkenness. At 6 a minute, drunkenness 1 and
        // 16 ms, the chance is 6 × 16 / 60000 = 0.0016.
        const double chance = w.stumblesPerMinute * (player_.drunkenness - 0.4) / 0.6 * dt / 60000.0;
        if (WorldUniform() < chance) stumbleUntilMs_ = nowMs_ + static_cast<int64_t>(w.stumbleSeconds * 1000);
    }

    // Where the player is this pass: every probe of the pass sees the same place.
    float elevation = 0.0f;
    if (PlayerRiding()) {
        elevation = SaddleHeight;
    } else if (fellFromHorse_ && Down(playerPed_)) {
        // After a fall from the saddle the player sinks evenly over airborneSeconds. With 0.5 s,
        // 250 ms in they are at half the saddle height.
        const double air = w.airborneSeconds * 1000.0;
        const double t = static_cast<double>(nowMs_ - playerPed_.fallStartMs);
        if (air > 0 && t < air) elevation = static_cast<float>(SaddleHeight * (1.0 - t / air));
    }
    playerPos_[0] = player_.x;
    playerPos_[1] = player_.y;
    playerPos_[2] = GroundAt(player_.x, player_.y, player_.floorZ) + elevation;
    // Kept for the pass, so each probe of the pass sees this position and place.
    playerPlace_ = PlaceAt(playerPos_[0], playerPos_[1], playerPos_[2]);
}

// ---------------------------------------------------------------------------------------------
// The crowd

void GameModel::AdvanceCrowd(int64_t dtMs) {
    // Bystanders sober up at the same rate per minute as the player.
    const double decay = plan_.world.decayPerMinute * static_cast<double>(dtMs) / 60000.0;
    for (PedState& p : crowd_) {
        if (!p.present) continue;
        const CrowdGroup& g = plan_.crowd[static_cast<size_t>(p.group)];
        if (dtMs > 0) p.drunkenness = static_cast<float>(std::max(0.0, p.drunkenness - decay));
        if (p.drinker && g.drinkEverySeconds > 0 && nowMs_ >= p.nextDrinkMs) {
            p.drunkenness = static_cast<float>(std::min(1.0, p.drunkenness + g.drinkAmount));
            // The next drink comes after 0.5 to 1.5 times drinkEverySeconds.
            p.nextDrinkMs = nowMs_ + static_cast<int64_t>(g.drinkEverySeconds * 1000 * (0.5 + WorldUniform()));
        }
        if (nowMs_ >= p.nextMoveChangeMs && !p.bartender) {
            // Bartenders never change; riders move at least 70% of the time. Only moving peds on
            // foot run, and only still peds on foot sit.
            p.moving = WorldUniform() < (p.riding ? std::max(g.movingShare, 0.7) : g.movingShare);
            p.running = p.moving && !p.riding && WorldUniform() < g.runningShare;
            p.seated = !p.moving && !p.riding && WorldUniform() < g.seatedShare;
            // Stretches of about 20 s, between 3 s and 90 s.
            const double len = -std::log(std::max(1e-9, 1.0 - WorldUniform())) * 20000.0;
            p.nextMoveChangeMs = nowMs_ + std::clamp<int64_t>(static_cast<int64_t>(len), 3000, 90000);
        }
        float speed = 0.0f;
        if (p.moving && !Down(p) && !GettingUp(p) && !Busy(p)) {
            speed = p.riding ? 5.0f : p.running ? 3.5f : 1.3f;
            // A little of each ped's own pace, fixed by its handle.
            speed += 0.05f * static_cast<float>(p.handle % 5);
        }
        p.speed = speed;
    }
}

// ---------------------------------------------------------------------------------------------
// Geometry

float GameModel::GroundAt(float x, float y, float z) const {
    // Floors indoors are level; outdoors the ground undulates a little.
    if (PlaceAt(x, y, z) != 0) return player_.floorZ;
    // Each pass asks about the player's spot twice (the model, then the script): the undulation
    // there is remembered.
    const uint32_t bx = std::bit_cast<uint32_t>(x), by = std::bit_cast<uint32_t>(y);
    if (!wave_.known || wave_.x != bx || wave_.y != by) {
        // Indoors and out alike, the height is measured from the player's floor.
        const double r = plan_.world.terrainRoughness;
        wave_ = {bx, by, r * std::sin(x * 1.3) * std::cos(y * 1.1), true};
    }
    return static_cast<float>(player_.floorZ + wave_.height);
}

int GameModel::FindPlace(float x, float y, float z, PlaceMemo& memo) const {
    int place = 0;
    const auto interiors = SwitchPlaceList();
    for (size_t k = 0; k < interiors.size(); ++k) {
        // Most interiors are far off: when dx alone puts one out of reach, so does the whole sum.
        const float dx = x - interiors[k].x;
        // Written as a negation so that a NaN dx is skipped as well.
        if (!(dx * dx <= InteriorRadius * InteriorRadius)) continue;
        const float dy = y - interiors[k].y, dz = z - interiors[k].z;
        // The first interior within 15 across and 6 up or down wins; 0 when none does.
        if (dx * dx + dy * dy <= InteriorRadius * InteriorRadius && std::fabs(dz) <= InteriorHeight) {
            place = FirstInteriorId + static_cast<int>(k);
            break;
        }
    }
    // Stored with exact bit patterns, so the memo holds only for the very same point.
    memo = {std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(z), place, true};
    return place;
}

// ---------------------------------------------------------------------------------------------
// What the script makes happen

int64_t GameModel::DrawStayDown(int32_t first, int32_t second) {
    int64_t stay = first;
    // Even between first and second; when second is not above first, it is first.
    if (second > first) stay = first + static_cast<int64_t>(WorldUniform() * (static_cast<double>(second) - first));
    return stay;
}

void GameModel::Fall(PedState& p, int64_t stay) {
    const WorldParams& w = plan_.world;
    // However short the draw, a fall lasts at least minimumDownSeconds.
    const int64_t down = std::max<int64_t>(stay, static_cast<int64_t>(w.minimumDownSeconds * 1000));
    if (IsPlayer(p)) {
        // Set only as a fall begins, so falling again while down keeps the first fall's origin.
        // Any stumble ends.
        if (!Down(p)) fellFromHorse_ = PlayerRiding();
        stumbleUntilMs_ = -1;
    }
    // Falling again while down keeps the start and can only push the end later. Getting up follows
    // the end.
    if (!Down(p)) p.fallStartMs = nowMs_;
    p.downUntilMs = std::max(p.downUntilMs, nowMs_ + down);
    p.upUntilMs = p.downUntilMs + static_cast<int64_t>(w.getUpSeconds * 1000);
    p.animUntilMs = -1;  // a fall cuts any animation short
    p.speed = 0.0f;
}

void GameModel::Speak(PedState& p, LineKind kind) {
    const WorldParams& w = plan_.world;
    int64_t length = static_cast<int64_t>(w.speechSeconds * 1000);
    if (kind == LineKind::Exclamation) length = ExclamationMs;
    // Songs use songLineSeconds and other speech uses speechSeconds.
    if (kind == LineKind::FirstSong || kind == LineKind::SecondSong) length = static_cast<int64_t>(w.songLineSeconds * 1000);
    if (kind == LineKind::Silent) length = SilentLineMs;
    p.speakingUntilMs = nowMs_ + length;
}

void GameModel::SetPedSwitch(PedState& p, int32_t which) {
    // Only the air-ragdoll switch is recorded; other switches change nothing.
    if (which == AirRagdollSwitch) p.lastAirMs = nowMs_;
}

void GameModel::RequestDictionary(const char* name) {
    const int d = DictionaryIndex(name);
    if (d < 0) return;
    Dictionary& dict = dictionaries_[static_cast<size_t>(d)];
    const double unload = plan_.world.dictionaryUnloadSeconds * 1000;
    // A dictionary unused for longer than the unload time is dropped, and asking again starts a
    // new load. With a 1 s load, a request at 10,000 ms is ready at 11,000.
    if (dict.loadedAtMs >= 0 && unload > 0 && nowMs_ - dict.lastUsedMs > unload) dict.loadedAtMs = -1;
    if (dict.loadedAtMs < 0) dict.loadedAtMs = nowMs_ + static_cast<int64_t>(plan_.world.dictionaryLoadSeconds * 1000);
    dict.lastUsedMs = nowMs_;
}

bool GameModel::DictionaryLoaded(const char* name) {
    const int d = DictionaryIndex(name);
    if (d < 0) return false;
    const Dictionary& dict = dictionaries_[static_cast<size_t>(d)];
    return dict.loadedAtMs >= 0 && nowMs_ >= dict.loadedAtMs;
}

bool GameModel::PlayAnim(PedState& p, const char* dictionary, const char* clip, int32_t duration) {
    const int d = DictionaryIndex(dictionary);
    // A dictionary that is not loaded still counts as used, but nothing plays. Returns whether it
    // was loaded, even when the ped is down and nothing starts.
    const bool loaded = d >= 0 && dictionaries_[static_cast<size_t>(d)].loadedAtMs >= 0 &&
                        nowMs_ >= dictionaries_[static_cast<size_t>(d)].loadedAtMs;
    if (d >= 0) dictionaries_[static_cast<size_t>(d)].lastUsedMs = nowMs_;
    if (loaded && !Down(p)) {
        p.anim = AnimIndex(dictionary, clip);
        // A duration of 0 or below uses the world's clipSeconds. A playing clip stops the ped.
        const int64_t length = duration > 0 ? duration : static_cast<int64_t>(plan_.world.clipSeconds * 1000);
        p.animUntilMs = nowMs_ + length;
        p.speed = 0.0f;
    }
    return loaded;
}

bool GameModel::PlayingAnim(const PedState& p, const char* dictionary, const char* clip) const {
    // A finished clip or a null name never matches; names compare by text.
    if (p.anim < 0 || p.animUntilMs <= nowMs_) return false;
    const auto& anim = anims_[static_cast<size_t>(p.anim)];
    return dictionary && clip && anim.first == dictionary && anim.second == clip;
}

int GameModel::DictionaryIndex(const char* name) {
    if (!name) return -1;
    for (size_t i = 0; i < dictionaries_.size(); ++i)
        if (dictionaries_[i].name == name) return static_cast<int>(i);
    // An unknown name is added as not yet loaded, so only a null name gives -1.
    dictionaries_.push_back({name, -1, 0});
    return static_cast<int>(dictionaries_.size() - 1);
}

int GameModel::AnimIndex(const char* dictionary, const char* clip) {
    // A null dictionary or clip counts as the empty name.
    const std::string d = dictionary ? dictionary : "";
    const std::string c = clip ? clip : "";
    for (size_t i = 0; i < anims_.size(); ++i)
        if (anims_[i].first == d && anims_[i].second == c) return static_cast<int>(i);
    anims_.emplace_back(d, c);
    return static_cast<int>(anims_.size() - 1);
}

int32_t GameModel::DrawGameInt(int32_t min, int32_t max) {
    // Between min (inclusive) and max (exclusive), as the game's integer draw; an empty range
    // gives min.
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Scales a draw below 2^32 into 0..span-1. With min 2, max 5 and a draw of 2^31, r = 1 and the
    // result is 3.
    const uint64_t r = (static_cast<uint64_t>(gameRng_()) * span) >> 32;
    return static_cast<int32_t>(static_cast<int64_t>(min) + static_cast<int64_t>(r));
}

// A draw below 2^32 divided by 2^32 lies in [0, 1).
double GameModel::WorldUniform() { return static_cast<double>(worldRng_()) / 4294967296.0; }

}  // namespace wm::sim
