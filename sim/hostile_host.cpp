#include "sim/hostile_host.h"

#include <bit>
#include <cmath>
#include <limits>

namespace wm::sim {

namespace {

constexpr uint32_t InterestingInts[] = {
    0u, 1u, 2u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 1000u, 49999u, 50000u,
    999999u, 1000000u, 2500000u, 10000u, 0xBDB43F31u, 255u, 256u, 5000u, 0xFFFFFC18u /* -1000 */,
};

constexpr uint64_t InterestingGlobals[] = {
    0ull,
    0x3F0CCCC0ull,
    0x3F800000ull,            // 1.0f
    0x7FC00000ull,            // NaN in the low half
    0x7F800000ull,            // +inf
    0xFF800000ull,            // -inf
    0x00000001ull,            // denormal
    1165299968ull,
    1165300032ull,
    1165300033ull,
    0xFFFFFFFFull,
    0x100000000ull,
    0x8000000000000000ull,
    0xFFFFFFFFFFFFFFFFull,
    0x3F72FB20ull | (0xDEADBEEFull << 32),
};

}  // namespace

HostileHost::HostileHost(uint64_t seed, Ped player) : playerPed(player), rng_(seed) {
    recording = false;
    checkCalls = true;
    for (int i = 0; i < 64; ++i) knownHandles_.push_back(static_cast<int32_t>(100 + i));
    knownHandles_.push_back(player);
    // Both global slots exist from the start, so handing out their addresses never allocates.
    globals[DrunkLevelGlobalIndex] = 0;
    globals[ClearedGlobalIndex] = 0;
}

uint32_t HostileHost::TroubleInt() {
    switch (std::uniform_int_distribution<int>(0, 5)(rng_)) {
        case 0: return 0;
        case 1: return 1;
        case 2: return InterestingInts[std::uniform_int_distribution<size_t>(0, std::size(InterestingInts) - 1)(rng_)];
        case 3: return static_cast<uint32_t>(rng_());
        case 4: return static_cast<uint32_t>(std::uniform_int_distribution<int32_t>(-20, 20)(rng_));
        default: return std::uniform_int_distribution<uint32_t>(0, 3)(rng_);
    }
}

float HostileHost::TroubleFloat() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    switch (std::uniform_int_distribution<int>(0, 9)(rng_)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return inf;
        case 2: return -inf;
        case 3: return std::numeric_limits<float>::denorm_min();
        case 4: return std::bit_cast<float>(static_cast<uint32_t>(rng_()));  // any pattern, NaNs included
        case 5: return std::uniform_real_distribution<float>(-1e10f, 1e10f)(rng_);
        case 6: {
            constexpr float edges[] = {0.5f, 0.8f, 0.91f, 0.97f, 0.55f, 0.0199999996f, 1.0f, 0.9f, 1.1f, 2147483648.0f};
            return edges[std::uniform_int_distribution<size_t>(0, std::size(edges) - 1)(rng_)];
        }
        default: return std::uniform_real_distribution<float>(0.0f, 1.2f)(rng_);
    }
}

uint64_t HostileHost::TroubleGlobal() {
    if (Chance(3)) return rng_();
    return InterestingGlobals[std::uniform_int_distribution<size_t>(0, std::size(InterestingGlobals) - 1)(rng_)];
}

int32_t HostileHost::TroubleHandle() {
    switch (std::uniform_int_distribution<int>(0, 39)(rng_)) {
        case 0: return playerPed;  // the player where a bystander is expected
        case 1: return static_cast<int32_t>(rng_());  // a stale or made-up handle
        case 2: return 0;
        default: return knownHandles_[std::uniform_int_distribution<size_t>(0, knownHandles_.size() - 1)(rng_)];
    }
}

