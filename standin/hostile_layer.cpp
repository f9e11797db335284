/*
 * Either passes each native call through to the host's answer or replaces it with trouble drawn
 * from one seeded generator. Answer checks the failure countdown first, and a due or persisting
 * failure overrides the mask. Otherwise only natives flagged in the mask, which is indexed by
 * catalog position, get trouble. TroubleAnswer shapes that trouble by native, then by result kind.
 * TroubleGlobals and TroubleTimer use the same generator to change the host's own values between
 * ticks, so one seed fixes the whole sequence.
 */
#include "standin/hostile_layer.h"

#include "host/natives.h"

namespace wm::standin {

namespace {

namespace n = wm::native;

// By hash, not by address: under Wine the host's code in the stand-in DLL finds a native in the
// DLL's copy of the catalog, while this layer may be built into the program, with its own copy.
size_t CatalogIndex(const NativeInfo& info) {
    // Linear scan by hash; a hash not in the catalog gives all.size(), which Flagged's bound check
    // reads as not flagged.
    const auto all = AllNatives();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].hash == info.hash) return i;
    return all.size();
}

// Low 32 bits of slot 0 read as signed: a slot holding 0x1FFFFFFFF gives -1.
int32_t IntOf(const NativeResult& r) { return static_cast<int32_t>(static_cast<uint32_t>(r.slots[0])); }

}  // namespace

// One mask byte per catalog entry, all zero, so no native misbehaves until Misbehave or
// MisbehaveAll.
HostileLayer::HostileLayer(uint64_t seed, const TroubleTables& tables)
    : trouble_(seed, tables), misbehaves_(AllNatives().size(), 0) {}

void HostileLayer::Misbehave(uint64_t hash, bool on) {
    // A hash the catalog does not know is ignored.
    if (const NativeInfo* info = FindNative(hash)) misbehaves_.at(CatalogIndex(*info)) = on ? 1 : 0;
}

bool HostileLayer::Flagged(const NativeInfo& info) const {
    const size_t i = CatalogIndex(info);
    return i < misbehaves_.size() && misbehaves_[i] != 0;
}

void HostileLayer::MisbehaveAll(bool on) { misbehaves_.assign(misbehaves_.size(), on ? 1 : 0); }

bool HostileLayer::Misbehaves(uint64_t hash) const {
    const NativeInfo* info = FindNative(hash);
    return info && Flagged(*info);
}

// A count of zero or less means no failure is due. Clearing failingOn_ also ends a persistent
// failure, which is how StopFailing works. FailCall(3): calls one and two pass, and the third
// brings the count to 0 and fails.
void HostileLayer::FailCall(int64_t n, Failure how, bool persist) {
    countdown_ = n > 0 ? n : 0;
    how_ = how;
    persist_ = persist;
    failingOn_ = false;
}

void HostileLayer::StopFailing() { FailCall(0); }

NativeResult HostileLayer::Answer(StandInHost& host, const NativeArgs& args, const NativeInfo* info,
                                  bool& nullResult) {
    bool fail = failingOn_;
    // The count only runs while no persistent failure is on. Once it is reached with persist,
    // every later call fails until FailCall is called again.
    if (!fail && countdown_ > 0 && --countdown_ == 0) {
        fail = true;
        failingOn_ = persist_;
    }
    if (fail) {
        ++failed_;
        if (how_ == Failure::NullResult) {
            nullResult = true;
            // The host still answers, so the underlying call is recorded even though the script
            // gets no result area.
            return host.Answer(args);
        }
        // A native missing from the catalog gets a placeholder with integer result kind, so its
        // trouble is an integer answer.
        const NativeInfo unknown{args.hash, "?", "", 'i'};
        return TroubleAnswer(host, info ? *info : unknown, args);
    }
    if (!info || !Flagged(*info)) return host.Answer(args);
    // Flagged natives sometimes withhold the result area as well as answering trouble.
    if (trouble_.Chance(40)) nullResult = true;
    return TroubleAnswer(host, *info, args);
}

