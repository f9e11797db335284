#include "simulator/evening_host.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>

#include "config/settings.h"
#include "host/keyboard.h"
#include "host/natives.h"
#include "player/stumble_steering.h"
#include "simulator/whole_native_calls.h"
#include "standin/hash_buckets.h"

namespace wm::sim {

namespace {

// How often a held singing key repeats, in milliseconds of simulated time.
constexpr int64_t KeyRepeatMs = 500;

}  // namespace

// model_ is handed the drunk-level global slot to read and write. log_ is built from model_, so
// model_ must stay declared before log_.
EveningHost::EveningHost(const EveningPlan& plan) : model_(plan, globals[DrunkLevelGlobalIndex]), log_(model_) {
    recording = false;
    wholeCalls = &EveningHost::CallWhole;
    const int rate = std::max(1, plan.world.passRate);
    // The rate is clamped to at least 1. One hour (3600000 ms) at 30 passes a second gives 108000
    // passes.
    totalPasses_ = plan.durationMs * rate / 1000;
    globals[ClearedGlobalIndex] = 0;

    // Hashed once here so that ControlActive compares plain numbers on each call.
    inputLeft_ = NameHash(MoveLeftInput);
    inputRight_ = NameHash(MoveRightInput);
    inputUp_ = NameHash(MoveUpInput);
    inputDown_ = NameHash(MoveDownInput);
}

EveningHost::~EveningHost() = default;

// Must come after the script is loaded, since the key is read from GENERAL then. Filling the ped
// list before the first pass means the script never sees it empty.
void EveningHost::Begin() {
    singKey_ = GENERAL.SING_KEY;
    UpdatePresence();
    if (!model_.Plan().segments.empty()) StartSegment(0);
    NoteStraightCalls();
}

// ---------------------------------------------------------------------------------------------
// Time

bool EveningHost::Step() {
    // A pass's time comes from its number, not from summed steps, so rounding never drifts. At
    // rate 30, pass 45 is at 1500 ms.
    if (Done()) return false;
    const int rate = std::max(1, model_.Plan().world.passRate);
    NoteScriptWrites();  // anything written into the global between passes counts as well
    Advance(pass_ * 1000 / rate);
    NoteStraightCalls();
    const int64_t now = model_.NowMs();
    // Added as unsigned, so a long evening wraps gameTime instead of overflowing a signed int.
    gameTime = static_cast<int32_t>(static_cast<uint32_t>(startGameTime_) + static_cast<uint32_t>(now));
    tickCount = startTick_ + static_cast<uint32_t>(now);
    Tick();
    // Catches what the script wrote during its own run of this pass.
    NoteScriptWrites();
    ++pass_;
    return true;
}

// dt is the time the clock moved. Several segments can start in one pass when they are short, and
// every drink that is due is logged.
void EveningHost::Advance(int64_t now) {
    const int64_t dt = model_.MoveClock(now);
    while (model_.NextSegmentDue()) StartSegment(model_.SegmentIndex() + 1);
    while (const Drink* drink = model_.TakeDueDrink()) log_.OnDrink(drink->amount);
    PressKeys(now);
    // True when this step crossed a whole second. With dt 33, now 2010 gives 10 < 33 and updates,
    // while now 2043 gives 43 < 33 and does not. Pass 0 always updates.
    if (now % 1000 < dt || pass_ == 0) UpdatePresence();
    model_.Advance(dt);
    log_.AfterAdvance(now, dt, model_.DrunkLevel());
}

// The model switches first and the log then reads the same segment from the plan; index must be
// within segments.
void EveningHost::StartSegment(size_t index) {
    model_.StartSegment(index);
    log_.OnActivity(model_.Plan().segments[index]);
}

// The singing key: pressed, auto-repeated while held, released.
void EveningHost::PressKeys(int64_t now) {
    // A key being held is released once its time is reached, or else repeats every 500 ms. Release
    // is checked first, so on its pass it wins over a repeat.
    if (keyReleaseMs_ >= 0) {
        if (now >= keyReleaseMs_) {
            SendKey(static_cast<uint32_t>(singKey_), true);
            keyReleaseMs_ = -1;
        } else if (now >= nextRepeatMs_) {
            SendKey(static_cast<uint32_t>(singKey_), false, false, true);
            nextRepeatMs_ += KeyRepeatMs;
        }
    }
    const std::vector<KeyPress>& presses = model_.Plan().presses;
    // Presses are taken in plan order. The loop stops at the first press not yet due, so the
    // plan's presses must be sorted by atMs.
    while (nextPress_ < presses.size() && presses[nextPress_].atMs <= now) {
        const KeyPress& press = presses[nextPress_++];
        // Cast to unsigned, so a negative key fails this test just as a key at or above KeyCount
        // does. Such a press is still logged, as not delivered.
        const bool delivered = static_cast<uint32_t>(singKey_) < KeyCount;
        if (delivered) {
            SendKey(static_cast<uint32_t>(singKey_), false);
            // A hold of 0 still gives a release 1 ms later, on a following pass. A new press while
            // the key is held moves the release and repeat times.
            keyReleaseMs_ = now + std::max<int64_t>(press.holdMs, 1);
            nextRepeatMs_ = now + KeyRepeatMs;
        }
        log_.OnKeyPress(press.holdMs, singKey_, delivered);
    }
}

// The host's ped list: the player and the bystanders present.
void EveningHost::UpdatePresence() {
    // The list is rebuilt only when the model reports a change, or when it is empty. The player is
    // always first, followed by the present bystanders in crowd order.
    const bool changed = model_.UpdatePresence();
    if (changed || peds.empty()) {
        peds.clear();
        peds.push_back(GameModel::PlayerHandle);
        for (const GameModel::PedState& p : model_.Crowd())
            if (p.present) peds.push_back(p.handle);
    }
}

// What the script wrote into the drunk-level global.
void EveningHost::NoteScriptWrites() {
    if (const std::optional<uint64_t> value = model_.TakeScriptWrite()) log_.OnLevelWrite(*value);
}

// A null name hashes like the empty string.
uint32_t EveningHost::HashOf(const char* name) {
    if (!name) return NameHash("");
    // Slot by address (low 3 bits dropped) among 64 entries. A hit needs both the same pointer and
    // the same text, so a reused buffer with new contents is hashed again. Two names sharing a
    // slot evict each other.
    HashEntry& e = hashCache_[(reinterpret_cast<uintptr_t>(name) >> 3) % hashCache_.size()];
    if (e.ptr == name && std::strcmp(e.text.c_str(), name) == 0) return e.hash;
    e.ptr = name;
    e.text = name;
    e.hash = NameHash(name);
    return e.hash;
}

// ---------------------------------------------------------------------------------------------
// The natives
//
// Each native the script calls has its own answer below, found through a table keyed by hash:
// some 70 natives a pass come through here, and a single switch over every hash cost a chain of
// comparisons and one large stack frame for each of them.

struct EveningHost::Natives {
    using R = NativeResult;
    using PedState = GameModel::PedState;
    static constexpr int32_t PlayerHandle = GameModel::PlayerHandle;

