// The roster of drunk bystanders and the list of bartenders.
//
// BystanderPeds and the four per-bystander arrays after it are parallel: entry i of each belongs
// to BystanderPeds[i], and every join or leave changes all five at the same position.
#pragma once

#include <cstdint>
#include <vector>

#include "host/natives.h"

namespace wm {

extern std::vector<int32_t> BartenderPeds;
extern std::vector<int32_t> BystanderPeds;
extern std::vector<int32_t> BystanderFallCounters;
extern std::vector<int32_t> BystanderFallThresholds;
extern std::vector<int32_t> BystanderVomitCounters;
extern std::vector<int32_t> BystanderVomitThresholds;

// The most handles one refresh looks at: the size of the buffer the host fills.
inline constexpr int32_t PedBufferSize = 1024;

// Whether a bystander's speed counts as moving for the moving-only modes of its falls and its
// vomiting. A whole unit of speed or more counts; slower movement is standing still. NaN never
// counts and +infinity does, so no speed the game reports can make the test undefined.
inline bool CountsAsMoving(float speed) { return speed >= 1.0f; }

// Reads a bystander's speed and applies the moving test.
inline bool BystanderIsMoving(Ped ped) { return CountsAsMoving(Call(native::PedSpeed, ped)); }

}  // namespace wm
