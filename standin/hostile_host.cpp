#include "standin/hostile_host.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace wm::standin {

namespace {

constexpr uint32_t InterestingInts[] = {
    0u, 1u, 2u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x80000001u, 1000u, 49999u, 50000u,
    999999u, 1000000u, 2500000u, 10000u, 0xBDB43F31u, 255u, 256u, 5000u, 0xFFFFFC18u /* -1000 */,
    1024u, 1025u, 0xFFFFFC00u /* -1024 */, 2147483u, 2147484u, 0xFFFF0000u, 0x0000FFFFu, 65536u,
};

constexpr uint64_t InterestingGlobals[] = {
    0ull,
    0x3F0CCCC0ull,
    0x3F800000ull,            // 1.0f
    0x3F000000ull,            // 0.5f
    0x3F4CCCCDull,            // 0.8f
    0x3F7851ECull,            // 0.97f
    0xBF800000ull,            // -1.0f
    0x80000000ull,            // -0.0f
    0x7FC00000ull,            // NaN in the low half
    0xFFC00000ull,            // a negative NaN
    0x7F800001ull,            // a signalling NaN
    0x7FFFFFFFull,            // NaN with every payload bit
    0x7F800000ull,            // +inf
    0xFF800000ull,            // -inf
    0x7F7FFFFFull,            // the largest float
    0xFF7FFFFFull,            // the lowest float
    0x00800000ull,            // the smallest normal float
    0x007FFFFFull,            // the largest denormal
    0x00000001ull,            // the smallest denormal
    0x80000001ull,            // a negative denormal
    1165299968ull,
    1165300032ull,
    1165300033ull,
    2000000000ull,
    3000000000ull,
    0xFFFFFFFFull,
    0x100000000ull,
    0x13F800000ull,           // 1.0f with a stray bit above it
    0x8000000000000000ull,
    0x7FFFFFFFFFFFFFFFull,
    0xFFFFFFFFFFFFFFFFull,
    0xFFFFFFFF00000000ull,
    0x3F72FB20ull | (0xDEADBEEFull << 32),
};

// The floats the script compares with, and their neighbours.
constexpr float EdgeFloats[] = {0.5f, 0.8f, 0.91f, 0.97f, 0.55f, 0.0199999996f, 1.0f, 0.9f, 1.1f, 2147483648.0f,
                                0.49999997f, 0.79999995f, 0.8000001f, 0.9700001f, -0.0f, 1.2f, 0.80000001f};

// Keyboard flag values: mostly 0 and 1, now and then another non-zero value a host may hand over
// for "true".
constexpr int32_t FlagValues[] = {0, 1, 0, 1, 0, 1, -1, 2, std::numeric_limits<int32_t>::min()};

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
    switch (std::uniform_int_distribution<int>(0, 11)(rng_)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return inf;
        case 2: return -inf;
        case 3: {
            // Denormals of either sign, from the smallest to the largest.
            const uint32_t mantissa = Chance(2) ? 1u : static_cast<uint32_t>(rng_()) & 0x007FFFFFu;
            return std::bit_cast<float>((Chance(2) ? 0x80000000u : 0u) | (mantissa ? mantissa : 1u));
        }
        case 4: return std::bit_cast<float>(static_cast<uint32_t>(rng_()));  // any pattern, NaNs included
        case 5: return std::uniform_real_distribution<float>(-1e10f, 1e10f)(rng_);
        case 6: return EdgeFloats[std::uniform_int_distribution<size_t>(0, std::size(EdgeFloats) - 1)(rng_)];
        case 7: return Chance(2) ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
        default: return std::uniform_real_distribution<float>(0.0f, 1.2f)(rng_);
    }
}

uint64_t HostileHost::TroubleGlobal() {
    if (Chance(3)) return Chance(2) ? rng_() : static_cast<uint32_t>(rng_());
    return InterestingGlobals[std::uniform_int_distribution<size_t>(0, std::size(InterestingGlobals) - 1)(rng_)];
}

int32_t HostileHost::TroubleHandle() {
    switch (std::uniform_int_distribution<int>(0, 39)(rng_)) {
        case 0: return playerPed;  // the player where a bystander is expected
        case 1: return static_cast<int32_t>(rng_());  // a stale or made-up handle
        case 2: return 0;
        case 3: return Chance(2) ? -1 : std::numeric_limits<int32_t>::min();
        default: return knownHandles_[std::uniform_int_distribution<size_t>(0, knownHandles_.size() - 1)(rng_)];
    }
}

int32_t HostileHost::TroublePedCount(int32_t listed) {
    switch (std::uniform_int_distribution<int>(0, 5)(rng_)) {
        case 0: return 0;
        case 1: return Chance(2) ? -std::uniform_int_distribution<int32_t>(1, 1 << 30)(rng_)
                                 : std::numeric_limits<int32_t>::min();
        case 2: return 1024;
        case 3: return std::uniform_int_distribution<int32_t>(1025, 1100)(rng_);
        case 4: return Chance(2) ? std::uniform_int_distribution<int32_t>(1101, INT32_MAX)(rng_)
                                 : std::numeric_limits<int32_t>::max();
        default: return listed;
    }
}