    // The ped a call names when it is present in the world, else nullptr.
    static const PedState* Present(EveningHost& h, const NativeArgs& a) {
        // Absent bystanders answer as if they did not exist.
        const PedState* p = h.model_.Ped(a.Int(0));
        return p && p->present ? p : nullptr;
    }
    static PedState* PresentToChange(EveningHost& h, const NativeArgs& a) {
        PedState* p = h.model_.Ped(a.Int(0));
        return p && p->present ? p : nullptr;
    }

    static R GameTimer(EveningHost& h, const NativeArgs&) { return R::Int(h.gameTime); }
    static R GetPlayerPed(EveningHost&, const NativeArgs&) { return R::Int(PlayerHandle); }
    static R GetPlayerId(EveningHost&, const NativeArgs&) { return R::Int(GameModel::PlayerIdValue); }
    static R HashName(EveningHost& h, const NativeArgs& a) { return R::Int(static_cast<int32_t>(h.HashOf(a.Str(0)))); }
    static R RandomInt(EveningHost& h, const NativeArgs& a) { return R::Int(h.model_.DrawGameInt(a.Int(0), a.Int(1))); }

    static R PedDrunkenness(EveningHost& h, const NativeArgs& a) {
        // The player is answered from the model before any presence test.
        if (a.Int(0) == PlayerHandle) return R::Float(h.model_.PlayerDrunkenness());
        const PedState* p = Present(h, a);
        return R::Float(p ? p->drunkenness : 0.0f);
    }
    static R PedHasModel(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        return R::Int(p && p->model == static_cast<uint32_t>(a.Int(1)) ? 1 : 0);
    }
    static R PedStateA(EveningHost& h, const NativeArgs& a) {  // busy with an interaction: seated at a table
        const PedState* p = Present(h, a);
        if (!p) return R::Int(0);
        // For the player, being seated follows the plan's current activity. For a bystander it
        // follows its seated flag. In both cases being down wins.
        if (h.model_.IsPlayer(*p))
            return R::Int(h.model_.CurrentActivity() == Activity::Seated && !h.model_.Down(*p) ? 1 : 0);
        return R::Int(p->seated && !h.model_.Down(*p) ? 1 : 0);
    }
    static R PedStateB(EveningHost& h, const NativeArgs& a) {  // ragdolling: on the ground after a fall
        const PedState* p = Present(h, a);
        return R::Int(p && h.model_.Down(*p) ? 1 : 0);
    }
    static R PedStateC(EveningHost& h, const NativeArgs& a) {  // getting up after a fall
        const PedState* p = Present(h, a);
        return R::Int(p && h.model_.GettingUp(*p) ? 1 : 0);
    }
    static R PedStateD(EveningHost& h, const NativeArgs& a) {  // swimming
        // Only the player ever swims. A bystander, present or not, answers 0.
        const PedState* p = h.model_.Ped(a.Int(0));
        return R::Int(p && h.model_.IsPlayer(*p) && h.model_.CurrentActivity() == Activity::Swimming ? 1 : 0);
    }
    static R PedStateE(EveningHost& h, const NativeArgs& a) {  // still in the air at the start of a fall
        const PedState* p = Present(h, a);
        // With airborneSeconds 0.5 a fall counts as in the air for its first 500 ms.
        const int64_t air = static_cast<int64_t>(h.model_.Plan().world.airborneSeconds * 1000);
        return R::Int(p && h.model_.Down(*p) && h.model_.NowMs() - p->fallStartMs < air ? 1 : 0);
    }
    static R PedIsRiding(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        if (!p) return R::Int(0);
        if (h.model_.IsPlayer(*p)) return R::Int(h.model_.PlayerRiding() ? 1 : 0);
        // A bystander stops riding while it is down or getting up.
        return R::Int(p->riding && !h.model_.Down(*p) && !h.model_.GettingUp(*p) ? 1 : 0);
    }
    static R PedIsRunningA(EveningHost& h, const NativeArgs& a) {  // sprinting
        // Bystanders never sprint.
        const PedState* p = h.model_.Ped(a.Int(0));
        if (p && h.model_.IsPlayer(*p)) return R::Int(h.model_.PlayerSprinting() ? 1 : 0);
        return R::Int(0);
    }
    static R PedIsRunningB(EveningHost& h, const NativeArgs& a) {  // running
        const PedState* p = h.model_.Ped(a.Int(0));
        if (p && h.model_.IsPlayer(*p)) return R::Int(h.model_.PlayerRunning() ? 1 : 0);
        // A bystander runs only when it is present, flagged running and actually moving.
        return R::Int(p && p->present && p->running && p->speed > 0 ? 1 : 0);
    }
    static R PedSpeed(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        return R::Float(p ? p->speed : 0.0f);
    }
    static R PedStateQuery(EveningHost& h, const NativeArgs& a) {  // lost footing: the game's own stumble has the ped
        // Only the player ever stumbles.
        return R::Int(a.Int(0) == PlayerHandle && h.model_.PlayerStumbling() ? 1 : 0);
    }
    static R RemoveFromRoster(EveningHost& h, const NativeArgs& a) {  // the ped is gone from the world
        // The inverse of presence: 1 once the ped is gone or unknown.
        return R::Int(Present(h, a) ? 0 : 1);
    }

