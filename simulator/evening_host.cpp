#include "simulator/evening_host.h"

#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "host/natives.h"

namespace wm::sim {

namespace {

constexpr int64_t KeyRepeatMs = 500;

}  // namespace

EveningHost::EveningHost(const EveningPlan& plan) : model_(plan, globals[DrunkLevelGlobalIndex]), log_(model_) {
    recording = false;
    const int rate = std::max(1, plan.world.passRate);
    totalPasses_ = plan.durationMs * rate / 1000;
    globals[ClearedGlobalIndex] = 0;

    inputLeft_ = NameHash("INPUT_MOVE_LEFT_ONLY");
    inputRight_ = NameHash("INPUT_MOVE_RIGHT_ONLY");
    inputUp_ = NameHash("INPUT_MOVE_UP_ONLY");
    inputDown_ = NameHash("INPUT_MOVE_DOWN_ONLY");
}

EveningHost::~EveningHost() = default;

void EveningHost::Begin() {
    singKey_ = GENERAL.SING_KEY;
    UpdatePresence();
    if (!model_.Plan().segments.empty()) StartSegment(0);
}

// ---------------------------------------------------------------------------------------------
// Time

bool EveningHost::Step() {
    if (Done()) return false;
    const int rate = std::max(1, model_.Plan().world.passRate);
    NoteScriptWrites();  // anything written into the global between passes counts as well
    Advance(pass_ * 1000 / rate);
    const int64_t now = model_.NowMs();
    gameTime = static_cast<int32_t>(static_cast<uint32_t>(startGameTime_) + static_cast<uint32_t>(now));
    tickCount = startTick_ + static_cast<uint32_t>(now);
    Tick();
    NoteScriptWrites();
    ++pass_;
    return true;
}

void EveningHost::Advance(int64_t now) {
    const int64_t dt = model_.MoveClock(now);
    while (model_.NextSegmentDue()) StartSegment(model_.SegmentIndex() + 1);
    while (const Drink* drink = model_.TakeDueDrink()) log_.OnDrink(drink->amount);
    PressKeys(now);
    if (now % 1000 < dt || pass_ == 0) UpdatePresence();
    model_.Advance(dt);
    log_.AfterAdvance(now, dt, model_.DrunkLevel());
}

void EveningHost::StartSegment(size_t index) {
    model_.StartSegment(index);
    log_.OnActivity(model_.Plan().segments[index]);
}

// The singing key: pressed, auto-repeated while held, released.
void EveningHost::PressKeys(int64_t now) {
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
    while (nextPress_ < presses.size() && presses[nextPress_].atMs <= now) {
        const KeyPress& press = presses[nextPress_++];
        const bool delivered = singKey_ >= 0 && singKey_ < 255;
        if (delivered) {
            SendKey(static_cast<uint32_t>(singKey_), false);
            keyReleaseMs_ = now + std::max<int64_t>(press.holdMs, 1);
            nextRepeatMs_ = now + KeyRepeatMs;
        }
        log_.OnKeyPress(press.holdMs, singKey_, delivered);
    }
}

// The host's ped list: the player and the bystanders present.
void EveningHost::UpdatePresence() {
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

uint32_t EveningHost::HashOf(const char* name) {
    if (!name) return NameHash("");
    HashEntry& e = hashCache_[(reinterpret_cast<uintptr_t>(name) >> 3) % hashCache_.size()];
    if (e.ptr == name && e.text == name) return e.hash;
    e.ptr = name;
    e.text = name;
    e.hash = NameHash(name);
    return e.hash;
}

// ---------------------------------------------------------------------------------------------
// The natives

NativeResult EveningHost::Answer(const NativeArgs& a) {
    if (capture_) {
        CapturedCall c{a.hash, static_cast<uint8_t>(std::min(a.count, 14)), {}};
        for (int i = 0; i < c.count; ++i) c.slots[static_cast<size_t>(i)] = a.slots[i];
        capture_->push_back(c);
    }
    using R = NativeResult;
    using PedState = GameModel::PedState;
    namespace n = wm::native;
    constexpr int32_t PlayerHandle = GameModel::PlayerHandle;
    const int64_t nowMs = model_.NowMs();
    const Activity activity = model_.CurrentActivity();
    switch (a.hash) {
        case n::GameTimer: return R::Int(gameTime);
        case n::GetPlayerPed: return R::Int(PlayerHandle);
        case n::GetPlayerId: return R::Int(GameModel::PlayerIdValue);
        case n::HashName: return R::Int(static_cast<int32_t>(HashOf(a.Str(0))));
        case n::RandomInt: return R::Int(model_.DrawGameInt(a.Int(0), a.Int(1)));

        case n::PedDrunkenness: {
            if (a.Int(0) == PlayerHandle) return R::Float(model_.PlayerDrunkenness());
            const PedState* p = model_.Ped(a.Int(0));
            return R::Float(p && p->present ? p->drunkenness : 0.0f);
        }
        case n::PedHasModel: {
            const PedState* p = model_.Ped(a.Int(0));
            return R::Int(p && p->present && p->model == static_cast<uint32_t>(a.Int(1)) ? 1 : 0);
        }
        case n::PedStateA: {  // busy with an interaction: seated at a table
            const PedState* p = model_.Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            if (model_.IsPlayer(*p)) return R::Int(activity == Activity::Seated && !model_.Down(*p) ? 1 : 0);
            return R::Int(p->seated && !model_.Down(*p) ? 1 : 0);
        }
        case n::PedStateB: {  // ragdolling: on the ground after a fall
            const PedState* p = model_.Ped(a.Int(0));
            return R::Int(p && p->present && model_.Down(*p) ? 1 : 0);
        }
        case n::PedStateC: {  // getting up after a fall
            const PedState* p = model_.Ped(a.Int(0));
            return R::Int(p && p->present && model_.GettingUp(*p) ? 1 : 0);
        }
        case n::PedStateD: {  // swimming
            const PedState* p = model_.Ped(a.Int(0));
            return R::Int(p && model_.IsPlayer(*p) && activity == Activity::Swimming ? 1 : 0);
        }
        case n::PedStateE: {  // still in the air at the start of a fall
            const PedState* p = model_.Ped(a.Int(0));
            const int64_t air = static_cast<int64_t>(model_.Plan().world.airborneSeconds * 1000);
            return R::Int(p && p->present && model_.Down(*p) && nowMs - p->fallStartMs < air ? 1 : 0);
        }
        case n::PedIsRiding: {
            const PedState* p = model_.Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            if (model_.IsPlayer(*p)) return R::Int(model_.PlayerRiding() ? 1 : 0);
            return R::Int(p->riding && !model_.Down(*p) && !model_.GettingUp(*p) ? 1 : 0);
        }
        case n::PedIsRunningA: {  // sprinting
            const PedState* p = model_.Ped(a.Int(0));
            if (p && model_.IsPlayer(*p)) return R::Int(model_.PlayerSprinting() ? 1 : 0);
            return R::Int(0);
        }
        case n::PedIsRunningB: {  // running
            const PedState* p = model_.Ped(a.Int(0));
            if (p && model_.IsPlayer(*p)) return R::Int(model_.PlayerRunning() ? 1 : 0);
            return R::Int(p && p->present && p->running && p->speed > 0 ? 1 : 0);
        }
        case n::PedSpeed: {
            const PedState* p = model_.Ped(a.Int(0));
            return R::Float(p && p->present ? p->speed : 0.0f);
        }
        case n::PedStateQuery:  // lost footing: the game's own stumble has the ped
            return R::Int(a.Int(0) == PlayerHandle && model_.PlayerStumbling() ? 1 : 0);
        case n::RemoveFromRoster: {  // the ped is gone from the world
            const PedState* p = model_.Ped(a.Int(0));
            return R::Int(p && p->present ? 0 : 1);
        }

        case n::IsSuspended: return R::Int(activity == Activity::Paused ? 1 : 0);
        case n::IsMissionActive: return R::Int(activity == Activity::Mission ? 1 : 0);
        case n::PlayerReadyA:  // the player has control
            return R::Int(a.Int(0) == GameModel::PlayerIdValue && activity != Activity::Cutscene ? 1 : 0);
        case n::PlayerReadyB:  // a cutscene holds the screen
            return R::Int(activity == Activity::Cutscene ? 1 : 0);

        case n::PedAtPosition: {
            const PedState* p = model_.Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            float pos[3];
            model_.PedPosition(*p, pos);
            const bool at = std::fabs(pos[0] - a.Float(1)) <= a.Float(4) && std::fabs(pos[1] - a.Float(2)) <= a.Float(5) &&
                            std::fabs(pos[2] - a.Float(3)) <= a.Float(6);
            return R::Int(at ? 1 : 0);
        }
        case n::PlaceIdOfPed: {
            const PedState* p = model_.Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            if (model_.IsPlayer(*p)) return R::Int(model_.PlayerPlace());
            float pos[3];
            model_.PedPosition(*p, pos);
            return R::Int(model_.PlaceAt(pos[0], pos[1], pos[2]));
        }
        case n::PlaceIdAt: return R::Int(model_.PlaceAt(a.Float(0), a.Float(1), a.Float(2)));
        case n::PedPosition: {
            const PedState* p = model_.Ped(a.Int(0));
            if (!p || !p->present) return R::Position(0, 0, 0);
            float pos[3];
            model_.PedPosition(*p, pos);
            return R::Position(pos[0], pos[1], pos[2]);
        }
        case n::OffsetFromPed: {
            const PedState* p = model_.Ped(a.Int(0));
            if (!p || !p->present) return R::Position(0, 0, 0);
            float pos[3];
            model_.PedPosition(*p, pos);
            // x to the ped's right, y ahead of it.
            const float h = model_.IsPlayer(*p) ? model_.PlayerHeading() : 0.0f;
            const float c = std::cos(h), s = std::sin(h);
            const float ox = a.Float(1), oy = a.Float(2);
            return R::Position(pos[0] + oy * c + ox * s, pos[1] + oy * s - ox * c, pos[2] + a.Float(3));
        }
        case n::GroundHeight: {
            if (float* out = a.OutFloat(3)) *out = model_.GroundAt(a.Float(0), a.Float(1), a.Float(2));
            return R::Int(1);
        }
        case n::Distance: {
            const double dx = a.Float(3) - a.Float(0), dy = a.Float(4) - a.Float(1), dz = a.Float(5) - a.Float(2);
            return R::Float(static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)));
        }

        case n::ControlActive: {
            const bool control = activity != Activity::Paused && activity != Activity::Cutscene && !model_.PlayerDown();
            const bool moving = model_.PlayerPed().speed > 0.0f;
            const uint32_t input = static_cast<uint32_t>(a.Int(1));
            if (!control || a.Int(0) != 0) return R::Int(0);
            if (input == inputUp_) return R::Int(moving ? 1 : 0);
            if (input == inputLeft_) return R::Int(moving && model_.TurningLeft() ? 1 : 0);
            if (input == inputRight_) return R::Int(moving && model_.TurningRight() ? 1 : 0);
            return R::Int(0);
        }
        case n::ApplyForce: ++log_.Counts().pushes; return R{};
        case n::SetFallPain: return R{};
        case n::StopScreenEffect: ++log_.Counts().screenEffectStops; return R{};
        case n::SaloonDining: ++log_.Counts().diningCalls; return R{};
        case n::SetVomitPose: if (a.Int(1) != 0) ++log_.Counts().vomitPoseCalls; return R{};
        case n::SetPedSwitchOn: {
            PedState* p = model_.Ped(a.Int(0));
            if (!p || !p->present) return R{};
            log_.OnPedSwitch(*p, a.Int(1));
            model_.SetPedSwitch(*p, a.Int(1));
            return R{};
        }

        case n::PedIsSpeaking: {
            const PedState* p = model_.Ped(a.Int(0));
            return R::Int(p && p->present && p->speakingUntilMs > nowMs ? 1 : 0);
        }
        case n::SpeechTestA: {  // the ped can talk: it exists and is on its feet
            const PedState* p = model_.Ped(a.Int(0));
            return R::Int(p && p->present && !model_.Down(*p) ? 1 : 0);
        }
        case n::SpeechTestB: {  // the ped is already saying something
            const PedState* p = model_.Ped(a.Int(0));
            return R::Int(p && p->present && p->speakingUntilMs > nowMs ? 1 : 0);
        }
        case n::PlaySpeechLine: OnSpeech(a); return R{};

        case n::RequestAnimDict: model_.RequestDictionary(a.Str(0)); return R{};
        case n::AnimDictLoaded: return R::Int(model_.DictionaryLoaded(a.Str(0)) ? 1 : 0);
        case n::PlayAnim: OnPlayAnim(a); return R{};
        case n::IsPlayingAnim: {
            const PedState* p = model_.Ped(a.Int(0));
            if (!p || !p->present) return R::Int(0);
            return R::Int(model_.PlayingAnim(*p, a.Str(1), a.Str(2)) ? 1 : 0);
        }

        case n::BeforeBarFall: log_.OnBeforeBarFall(); return R{};
        case n::MakePedFall: OnFall(a); return R::Int(1);

        default:
            ++unknownCalls_;
            return StandInHost::Answer(a);
    }
}

