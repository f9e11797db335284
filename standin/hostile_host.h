// A stand-in host that misbehaves on purpose, for the soak: a scripted world holding only the
// player, under a hostile layer that makes every native but the player's ped misbehave (NaN,
// infinities, denormals, huge and negative integers, stale and random handles, the player's own
// handle where a bystander is expected, null result areas), with wider trouble tables than the
// Wine check's; and before each host tick the world itself turns hostile (null or odd global slots,
// ped counts of 0, negative, exactly 1024 and far beyond the buffer, game-timer jumps in both
// directions and across the wrap, tick counts across the wrap, keyboard messages with any code and
// flags).
#pragma once

#include <cstdint>

#include "standin/hostile_layer.h"
#include "standin/scripted_world.h"
#include "standin/standin_host.h"

namespace wm::standin {

class HostileHost : public StandInHost {
public:
    explicit HostileHost(uint64_t seed, Ped playerPed = 7);
    ~HostileHost() override;

    // Turns the world hostile for the next tick (ped list, globals, timers, keyboard messages).
    void PrepareTick();
    // PrepareTick, then the tick.
    bool HostileTick();

    // The player stays one ped throughout, so "never in the roster" has a meaning.
    Ped playerPed() const { return world.player.ped; }

    ScriptedWorld world;
    HostileLayer hostile;

    // The script's keyboard handler, when the caller knows it (the linked script registers
    // RecordKeyEvent). Keyboard messages then reach it with every field hostile, the repeat count,
    // scan code and extended flag included; without it they go through SendKey, which varies only
    // the code and the Alt, was-down and release flags.
    KeyboardHandler keyboardHandler = nullptr;

private:
    // A ped count as the host may report it: 0, negative, exactly 1024, beyond it, or `listed`.
    int32_t TroublePedCount(int32_t listed);
    // One keyboard message: any code from 0 to 65535 (the singing key and the table's edges
    // often), any flags.
    void SendTroubleKey();

    uint32_t singKey_ = 84;
    bool singKeyRead_ = false;
};

}  // namespace wm::standin