    static R IsSuspended(EveningHost& h, const NativeArgs&) {
        return R::Int(h.model_.CurrentActivity() == Activity::Paused ? 1 : 0);
    }
    static R IsMissionActive(EveningHost& h, const NativeArgs&) {
        return R::Int(h.model_.CurrentActivity() == Activity::Mission ? 1 : 0);
    }
    static R PlayerReadyA(EveningHost& h, const NativeArgs& a) {  // the player has control
        // Control is lost only in cutscenes, and only for the player's own id.
        return R::Int(a.Int(0) == GameModel::PlayerIdValue && h.model_.CurrentActivity() != Activity::Cutscene ? 1 : 0);
    }
    static R PlayerReadyB(EveningHost& h, const NativeArgs&) {  // a cutscene holds the screen
        return R::Int(h.model_.CurrentActivity() == Activity::Cutscene ? 1 : 0);
    }

    static R PedAtPosition(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        if (!p) return R::Int(0);
        float pos[3];
        h.model_.PedPosition(*p, pos);
        // A box test: each axis is compared against its own half-size from arguments 4 to 6, and a
        // half-size of 0 needs an exact match.
        const bool at = std::fabs(pos[0] - a.Float(1)) <= a.Float(4) && std::fabs(pos[1] - a.Float(2)) <= a.Float(5) &&
                        std::fabs(pos[2] - a.Float(3)) <= a.Float(6);
        return R::Int(at ? 1 : 0);
    }
    static R PlaceIdOfPed(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        if (!p) return R::Int(0);
        // The player's place comes from the model directly; bystanders are looked up by their
        // position.
        if (h.model_.IsPlayer(*p)) return R::Int(h.model_.PlayerPlace());
        float pos[3];
        h.model_.PedPosition(*p, pos);
        return R::Int(h.model_.PlaceAt(pos[0], pos[1], pos[2]));
    }
    static R PlaceIdAt(EveningHost& h, const NativeArgs& a) {
        return R::Int(h.model_.PlaceAt(a.Float(0), a.Float(1), a.Float(2)));
    }
    static R PedPosition(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        if (!p) return R::Position(0, 0, 0);
        float pos[3];
        h.model_.PedPosition(*p, pos);
        return R::Position(pos[0], pos[1], pos[2]);
    }
    static R OffsetFromPed(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        if (!p) return R::Position(0, 0, 0);
        float pos[3];
        h.model_.PedPosition(*p, pos);
        // x to the ped's right, y ahead of it.
        const float heading = h.model_.IsPlayer(*p) ? h.model_.PlayerHeading() : 0.0f;
        const float c = std::cos(heading), s = std::sin(heading);
        const float ox = a.Float(1), oy = a.Float(2);
        return R::Position(pos[0] + oy * c + ox * s, pos[1] + oy * s - ox * c, pos[2] + a.Float(3));
    }
    static R GroundHeight(EveningHost& h, const NativeArgs& a) {
        // Writes the height only when the script passed a place for it, and always reports
        // success.
        if (float* out = a.OutFloat(3)) *out = h.model_.GroundAt(a.Float(0), a.Float(1), a.Float(2));
        return R::Int(1);
    }
    static R Distance(EveningHost&, const NativeArgs& a) {
        // Worked in double, then narrowed to float for the answer.
        const double dx = a.Float(3) - a.Float(0), dy = a.Float(4) - a.Float(1), dz = a.Float(5) - a.Float(2);
        return R::Float(static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)));
    }

    static R ControlActive(EveningHost& h, const NativeArgs& a) {
        const Activity activity = h.model_.CurrentActivity();
        // No control while paused, in a cutscene or while the player is down.
        const bool control = activity != Activity::Paused && activity != Activity::Cutscene && !h.model_.PlayerDown();
        const bool moving = h.model_.PlayerPed().speed > 0.0f;
        const uint32_t input = static_cast<uint32_t>(a.Int(1));
        // Only pad 0 is answered. The down input and any unknown input answer 0.
        if (!control || a.Int(0) != 0) return R::Int(0);
        if (input == h.inputUp_) return R::Int(moving ? 1 : 0);
        if (input == h.inputLeft_) return R::Int(moving && h.model_.TurningLeft() ? 1 : 0);
        if (input == h.inputRight_) return R::Int(moving && h.model_.TurningRight() ? 1 : 0);
        return R::Int(0);
    }
    static R ApplyForce(EveningHost& h, const NativeArgs&) {
        // Pushes and the following stubs only count their calls for the summary; nothing in the
        // model changes.
        ++h.log_.Counts().pushes;
        return R{};
    }
    static R SetFallPain(EveningHost&, const NativeArgs&) { return R{}; }
    static R StopScreenEffect(EveningHost& h, const NativeArgs&) {
        ++h.log_.Counts().screenEffectStops;
        return R{};
    }
    static R SaloonDining(EveningHost& h, const NativeArgs&) {
        ++h.log_.Counts().diningCalls;
        return R{};
    }
    static R SetVomitPose(EveningHost& h, const NativeArgs& a) {
        // Only calls with a non-zero second argument are counted.
        if (a.Int(1) != 0) ++h.log_.Counts().vomitPoseCalls;
        return R{};
    }
    static R SetPedSwitchOn(EveningHost& h, const NativeArgs& a) {
        PedState* p = PresentToChange(h, a);
        if (!p) return R{};
        // Logged before the model changes, so the log sees the ped's old state.
        h.log_.OnPedSwitch(*p, a.Int(1));
        h.model_.SetPedSwitch(*p, a.Int(1));
        return R{};
    }

    static R PedIsSpeaking(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        return R::Int(p && p->speakingUntilMs > h.model_.NowMs() ? 1 : 0);
    }
    static R SpeechTestA(EveningHost& h, const NativeArgs& a) {  // the ped can talk: it exists and is on its feet
        const PedState* p = Present(h, a);
        return R::Int(p && !h.model_.Down(*p) ? 1 : 0);
    }
    static R SpeechTestB(EveningHost& h, const NativeArgs& a) {  // the ped is already saying something
        const PedState* p = Present(h, a);
        return R::Int(p && p->speakingUntilMs > h.model_.NowMs() ? 1 : 0);
    }
    static R PlaySpeechLine(EveningHost& h, const NativeArgs& a) {
        h.OnSpeech(a);
        return R{};
    }

    static R RequestAnimDict(EveningHost& h, const NativeArgs& a) {
        h.model_.RequestDictionary(a.Str(0));
        return R{};
    }
    static R AnimDictLoaded(EveningHost& h, const NativeArgs& a) {
        return R::Int(h.model_.DictionaryLoaded(a.Str(0)) ? 1 : 0);
    }
    static R PlayAnim(EveningHost& h, const NativeArgs& a) {
        h.OnPlayAnim(a);
        return R{};
    }
    static R IsPlayingAnim(EveningHost& h, const NativeArgs& a) {
        const PedState* p = Present(h, a);
        if (!p) return R::Int(0);
        return R::Int(h.model_.PlayingAnim(*p, a.Str(1), a.Str(2)) ? 1 : 0);
    }

    static R BeforeBarFall(EveningHost& h, const NativeArgs&) {
        h.log_.OnBeforeBarFall();
        return R{};
    }
    static R MakePedFall(EveningHost& h, const NativeArgs& a) {
        h.OnFall(a);
        // Reports 1 even when OnFall drops the call for a missing ped.
        return R::Int(1);
    }

    static R Unknown(EveningHost& h, const NativeArgs& a) {
        ++h.unknownCalls_;
        return h.StandInHost::Answer(a);
    }

    // An answer made in the host's result area itself (the script's calls: no copy on the way).
    // The arguments come in registers, so that the call to it can be the caller's last act. It is
    // reached only with as many slots as the native takes (`Slots`), so the answer's reads of its
    // arguments need no test of the count.
    using InPlaceAnswer = uint64_t* (*)(EveningHost&, uint64_t hash, const uint64_t* slots);
    template <R (*Answer)(EveningHost&, const NativeArgs&), int Slots>
    static uint64_t* InPlace(EveningHost& h, uint64_t hash, const uint64_t* slots) {
        // The previous answer is destroyed and the new one built in the same storage. The returned
        // pointer stays valid only until the next call overwrites it.
        h.result_.~NativeResult();
        new (&h.result_) NativeResult(Answer(h, NativeArgs{hash, slots, Slots}));
        return h.result_.slots;
    }

    // Where each native's answer is found: one slot per native, by a perfect hash found at compile
    // time (standin/hash_buckets.h). An empty slot answers as an unknown native, and so does a hash
    // that is not the one its slot holds.
    struct Route {
        // A default Route has hash 0 and slots −1, so no real call ever takes the in-place path
        // through an empty slot.
        uint64_t hash = 0;
        R (*answer)(EveningHost&, const NativeArgs&) = &Unknown;
        InPlaceAnswer inPlace = &InPlace<&Unknown, 0>;
        int32_t slots = -1;  // the native's argument slots
    };
    template <R (*Answer)(EveningHost&, const NativeArgs&), ResultKind Result, KindString Kinds>
    static constexpr Route Way(Native<Result, Kinds> native) {
        // The argument count is fixed by the native's kind string, so the count check at call time
        // is a single comparison.
        constexpr int slots = static_cast<int>(Kinds.size());
        return {native.hash, Answer, &InPlace<Answer, slots>, slots};
    }
    struct Routing {
        uint64_t multiplier = 0;
        std::array<Route, standin::HashBuckets> slots{};
        constexpr size_t SlotOf(uint64_t hash) const { return standin::HashBucket(hash, multiplier); }
    };

    static constexpr Routing MakeRouting() {
        namespace n = wm::native;
        const Route answers[] = {
            Way<&GameTimer>(n::GameTimer), Way<&GetPlayerPed>(n::GetPlayerPed),
            Way<&GetPlayerId>(n::GetPlayerId), Way<&HashName>(n::HashName),
            Way<&RandomInt>(n::RandomInt), Way<&PedDrunkenness>(n::PedDrunkenness),
            Way<&PedHasModel>(n::PedHasModel), Way<&PedStateA>(n::PedStateA),
            Way<&PedStateB>(n::PedStateB), Way<&PedStateC>(n::PedStateC),
            Way<&PedStateD>(n::PedStateD), Way<&PedStateE>(n::PedStateE),
            Way<&PedIsRiding>(n::PedIsRiding), Way<&PedIsRunningA>(n::PedIsRunningA),
            Way<&PedIsRunningB>(n::PedIsRunningB), Way<&PedSpeed>(n::PedSpeed),
            Way<&PedStateQuery>(n::PedStateQuery), Way<&RemoveFromRoster>(n::RemoveFromRoster),
            Way<&IsSuspended>(n::IsSuspended), Way<&IsMissionActive>(n::IsMissionActive),
            Way<&PlayerReadyA>(n::PlayerReadyA), Way<&PlayerReadyB>(n::PlayerReadyB),
            Way<&PedAtPosition>(n::PedAtPosition), Way<&PlaceIdOfPed>(n::PlaceIdOfPed),
            Way<&PlaceIdAt>(n::PlaceIdAt), Way<&PedPosition>(n::PedPosition),
            Way<&OffsetFromPed>(n::OffsetFromPed), Way<&GroundHeight>(n::GroundHeight),
            Way<&Distance>(n::Distance), Way<&ControlActive>(n::ControlActive),
            Way<&ApplyForce>(n::ApplyForce), Way<&SetFallPain>(n::SetFallPain),
            Way<&StopScreenEffect>(n::StopScreenEffect), Way<&SaloonDining>(n::SaloonDining),
            Way<&SetVomitPose>(n::SetVomitPose), Way<&SetPedSwitchOn>(n::SetPedSwitchOn),
            Way<&PedIsSpeaking>(n::PedIsSpeaking), Way<&SpeechTestA>(n::SpeechTestA),
            Way<&SpeechTestB>(n::SpeechTestB), Way<&PlaySpeechLine>(n::PlaySpeechLine),
            Way<&RequestAnimDict>(n::RequestAnimDict), Way<&AnimDictLoaded>(n::AnimDictLoaded),
            Way<&PlayAnim>(n::PlayAnim), Way<&IsPlayingAnim>(n::IsPlayingAnim),
            Way<&BeforeBarFall>(n::BeforeBarFall), Way<&MakePedFall>(n::MakePedFall),
        };
        uint64_t hashes[std::size(answers)] = {};
        for (size_t i = 0; i < std::size(answers); ++i) hashes[i] = answers[i].hash;
        Routing routing;
        // Chooses a multiplier under which the listed hashes fall into distinct buckets, so each
        // bucket holds at most one route.
        routing.multiplier = standin::SeparatingMultiplier(hashes);
        for (const Route& r : answers) routing.slots[routing.SlotOf(r.hash)] = r;
        return routing;
    }
    static const Routing Routes;
};