// A fall is recognised before the model puts the ped down: its situation is how the player was
// moving when the request came.
void EveningHost::OnFall(const NativeArgs& a) {
    const bool bar = log_.TakeBarFall();
    GameModel::PedState* p = model_.Ped(a.Int(0));
    if (!p || !p->present) return;
    const int32_t first = a.Int(1), second = a.Int(2);
    const int64_t stay = model_.DrawStayDown(first, second);
    log_.OnFall(*p, bar, first, second, stay);
    model_.Fall(*p, stay);
}

void EveningHost::OnSpeech(const NativeArgs& a) {
    GameModel::PedState* p = model_.Ped(a.Int(0));
    const auto* record = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(a.Raw(1)));
    if (!p || !p->present || !record) return;
    const char* line = reinterpret_cast<const char*>(static_cast<uintptr_t>(record[0]));
    const char* voice = reinterpret_cast<const char*>(static_cast<uintptr_t>(record[1]));
    const LineKind kind = ClassifyLine(line);
    log_.OnLine(*p, line, voice, kind);
    model_.Speak(*p, kind);
}

void EveningHost::OnPlayAnim(const NativeArgs& a) {
    GameModel::PedState* p = model_.Ped(a.Int(0));
    if (!p || !p->present) return;
    const char* dictionary = a.Str(1);
    const int32_t duration = a.Int(5);
    const bool loaded = model_.PlayAnim(*p, dictionary, a.Str(2), duration);
    log_.OnPlayAnim(*p, dictionary, duration, loaded);
}

}  // namespace wm::sim
