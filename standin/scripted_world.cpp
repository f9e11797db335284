/*
 * Answers natives from plain values a test sets. A hash is mapped to its position in Answered
 * through a compile-time perfect-hash table, and each switch label is checked at compile time to
 * be listed there. The peds besides the player live in parallel vectors, with a map from handle to
 * position and a cached last position for runs of look-ups. Install registers the world with a
 * host. The driving helpers then change the host's globals, timer and ped list and tick it, so
 * Install must come before any of them.
 */
#include "standin/scripted_world.h"

#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <utility>

#include "player/stumble_steering.h"
#include "standin/hash_buckets.h"

namespace wm::standin {

namespace {

namespace n = wm::native;

// A native's position here is its case number in Answer. It is stored as int8_t, so the list must
// stay under 128 entries.
constexpr uint64_t Answered[] = {
    n::GetPlayerPed,   n::GetPlayerId,    n::PedDrunkenness, n::IsSuspended,   n::IsMissionActive,
    n::PlayerReadyA,   n::PlayerReadyB,   n::PedIsRiding,    n::PedStateA,     n::PedStateB,
    n::PedStateC,      n::PedStateD,      n::PedStateE,      n::PedIsRunningA, n::PedIsRunningB,
    n::PedStateQuery,  n::RemoveFromRoster, n::PedSpeed,     n::PedHasModel,   n::PedAtPosition,
    n::PlaceIdOfPed,   n::PlaceIdAt,      n::ControlActive,  n::PedPosition,   n::OffsetFromPed,
    n::GroundHeight,   n::Distance,       n::AnimDictLoaded, n::IsPlayingAnim, n::PedIsSpeaking,
    n::PlaySpeechLine, n::SpeechTestA,    n::SpeechTestB,    n::RandomInt,     n::MakePedFall,
};

// The world answers tens of thousands of natives in a pass over a crowd, so it finds a native's
// case through a perfect hash (standin/hash_buckets.h).
struct Dispatch {
    uint64_t multiplier = 0;
    std::array<uint64_t, HashBuckets> hashes{};
    std::array<int8_t, HashBuckets> which{};  // the native's position in Answered, -1 for an empty bucket
};

constexpr Dispatch MakeDispatch() {
    Dispatch d;
    // Each store below relies on the multiplier putting every listed hash in its own bucket; if
    // two shared a bucket, only the later one would remain.
    d.multiplier = SeparatingMultiplier(Answered);
    d.which.fill(-1);
    for (size_t i = 0; i < std::size(Answered); ++i) {
        const size_t b = HashBucket(Answered[i], d.multiplier);
        d.hashes[b] = Answered[i];
        d.which[b] = static_cast<int8_t>(i);
    }
    return d;
}

// Built during compilation, so Which costs one multiply and one compare at run time.
constexpr Dispatch Table = MakeDispatch();

// The native's position in Answered, -1 for a native the world does not answer.
constexpr int Which(uint64_t hash) {
    const size_t b = HashBucket(hash, Table.multiplier);
    // The stored hash is compared so that an unanswered native landing in a used bucket is still
    // rejected.
    return Table.hashes[b] == hash ? Table.which[b] : -1;
}

// Answer's case label for a native, which must be listed in Answered.
consteval int Case(uint64_t hash) {
    // A throw during constant evaluation stops compilation, so a case label for an unlisted native
    // will not build.
    if (Which(hash) < 0) throw "a native Answer answers is missing from Answered";
    return Which(hash);
}

// The movement input a control hash stands for (0: none the world knows).
unsigned InputBit(uint32_t hash) {
    // The statics are hashed once, on the first call.
    static const uint32_t left = NameHash(MoveLeftInput);
    static const uint32_t right = NameHash(MoveRightInput);
    static const uint32_t up = NameHash(MoveUpInput);
    static const uint32_t down = NameHash(MoveDownInput);
    // Any other control hash gives 0, so ControlActive answers no for it.
    if (hash == left) return MoveLeft;
    if (hash == right) return MoveRight;
    if (hash == up) return MoveUp;
    if (hash == down) return MoveDown;
    return 0;
}

}  // namespace

// A non-zero model, so PedHasModel can recognise the player's ped.
ScriptedPlayer::ScriptedPlayer() { model = NameHash("player_zero"); }

std::deque<int32_t>& ScriptedWorld::DrawsFor(int32_t min, int32_t max) {
    // Queues are matched by exact range; a new range gets its own empty queue.
    for (QueuedDraws& q : queued_) {
        if (q.min == min && q.max == max) return q.values;
    }
    return queued_.emplace_back(QueuedDraws{min, max, {}}).values;
}

PedTraits& ScriptedWorld::operator[](Ped ped) {
    if (PedTraits* t = Find(ped)) return *t;
    return Add(ped);
}

PedTraits& ScriptedWorld::Add(Ped ped, const PedTraits& traits) {
    // An existing ped keeps its place and gets the new traits.
    if (PedTraits* t = Find(ped)) return *t = traits;
    // The index records the position order_ and traits_ are about to share.
    index_.emplace(ped, order_.size());
    order_.push_back(ped);
    return traits_.emplace_back(traits);
}

PedTraits* ScriptedWorld::Find(Ped ped) { return const_cast<PedTraits*>(std::as_const(*this).Find(ped)); }

const PedTraits* ScriptedWorld::Find(Ped ped) const {
    // Cached position first, then the one after it. When the script walks peds 11, 12 and 13 in
    // order, 12 sits at last_ + 1 and is found without the map.
    if (last_ < order_.size() && order_[last_] == ped) return &traits_[last_];
    if (last_ + 1 < order_.size() && order_[last_ + 1] == ped) return &traits_[++last_];
    return Lookup(ped);
}

const PedTraits* ScriptedWorld::Lookup(Ped ped) const {
    auto it = index_.find(ped);
    if (it == index_.end()) return nullptr;
    // Updating the cache lets the next questions about the same ped skip the map.
    last_ = it->second;
    return &traits_[last_];
}

void ScriptedWorld::Clear() {
    order_.clear();
    traits_.clear();
    index_.clear();
    // Reset so the cache does not point at a position a later ped reuses.
    last_ = 0;
}

// The player is checked first: it answers from its own traits although it is never in order_.
const PedTraits* ScriptedWorld::TraitsOf(Ped ped) const { return ped == player.ped ? &player : Find(ped); }

Vector3 ScriptedWorld::PositionOf(Ped ped) const {
    if (ped == player.ped) return player.position;
    // Ped 12 stands at (12, 5, 50).
    return {static_cast<float>(ped), 5.0f, 50.0f};
}

int32_t ScriptedWorld::Draw(int32_t min, int32_t max) {
    for (QueuedDraws& q : queued_) {
        // An empty queue for the range falls through to the rule.
        if (q.min == min && q.max == max && !q.values.empty()) {
            const int32_t v = q.values.front();
            q.values.pop_front();
            return v;
        }
    }
    if (drawRule == DrawRule::Lowest) return min;
    if (drawRule == DrawRule::Fixed) return fixedDraw;
    // The seed advances even when the range is empty or upside down, so every Seeded draw moves
    // the sequence on.
    drawSeed = drawSeed * 1664525u + 1013904223u;
    if (max <= min) return min;
    const int64_t span = int64_t{max} - int64_t{min} + 1;
    // High bits are used; with min 1 and max 3, the span is 3 and the answer is 1 + ((drawSeed >>
    // 8) % 3).
    return static_cast<int32_t>(int64_t{min} + static_cast<int64_t>((drawSeed >> 8) % static_cast<uint64_t>(span)));
}

std::span<const uint64_t> ScriptedWorld::AnsweredNatives() { return Answered; }

NativeResult ScriptedWorld::Answer(const NativeArgs& a) {
    using R = NativeResult;
    // Argument 0 is read as a ped for every native, and only the cases that mean a ped use it.
    const Ped ped = a.Int(0);
    auto flag = [&](bool PedTraits::*which) {
        const PedTraits* t = TraitsOf(ped);
        // A ped the world does not know answers no.
        return R::Int(t && t->*which);
    };
    switch (Which(a.hash)) {
        case Case(n::GetPlayerPed): return R::Int(player.ped);
        case Case(n::GetPlayerId): return R::Int(player.id);
        case Case(n::IsSuspended): return R::Int(player.suspended);
        case Case(n::IsMissionActive): return R::Int(player.mission);
        case Case(n::PlayerReadyA): return R::Int(a.Int(0) == player.id && player.readyA);
        case Case(n::PlayerReadyB): return R::Int(player.readyB);

        case Case(n::PedDrunkenness): {
            const PedTraits* t = TraitsOf(ped);
            return R::Float(t ? t->drunkenness : 0.0f);
        }
        case Case(n::PedSpeed): {
            const PedTraits* t = TraitsOf(ped);
            return R::Float(t ? t->speed : 0.0f);
        }
        case Case(n::PedHasModel): {
            const PedTraits* t = TraitsOf(ped);
            // A model of 0 never matches, even when asked about model 0.
            return R::Int(t && t->model != 0 && t->model == static_cast<uint32_t>(a.Int(1)));
        }
        case Case(n::PedStateA): return flag(&PedTraits::stateA);
        case Case(n::PedStateB): return flag(&PedTraits::stateB);
        case Case(n::PedStateC): return flag(&PedTraits::stateC);
        case Case(n::PedStateD): return flag(&PedTraits::stateD);
        case Case(n::PedStateE): return flag(&PedTraits::stateE);
        case Case(n::PedIsRiding): return flag(&PedTraits::riding);
        case Case(n::PedIsRunningA): return flag(&PedTraits::runningA);
        case Case(n::PedIsRunningB): return flag(&PedTraits::runningB);
        case Case(n::PedStateQuery): return flag(&PedTraits::stateQuery);
        case Case(n::RemoveFromRoster): return flag(&PedTraits::removable);

        case Case(n::PedAtPosition): {
            if (ped != player.ped || !player.standingAt) return R::Int(0);
            const Vector3& s = *player.standingAt;
            // Exact float equality: the script must pass the very coordinates of standingAt.
            return R::Int(a.Float(1) == s.x && a.Float(2) == s.y && a.Float(3) == s.z);
        }
        case Case(n::PlaceIdOfPed): return R::Int(ped == player.ped ? player.placeId : 0);
        case Case(n::PlaceIdAt): {
            for (const Place& p : places) {
                if (a.Float(0) == p.at.x && a.Float(1) == p.at.y && a.Float(2) == p.at.z) return R::Int(p.id);
            }
            return R::Int(0);
        }
        case Case(n::ControlActive):
            // Only when argument 0 is 0 and argument 1 names a held movement input.
            return R::Int(a.Int(0) == 0 && (player.inputs & InputBit(static_cast<uint32_t>(a.Int(1)))) != 0);

        case Case(n::PedPosition): {
            const Vector3 p = PositionOf(ped);
            return R::Position(p.x, p.y, p.z);
        }
        case Case(n::OffsetFromPed): {
            const Vector3 p = PositionOf(ped);
            return R::Position(p.x + a.Float(1), p.y + a.Float(2), p.z + a.Float(3));
        }
        case Case(n::GroundHeight):
            // The probe is written only when a result area is given; it always reports that ground
            // was found.
            if (float* out = a.OutFloat(3)) *out = a.Int(4) == 1 ? player.ground : player.ground + player.slope;
            return R::Int(1);
        case Case(n::Distance): {
            const float dx = a.Float(3) - a.Float(0), dy = a.Float(4) - a.Float(1), dz = a.Float(5) - a.Float(2);
            // From (a0, a1, a2) to (a3, a4, a5): (0, 0, 0) to (3, 4, 0) gives 5.
            return R::Float(std::sqrt(dx * dx + dy * dy + dz * dz));
        }

        case Case(n::AnimDictLoaded): return R::Int(animDictLoaded);
        case Case(n::IsPlayingAnim): {
            const char* clip = a.Str(2);
            // The clip is compared by content, not by pointer.
            return R::Int(ped == player.ped && clip && !player.playingClip.empty() && player.playingClip == clip);
        }
        case Case(n::PedIsSpeaking):
            // With speakPolls 2, a line answers yes to two polls and then no.
            if (ped != player.ped || speaking_ <= 0) return R::Int(0);
            --speaking_;
            return R::Int(1);
        case Case(n::PlaySpeechLine):
            if (ped == player.ped) speaking_ = player.speakPolls;
            return R{};
        case Case(n::SpeechTestA): {
            ++speechTests_;
            // Every call counts: with speechFailEvery 3, calls 3, 6 and 9 fail.
            const bool fail = player.speechFailEvery > 0 && speechTests_ % player.speechFailEvery == 0;
            return R::Int(!fail);
        }
        case Case(n::SpeechTestB): return R::Int(player.speechBlocked);

        case Case(n::RandomInt): return R::Int(Draw(a.Int(0), a.Int(1)));
        case Case(n::MakePedFall): return R::Int(1);
        default: return R{};
    }
}

void ScriptedWorld::Install(StandInHost& host) {
    host_ = &host;
    // The handlers capture this, so the world must outlive the host's use of them.
    for (uint64_t hash : Answered) host.On(hash, [this](const NativeArgs& a) { return Answer(a); });
}

void ScriptedWorld::SetDrunkLevel(float level) {
    host_->globals[DrunkLevelGlobalIndex] = std::bit_cast<uint32_t>(level);
}

void ScriptedWorld::ListPeds() {
    // Replaces the whole list: the player first, then every ped in order.
    host_->peds.clear();
    host_->peds.push_back(player.ped);
    for (Ped p : order_) host_->peds.push_back(p);
}

void ScriptedWorld::Pass() {
    StandInHost& h = *host_;
    if (gameOwnsLevel) {
        const uint64_t raw = h.globals[DrunkLevelGlobalIndex];
        float level = std::bit_cast<float>(static_cast<uint32_t>(raw));
        // Anything in the high 32 bits, a negative level or NaN reads as 0. A global holding 0.8
        // with decay 0.1 becomes 0.7, which is written back and becomes the player's drunkenness.
        if (raw >> 32 || !(level >= 0.0f)) level = 0.0f;
        if (level > 1.0f) level = 1.0f;
        level -= levelDecay;
        if (level < 0.0f) level = 0.0f;
        SetDrunkLevel(level);
        player.drunkenness = level;
    }
    // Unsigned addition makes the timer wrap like the game's.
    h.gameTime = static_cast<int32_t>(static_cast<uint32_t>(h.gameTime) + static_cast<uint32_t>(stepMs));
    h.Tick();
}

void ScriptedWorld::Passes(int count) {
    for (int i = 0; i < count; ++i) Pass();
}

void ScriptedWorld::PressKey(uint32_t key, bool hold) {
    // Press, a tick, then for a hold a repeat message and a second tick; the release is sent after
    // the last tick, and no tick follows it here.
    host_->SendKey(key, false);
    Pass();
    if (hold) {
        host_->SendKey(key, false, false, true);
        Pass();
    }
    host_->SendKey(key, true, false, true);
}

void ScriptedWorld::TapKeyBetweenTicks(uint32_t key) {
    // Both messages go out before the tick, so the script never sees the key down during a tick.
    host_->SendKey(key, false);
    host_->SendKey(key, true, false, true);
    Pass();
}

}  // namespace wm::standin