// Built once by the compiler; no table work is done at run time.
constexpr EveningHost::Natives::Routing EveningHost::Natives::Routes = EveningHost::Natives::MakeRouting();

NativeResult EveningHost::Answer(const NativeArgs& a) {
    // Captured before routing, so unknown natives are recorded as well.
    if (capture_) Capture(a);
    const Natives::Route& route = Natives::Routes.slots[Natives::Routes.SlotOf(a.hash)];
    // A foreign hash can land in an occupied bucket; the stored hash tells them apart.
    if (route.hash != a.hash) return Natives::Unknown(*this, a);
    return route.answer(*this, a);
}

// The script's calls: as Answer, with the answer made in the result area itself.
uint64_t* EveningHost::AnswerCall(const NativeArgs& a) {
    const Natives::Route& route = Natives::Routes.slots[Natives::Routes.SlotOf(a.hash)];
    if (capture_ || nullResultPointer || route.hash != a.hash || route.slots != a.count) return StandInHost::AnswerCall(a);  // as any stand-in host answers
    return route.inPlace(*this, a.hash, a.slots);
}

// The script's calls, whole: from the script's slots straight to the native's answer when nothing
// else is asked of the call.
uint64_t* EveningHost::CallWhole(void* self, uint64_t hash, const uint64_t* slots, int32_t count) {
    // self is the pointer registered in LoadScriptBeside, so the cast must go through StandInHost
    // first.
    auto& h = static_cast<EveningHost&>(*static_cast<StandInHost*>(self));
    const Natives::Route& route = Natives::Routes.slots[Natives::Routes.SlotOf(hash)];
    // straight_ is only as fresh as its last NoteStraightCalls.
    if (route.hash != hash || route.slots != count || !h.straight_) return h.NativeCallWhole(hash, slots, count);
    // The direct way counts its own call, as it skips NativeCallWhole.
    ++h.nativeCallCount;
    return route.inPlace(h, hash, slots);
}

