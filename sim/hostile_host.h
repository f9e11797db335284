// A stand-in host that misbehaves on purpose: every native answer is drawn from a seeded generator
// that favours trouble (NaN, infinities, denormals, huge and negative integers, stale and random
// handles, the player's own handle where a bystander is expected, null result areas), and before
// each host tick the world itself turns hostile (null or odd global slots, ped counts of 0, negative,
// exactly 1024 and far beyond the buffer, game-timer jumps in both directions and across the wrap,
// tick counts across the wrap, keyboard messages with any code and flags).
#pragma once

#include <cstdint>
#include <random>

#include "sim/standin_host.h"

namespace wm::sim {

class HostileHost : public StandInHost {
public:
    explicit HostileHost(uint64_t seed, Ped playerPed = 7);

    // Turns the world hostile for the next tick (ped list, globals, timers, keyboard messages).
    void PrepareTick();
    // PrepareTick, then the tick.
    bool HostileTick();

    NativeResult Answer(const NativeArgs& args) override;

    Ped playerPed;

    // Building blocks, public so focused tests can use them.
    uint32_t TroubleInt();
    float TroubleFloat();
    uint64_t TroubleGlobal();
    int32_t TroubleHandle();

private:
    bool Chance(uint32_t inN) { return std::uniform_int_distribution<uint32_t>(0, inN - 1)(rng_) == 0; }

    std::mt19937_64 rng_;
    std::vector<int32_t> knownHandles_;
};

}  // namespace wm::sim
