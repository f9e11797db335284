// The roster of drunk bystanders and the list of bartenders.
#pragma once

#include <cstdint>
#include <vector>

#include "host/natives.h"

namespace wm {

// One drunk bystander on the roster: its handle, and the drunk ticks counted towards its next fall
// and its next vomiting with the thresholds they must pass.
struct Bystander {
    Ped ped = 0;
    int32_t fallCounter = 0;
    int32_t fallThreshold = 0;
    int32_t vomitCounter = 0;
    int32_t vomitThreshold = 0;

    friend bool operator==(const Bystander&, const Bystander&) = default;
};

// The drunk bystanders, in the order they joined.
extern std::vector<Bystander> Roster;
// Every bartender ever seen, in the order first seen; never pruned.
extern std::vector<Ped> BartenderPeds;

// The most handles one refresh looks at: the size of the buffer the host fills.
inline constexpr int32_t PedBufferSize = 1024;

// Whether a bystander's speed counts as moving for the moving-only modes of its falls and its
// vomiting. A whole unit of speed or more counts; slower movement is standing still. NaN never
// counts and +infinity does, so no speed the game reports can make the test undefined.
inline bool CountsAsMoving(float speed) { return speed >= 1.0f; }

// Reads a bystander's speed and applies the moving test.
inline bool BystanderIsMoving(Ped ped) { return CountsAsMoving(Call(native::PedSpeed, ped)); }

}  // namespace wm