// Whether the script's calls may go straight to their answers: nothing to record, check, layer or
// capture, and a result area to answer in. Looked at once a pass, not at every call; a call made
// from outside the script (a test asking the world between passes) is answered the same way.
void EveningHost::NoteStraightCalls() {
    // Recomputed in Begin, around each Step's Advance, and when capture changes. A flag changed in
    // the middle of a pass takes effect at the next of these.
    straight_ = !recording && !checkCalls && !layer && !capture_ && !nullResultPointer;
}

void EveningHost::Capture(const NativeArgs& a) {
    // At most 14 slots are kept. A longer call is stored with its count cut to 14.
    CapturedCall c{a.hash, static_cast<uint8_t>(std::min(a.count, 14)), {}};
    for (int i = 0; i < c.count; ++i) c.slots[static_cast<size_t>(i)] = a.slots[i];
    capture_->push_back(c);
}

// A fall is recognised before the model puts the ped down: its situation is how the player was
// moving when the request came.
void EveningHost::OnFall(const NativeArgs& a) {
    // The pending bar-fall mark is taken first, so it is used up even when the ped is missing.
    const bool bar = log_.TakeBarFall();
    GameModel::PedState* p = model_.Ped(a.Int(0));
    if (!p || !p->present) return;
    const int32_t first = a.Int(1), second = a.Int(2);
    // How long the ped stays down is drawn from the two arguments, then logged before the model
    // puts the ped down.
    const int64_t stay = model_.DrawStayDown(first, second);
    log_.OnFall(*p, bar, first, second, stay);
    model_.Fall(*p, stay);
}

