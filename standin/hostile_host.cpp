#include "standin/hostile_host.h"

#include <limits>

namespace wm::standin {

namespace {

// Keyboard flag values: mostly 0 and 1, now and then another non-zero value a host may hand over
// for "true".
constexpr int32_t FlagValues[] = {0, 1, 0, 1, 0, 1, -1, 2, std::numeric_limits<int32_t>::min()};

}  // namespace

HostileHost::HostileHost(uint64_t seed, Ped player) : hostile(seed, WideTrouble()) {
    recording = false;
    checkCalls = true;
    world.player.ped = player;
    world.Install(*this);
    hostile.MisbehaveAll();
    hostile.Misbehave(native::GetPlayerPed, false);
    // Every yes-or-no test of a ped answers trouble, mostly yes: bystanders are mostly busy and let
    // go, so the roster stays small and a pass cheap enough for a long soak. (Mostly no, as in the
    // Wine check's hostile trace, keeps them listed, falling and vomiting, at over twice the native
    // calls per pass.)
    hostile.pedTestOdds = 1;
    layer = &hostile;
    // Both global slots exist from the start, so handing out their addresses never allocates.
    globals[DrunkLevelGlobalIndex] = 0;
    globals[ClearedGlobalIndex] = 0;
}

HostileHost::~HostileHost() { layer = nullptr; }

int32_t HostileHost::TroublePedCount(int32_t listed) {
    Trouble& t = hostile.trouble();
    switch (t.Below(6)) {
        case 0: return 0;
        case 1: return t.Chance(2) ? -static_cast<int32_t>(1 + t.Below(1u << 30)) : std::numeric_limits<int32_t>::min();
        case 2: return 1024;
        case 3: return static_cast<int32_t>(1025 + t.Below(76));
        case 4: {
            constexpr int32_t top = std::numeric_limits<int32_t>::max();
            return t.Chance(2) ? static_cast<int32_t>(1101 + t.Below(static_cast<uint32_t>(top - 1100))) : top;
        }
        default: return listed;
    }
}

void HostileHost::SendTroubleKey() {
    Trouble& t = hostile.trouble();
    if (!singKeyRead_) {
        // The configured singing key gets pressed often, so singing is reached, not only refused.
        singKey_ = profile.GetInt("GENERAL", "SING_KEY", 84);
        singKeyRead_ = true;
    }
    uint32_t key;
    switch (t.Below(6)) {
        case 0: key = singKey_; break;
        case 1: key = 84; break;
        case 2: {
            constexpr uint32_t edges[] = {0u, 1u, 253u, 254u, 255u, 256u, 65535u};
            key = t.Pick(edges);
            break;
        }
        default: key = t.Below(65536); break;
    }
    if (keyboardHandler) {
        const auto repeats = static_cast<uint16_t>(t.Bits());
        const auto scanCode = static_cast<uint8_t>(t.Bits());
        const int32_t extended = t.Pick(FlagValues);
        const int32_t alt = t.Pick(FlagValues);
        const int32_t wasDown = t.Pick(FlagValues);
        const int32_t isUp = t.Pick(FlagValues);
        keyboardHandler(key, repeats, scanCode, extended, alt, wasDown, isUp);
    } else {
        const bool released = t.Chance(2);
        const bool alt = t.Chance(2);
        const bool wasDown = t.Chance(2);
        SendKey(key, released, alt, wasDown);
    }
}

void HostileHost::PrepareTick() {
    Trouble& t = hostile.trouble();
    hostile.TroubleGlobals(*this);

    // The ped list and the count the host reports for it.
    if (t.Chance(16)) {
        const uint32_t size = t.Chance(8) ? 1024u : t.Below(81);
        peds.resize(size);
        for (int32_t& h : peds) h = t.Handle(playerPed());
        overridePedCount = t.Chance(3);
        pedCount = TroublePedCount(static_cast<int32_t>(size));
    }

    hostile.TroubleTimer(*this);
    // The tick count, across its wrap now and then, and back in time once in a while.
    if (t.Chance(30)) tickCount = 0xFFFFFFFFu - t.Below(6001);
    else if (t.Chance(200)) tickCount -= t.Below(10001);
    else tickCount += 16;

    // Keyboard messages with any code and any flags.
    const uint32_t messages = t.Below(3);
    for (uint32_t i = 0; i < messages; ++i) SendTroubleKey();
}

bool HostileHost::HostileTick() {
    PrepareTick();
    return Tick();
}

}  // namespace wm::standin