NativeResult HostileLayer::TroubleAnswer(StandInHost& host, const NativeInfo& info, const NativeArgs& a) {
    Trouble& t = trouble_;
    const uint64_t hash = info.hash;
    if (hash == n::GameTimer) {
        // The shift goes into the host's timer itself, so the answer, and later calls, see the
        // jumped time; unsigned addition wraps instead of overflowing.
        if (t.Chance(40)) host.gameTime = static_cast<int32_t>(static_cast<uint32_t>(host.gameTime) + t.Int());
        return host.Answer(a);
    }
    if (hash == n::GetPlayerPed) {
        const int32_t player = IntOf(host.Answer(a));
        return NativeResult::Int(t.Chance(64) ? t.Handle(player) : player);
    }
    if (hash == n::GetPlayerId) {
        const int32_t id = IntOf(host.Answer(a));
        return NativeResult::Int(t.Chance(16) ? static_cast<int32_t>(t.Int()) : id);
    }
    if (hash == n::IsSuspended || hash == n::IsMissionActive || hash == n::PlayerReadyB)
        return NativeResult::Int(t.Chance(8) ? static_cast<int32_t>(t.Int()) : 0);
    // Setting bit 0 keeps trouble non-zero, so this gate mostly answers yes.
    if (hash == n::PlayerReadyA) return NativeResult::Int(t.Chance(8) ? 0 : static_cast<int32_t>(t.Int() | 1u));
    if (hash == n::PedHasModel) return NativeResult::Int(t.Chance(256) ? static_cast<int32_t>(t.Int()) : 0);
    if (hash == n::PedStateA || hash == n::PedStateB || hash == n::PedStateC || hash == n::PedStateD ||
        hash == n::PedStateE || hash == n::PedIsRiding || hash == n::PedIsRunningA || hash == n::PedIsRunningB ||
        hash == n::PedStateQuery || hash == n::RemoveFromRoster || hash == n::PedIsSpeaking)
        return NativeResult::Int(t.Chance(pedTestOdds) ? static_cast<int32_t>(t.Int()) : 0);
    if (hash == n::PedDrunkenness) return NativeResult::Float(t.Chance(3) ? t.Float() : t.Between(0.3f, 1.05f));
    // Only half of the calls take this branch; the rest fall through to integer trouble of any
    // value.
    if (hash == n::RandomInt && t.Chance(2)) {
        // In range (the range itself may be upside down).
        const int64_t lo = a.Int(0), hi = a.Int(1);
        if (hi < lo) return NativeResult::Int(static_cast<int32_t>(lo));
        // The span is computed in 64 bits, so the full range −2147483648..2147483647 (span 2^32)
        // does not overflow. With lo 5 and hi 7, the span is 3 and answers are 5 to 7.
        return NativeResult::Int(static_cast<int32_t>(lo + static_cast<int64_t>(t.Bits() % static_cast<uint64_t>(hi - lo + 1))));
    }
    // After the optional write, this falls through to the result-kind trouble below.
    if (hash == n::GroundHeight) {
        // Sometimes a hostile height, sometimes nothing written at all (no ground).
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
            // Every slot past the first also carries garbage.
            r.slots[1] = t.Bits();
            r.slots[2] = t.Bits();
            break;
        }
    }
    return r;
}

void HostileLayer::TroubleGlobals(StandInHost& host) {
    // Assigned on every call, so each tick decides afresh whether the global pointer is null.
    host.nullGlobalPointer = trouble_.Chance(20);
    if (trouble_.Chance(4)) host.globals[DrunkLevelGlobalIndex] = trouble_.Global();
    if (trouble_.Chance(10)) host.globals[ClearedGlobalIndex] = trouble_.Global();
}

void HostileLayer::TroubleTimer(StandInHost& host) {
    Trouble& t = trouble_;
    uint32_t time = static_cast<uint32_t>(host.gameTime);
    // Cases 0–5 each come up about once in 24 ticks; the other 18 values give an ordinary frame
    // step of 16 to 615 ms.
    switch (t.Below(24)) {
        case 0: time += 0x7FFFFFF0u; break;
        case 1: time -= t.Below(100001); break;
        // A time just under the signed 32-bit maximum, so ordinary steps soon cross into negative
        // values.
        case 2: time = 0x7FFFFFFFu - t.Below(2001); break;
        case 3: time += 1000 + t.Below(9001); break;
        case 4: time = 0u - (1 + t.Below(2000)); break;  // just below the unsigned wrap
        // Half the 32-bit range forward, which flips the sign of the timer read as signed.
        case 5: time += 0x80000000u; break;
        default: time += 16 + t.Below(600); break;
    }
    host.gameTime = static_cast<int32_t>(time);
}

}  // namespace wm::standin