void EveningHost::OnSpeech(const NativeArgs& a) {
    GameModel::PedState* p = model_.Ped(a.Int(0));
    // The second argument is the address of a record whose first two words point to the line and
    // to the voice. A null record drops the call.
    const auto* record = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(a.Raw(1)));
    if (!p || !p->present || !record) return;
    const char* line = reinterpret_cast<const char*>(static_cast<uintptr_t>(record[0]));
    const char* voice = reinterpret_cast<const char*>(static_cast<uintptr_t>(record[1]));
    // The line's kind is worked out once and handed to both the log and the model.
    const LineKind kind = ClassifyLine(line);
    log_.OnLine(*p, line, voice, kind);
    model_.Speak(*p, kind);
}

void EveningHost::OnPlayAnim(const NativeArgs& a) {
    GameModel::PedState* p = model_.Ped(a.Int(0));
    if (!p || !p->present) return;
    // The arguments used are the dictionary in 1, the animation name in 2 and the duration in 5.
    // The model reports whether the dictionary was loaded, and the log keeps that.
    const char* dictionary = a.Str(1);
    const int32_t duration = a.Int(5);
    const bool loaded = model_.PlayAnim(*p, dictionary, a.Str(2), duration);
    log_.OnPlayAnim(*p, dictionary, duration, loaded);
}

void LoadScriptBeside(standin::StandInHost& host) {
    // Set before loading, so the script's very first calls already go to this host.
    WholeNativeCalls = {host.wholeCalls, &host};
    standin::LoadLinkedScript(host);
}

void UnloadScriptBeside(standin::StandInHost& host) {
    standin::UnloadLinkedScript(host);
    // Cleared only after the script is unloaded, so no call can reach a host that is gone.
    WholeNativeCalls = {};
}

}  // namespace wm::sim