NativeResult HostileHost::Answer(const NativeArgs& args) {
    nullResultPointer = Chance(40);
    if (args.hash == native::GetPlayerPed) {
        // The player stays one ped for the whole soak, so "never in the roster" has a meaning.
        nullResultPointer = false;
        return NativeResult::Int(playerPed);
    }
    if (args.hash == native::GameTimer) {
        if (Chance(50)) gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) + TroubleInt());
        return NativeResult::Int(gameTime);
    }
    // The gates mostly stand open, so the hostile answers reach every section, not just the few
    // that run on a suspended pass.
    if (args.hash == native::IsSuspended || args.hash == native::IsMissionActive || args.hash == native::PlayerReadyB)
        return NativeResult::Int(Chance(8) ? static_cast<int32_t>(TroubleInt()) : 0);
    if (args.hash == native::PlayerReadyA) return NativeResult::Int(Chance(8) ? 0 : static_cast<int32_t>(TroubleInt() | 1u));
    if (args.hash == native::GroundHeight) {
        // Sometimes the probe writes a hostile height, sometimes nothing at all (no ground).
        if (float* out = args.OutFloat(3); out && Chance(2)) *out = TroubleFloat();
        return NativeResult::Int(static_cast<int32_t>(TroubleInt()));
    }
    const NativeInfo* info = FindNative(args.hash);
    const char kind = info ? info->result : 'i';
    switch (kind) {
        case 'f': return NativeResult::Float(TroubleFloat());
        case 'v': return NativeResult::Position(TroubleFloat(), TroubleFloat(), TroubleFloat());
        default: {
            NativeResult r;
            r.slots[0] = (static_cast<uint64_t>(rng_()) << 32) | TroubleInt();  // garbage above the answer
            r.slots[1] = rng_();
            r.slots[2] = rng_();
            return r;
        }
    }
}

void HostileHost::PrepareTick() {
    nullGlobalPointer = Chance(20);
    if (Chance(4)) globals[DrunkLevelGlobalIndex] = TroubleGlobal();
    if (Chance(10)) globals[ClearedGlobalIndex] = TroubleGlobal();

    // The ped list and the count the host reports for it.
    if (Chance(16)) {
        const int size = Chance(8) ? 1024 : std::uniform_int_distribution<int>(0, 80)(rng_);
        peds.resize(static_cast<size_t>(size));
        for (int32_t& h : peds) h = TroubleHandle();
        overridePedCount = Chance(3);
        switch (std::uniform_int_distribution<int>(0, 4)(rng_)) {
            case 0: pedCount = 0; break;
            case 1: pedCount = -std::uniform_int_distribution<int32_t>(1, 1 << 30)(rng_); break;
            case 2: pedCount = 1024; break;
            case 3: pedCount = std::uniform_int_distribution<int32_t>(1025, INT32_MAX)(rng_); break;
            default: pedCount = size; break;
        }
    }

    // The game timer: mostly a frame, sometimes a jump either way or across the wrap.
    switch (std::uniform_int_distribution<int>(0, 19)(rng_)) {
        case 0: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) + 0x7FFFFFF0u); break;
        case 1: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) - std::uniform_int_distribution<uint32_t>(0, 100000)(rng_)); break;
        case 2: gameTime = INT32_MAX - std::uniform_int_distribution<int32_t>(0, 2000)(rng_); break;
        case 3: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) + std::uniform_int_distribution<uint32_t>(1000, 10000)(rng_)); break;
        default: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) + 16u); break;
    }
    // The tick count, across its wrap now and then.
    if (Chance(30)) tickCount = 0xFFFFFFFFu - std::uniform_int_distribution<uint32_t>(0, 6000)(rng_);
    else tickCount += 16;

    // Keyboard messages with any code and any flags.
    const int messages = std::uniform_int_distribution<int>(0, 2)(rng_);
    for (int i = 0; i < messages; ++i) {
        const uint32_t key = Chance(3) ? 84u : std::uniform_int_distribution<uint32_t>(0, 65535)(rng_);
        SendKey(key, Chance(2), Chance(2), Chance(2));
    }
}

bool HostileHost::HostileTick() {
    PrepareTick();
    return Tick();
}

}  // namespace wm::sim
