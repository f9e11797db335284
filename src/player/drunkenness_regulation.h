// State of the drunkenness regulation (State.regulation): the zero hold and the five drunkenness
// bands, and what sets each band apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "config/settings.h"
#include "player/player_sample.h"

namespace wm {

inline constexpr size_t DrunkBandCount = 5;

// One band's progress.
struct DrunkBand {
    // The band has had its extension and is skipped until something re-arms it.
    bool done = false;
    // Drunk ticks counted in the band towards its extension setting.
    int32_t steps = 0;

    friend bool operator==(const DrunkBand&, const DrunkBand&) = default;
};

struct RegulationState {
    // While set, every drunk tick writes 0 into the drunk-level global; it lasts six ticks.
    bool zeroHold = false;
    int32_t zeroHoldSteps = 0;
    // Band 1 (from 0.5) first.
    std::array<DrunkBand, DrunkBandCount> bands{};

    friend bool operator==(const RegulationState&, const RegulationState&) = default;
};

struct BandLimits {
    // The band holds the drunkenness below this; the next band starts here. The top band has no end.
    double upperEdge;
    // Below this the level is held...
    double holdLimit;
    // ...at this level, a float bit pattern in the global's low half. Each lies a little below its
    // band's hold limit, so a level pinned to it still counts as below the limit in the next tick.
    uint64_t holdLevel;
    // The drunk ticks the band is held for: ADD_DRUNK_TIME_LEVEL_n.
    int32_t GeneralSettings::*extension;
};

inline constexpr double Unbounded = std::numeric_limits<double>::infinity();

// The edges and hold limits are compared with the drunkenness widened to double.
inline constexpr std::array<BandLimits, DrunkBandCount> BandTable = {{
    {0.6, 0.55, 0x3F0CCCC0, &GeneralSettings::ADD_DRUNK_TIME_LEVEL_1},  // held at 0.54999924
    {0.7, 0.65, 0x3F266640, &GeneralSettings::ADD_DRUNK_TIME_LEVEL_2},  // held at 0.64999771
    {0.8, 0.75, 0x3F3FFFC0, &GeneralSettings::ADD_DRUNK_TIME_LEVEL_3},  // held at 0.74999619
    {0.9, 0.85, 0x3F599980, &GeneralSettings::ADD_DRUNK_TIME_LEVEL_4},  // held at 0.84999847
    {Unbounded, 0.95, 0x3F72FB20, &GeneralSettings::ADD_DRUNK_TIME_LEVEL_5},  // held at 0.94914436
}};

// On the drunk tick.
void RegulateDrunkenness(RegulationState& regulation, const PlayerSample& player);

}  // namespace wm