void HostileHost::SendTroubleKey() {
    if (!singKeyRead_) {
        // The configured singing key gets pressed often, so singing is reached, not only refused.
        singKey_ = profile.GetInt("GENERAL", "SING_KEY", 84);
        singKeyRead_ = true;
    }
    uint32_t key;
    switch (std::uniform_int_distribution<int>(0, 5)(rng_)) {
        case 0: key = singKey_; break;
        case 1: key = 84; break;
        case 2: {
            constexpr uint32_t edges[] = {0u, 1u, 253u, 254u, 255u, 256u, 65535u};
            key = edges[std::uniform_int_distribution<size_t>(0, std::size(edges) - 1)(rng_)];
            break;
        }
        default: key = std::uniform_int_distribution<uint32_t>(0, 65535)(rng_); break;
    }
    auto flag = [&] { return FlagValues[std::uniform_int_distribution<size_t>(0, std::size(FlagValues) - 1)(rng_)]; };
    if (keyboardHandler) {
        const auto repeats = static_cast<uint16_t>(rng_());
        const auto scanCode = static_cast<uint8_t>(rng_());
        const int32_t extended = flag(), alt = flag(), wasDown = flag(), isUp = flag();
        keyboardHandler(key, repeats, scanCode, extended, alt, wasDown, isUp);
    } else {
        SendKey(key, Chance(2), Chance(2), Chance(2));
    }
}

void HostileHost::CheckPointerArguments(const NativeArgs& args, const NativeInfo& info) {
    for (int i = 0; i < args.count && info.args[i]; ++i) {
        const char kind = info.args[i];
        if (kind != 's' && kind != 'r' && kind != 'o') continue;
        const uint64_t raw = args.Raw(i);
        if (raw == 0) {
            ++malformedPointers;
            continue;
        }
        if (kind == 's') {
            // Read to its end: a string that runs off its buffer is the sanitizers' to catch.
            volatile size_t length = std::strlen(args.Str(i));
            (void)length;
        } else if (kind == 'r') {
            const auto* slots = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(raw));
            if (slots[0] == 0) ++malformedPointers;
            for (int k = 0; k < 2; ++k) {
                if (const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(slots[k]))) {
                    volatile size_t length = std::strlen(text);
                    (void)length;
                }
            }
        }
    }
}

NativeResult HostileHost::Answer(const NativeArgs& args) {
    const NativeInfo* info = FindNative(args.hash);
    if (info) CheckPointerArguments(args, *info);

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
    // Model tests mostly fail: were every answer non-zero, nearly every handle ever listed would
    // join the bartender list, which is never pruned, and each pass would walk thousands of them.
    if (args.hash == native::PedHasModel) return NativeResult::Int(Chance(64) ? static_cast<int32_t>(TroubleInt()) : 0);
    if (args.hash == native::GroundHeight) {
        // Sometimes the probe writes a hostile height, sometimes nothing at all (no ground).
        if (float* out = args.OutFloat(3); out && Chance(2)) *out = TroubleFloat();
        return NativeResult::Int(static_cast<int32_t>(TroubleInt()));
    }
    const char kind = info ? info->result : 'i';
    switch (kind) {
        case 'f': {
            NativeResult r = NativeResult::Float(TroubleFloat());
            if (Chance(4)) r.slots[0] |= rng_() << 32;  // garbage above the float
            return r;
        }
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
        pedCount = TroublePedCount(size);
    }

    // The game timer: mostly a frame, sometimes a jump either way or across either wrap.
    switch (std::uniform_int_distribution<int>(0, 23)(rng_)) {
        case 0: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) + 0x7FFFFFF0u); break;
        case 1: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) - std::uniform_int_distribution<uint32_t>(0, 100000)(rng_)); break;
        case 2: gameTime = INT32_MAX - std::uniform_int_distribution<int32_t>(0, 2000)(rng_); break;
        case 3: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) + std::uniform_int_distribution<uint32_t>(1000, 10000)(rng_)); break;
        case 4: gameTime = -std::uniform_int_distribution<int32_t>(1, 2000)(rng_); break;  // just below the unsigned wrap
        case 5: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) + 0x80000000u); break;
        default: gameTime = static_cast<int32_t>(static_cast<uint32_t>(gameTime) + 16u); break;
    }
    // The tick count, across its wrap now and then, and back in time once in a while.
    if (Chance(30)) tickCount = 0xFFFFFFFFu - std::uniform_int_distribution<uint32_t>(0, 6000)(rng_);
    else if (Chance(200)) tickCount -= std::uniform_int_distribution<uint32_t>(0, 10000)(rng_);
    else tickCount += 16;

    // Keyboard messages with any code and any flags.
    const int messages = std::uniform_int_distribution<int>(0, 2)(rng_);
    for (int i = 0; i < messages; ++i) SendTroubleKey();
}

bool HostileHost::HostileTick() {
    PrepareTick();
    return Tick();
}

}  // namespace wm::standin
