// A stand-in host that misbehaves on purpose: every native answer is drawn from a seeded generator
// that favours trouble (NaN, infinities, denormals, huge and negative integers, stale and random
// handles, the player's own handle where a bystander is expected, null result areas), and before
// each host tick the world itself turns hostile (null or odd global slots, ped counts of 0, negative,
// exactly 1024 and far beyond the buffer, game-timer jumps in both directions and across the wrap,
// tick counts across the wrap, keyboard messages with any code and flags).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "standin/standin_host.h"

namespace wm::standin {

class HostileHost : public StandInHost {
public:
    explicit HostileHost(uint64_t seed, Ped playerPed = 7);

    // Turns the world hostile for the next tick (ped list, globals, timers, keyboard messages).
    void PrepareTick();
    // PrepareTick, then the tick.
    bool HostileTick();

    NativeResult Answer(const NativeArgs& args) override;

    Ped playerPed;

    // The script's keyboard handler, when the caller knows it (the linked script registers
    // RecordKeyEvent). Keyboard messages then reach it with every field hostile, the repeat count,
    // scan code and extended flag included; without it they go through SendKey, which varies only
    // the code and the Alt, was-down and release flags.
    KeyboardHandler keyboardHandler = nullptr;

    // Pointer arguments the script handed over malformed: a null string, result area or speech
    // record, or a record without its line. The stand-in counts stray high bits and wrong argument
    // counts (malformedSlots); these are the pointer kinds' share of "well-formed".
    int64_t malformedPointers = 0;

    // Building blocks, public so focused tests can use them.
    uint32_t TroubleInt();
    float TroubleFloat();
    uint64_t TroubleGlobal();
    int32_t TroubleHandle();
    // A ped count as the host may report it: 0, negative, exactly 1024, beyond it, or `listed`.
    int32_t TroublePedCount(int32_t listed);
    // One keyboard message: any code from 0 to 65535 (the singing key and the table's edges
    // often), any flags.
    void SendTroubleKey();

private:
    bool Chance(uint32_t inN) { return std::uniform_int_distribution<uint32_t>(0, inN - 1)(rng_) == 0; }
    void CheckPointerArguments(const NativeArgs& args, const NativeInfo& info);

    std::mt19937_64 rng_;
    std::vector<int32_t> knownHandles_;
    uint32_t singKey_ = 84;
    bool singKeyRead_ = false;
};

}  // namespace wm::standin
