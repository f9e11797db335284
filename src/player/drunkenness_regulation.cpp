// Stretches how long the player stays drunk.
//
// Drunkenness from 0.5 up is split into five bands. While a band is armed, the game's drunk level
// is held just under the band's midpoint until the band has been counted for its
// ADD_DRUNK_TIME_LEVEL_n drunk ticks; then the level falls freely. The game keeps the level in the
// low half of a script global as a float; every store here is a full 64-bit slot with a zero
// upper half, and the slot's address is asked for again at every store.
#include "player/drunkenness_regulation.h"

#include <cmath>
#include <cstdint>

#include "config/settings.h"
#include "host/script.h"
#include "host/tick_count.h"

namespace wm {

bool ZeroHoldActive = false;
int32_t ZeroHoldSteps = 0;
bool BandDone1 = false;
bool BandDone2 = false;
bool BandDone3 = false;
bool BandDone4 = false;
bool BandDone5 = false;
int32_t BandSteps1 = 0;
int32_t BandSteps2 = 0;
int32_t BandSteps3 = 0;
int32_t BandSteps4 = 0;
int32_t BandSteps5 = 0;

void ResetDrunkennessRegulationState() {
    ZeroHoldActive = false;
    ZeroHoldSteps = 0;
    BandDone1 = BandDone2 = BandDone3 = BandDone4 = BandDone5 = false;
    BandSteps1 = BandSteps2 = BandSteps3 = BandSteps4 = BandSteps5 = 0;
}

namespace {

// Held levels, as float bit patterns. Each lies a little below its band's hold limit, so a level
// pinned to it still counts as below the limit in the next tick.
inline constexpr uint64_t Band1HoldLevel = 0x3F0CCCC0;  // 0.54999924
inline constexpr uint64_t Band2HoldLevel = 0x3F266640;  // 0.64999771
inline constexpr uint64_t Band3HoldLevel = 0x3F3FFFC0;  // 0.74999619
inline constexpr uint64_t Band4HoldLevel = 0x3F599980;  // 0.84999847
inline constexpr uint64_t Band5HoldLevel = 0x3F72FB20;  // 0.94914436

// The sampled global, read as an integer and converted to float; above this the game has put
// something other than a drunk level there, and the level is cleared for six ticks.
inline constexpr float ZeroHoldLimit = 1165299968.0f;
inline constexpr int32_t ZeroHoldLastStep = 5;

void WriteDrunkLevel(uint64_t value) { WriteGlobal(DrunkLevelGlobalIndex, value); }

void RunZeroHold() {
    if (DrunkLevelSample > ZeroHoldLimit) {
        WriteDrunkLevel(0);
        ZeroHoldActive = true;
    }
    if (ZeroHoldActive) {
        CountTick(ZeroHoldSteps);
        WriteDrunkLevel(0);
        if (ZeroHoldSteps > ZeroHoldLastStep) {
            ZeroHoldActive = false;
            ZeroHoldSteps = 0;
        }
    }
}

// One tick of an armed band's extension: count it; on reaching the level setting the band is
// done (band 5 pins its level once more as it finishes); before that, pin the level whenever the
// drunkenness has sunk below the hold limit.
void ExtendBand(bool& done, int32_t& steps, int32_t level, bool belowHoldLimit, uint64_t holdLevel,
                bool pinOnCompletion) {
    if (done) return;
    // The count is cleared when it reaches the level setting, so it meets the top of its range only
    // for a setting of INT32_MAX.
    CountTick(steps);
    if (steps >= level) {
        steps = 0;
        done = true;
        if (pinOnCompletion) WriteDrunkLevel(holdLevel);
    } else if (belowHoldLimit) {
        WriteDrunkLevel(holdLevel);
    }
}

}  // namespace

void RegulateDrunkenness() {
    RunZeroHold();

    const float d = PlayerDrunkenness;
    // Below the bands (a drunkenness that is not a number counts as below), band 1 is re-armed.
    if (d < 0.5f || std::isnan(d)) {
        BandDone1 = false;
        return;
    }

    // The band edges and most hold limits are compared with the drunkenness widened to double;
    // band 1's lower edge and band 3's hold limit are compared as floats.
    const double wide = d;
    const bool combine = GENERAL.COMBINE_DRUNK_TIME_LEVELS;

    // Each band re-arms the band above it. Without combining, it also marks the band below as
    // done, so sinking back into it gives no further extension; with combining it re-arms it, so
    // on the way down every band gets its own extension in turn.
    if (wide < 0.6) {
        BandDone2 = false;
        ExtendBand(BandDone1, BandSteps1, GENERAL.ADD_DRUNK_TIME_LEVEL_1, wide < 0.55, Band1HoldLevel, false);
    } else if (wide < 0.7) {
        BandSteps1 = 0;
        BandDone1 = !combine;
        BandDone3 = false;
        ExtendBand(BandDone2, BandSteps2, GENERAL.ADD_DRUNK_TIME_LEVEL_2, wide < 0.65, Band2HoldLevel, false);
    } else if (wide < 0.8) {
        BandSteps2 = 0;
        BandDone2 = !combine;
        BandDone4 = false;
        ExtendBand(BandDone3, BandSteps3, GENERAL.ADD_DRUNK_TIME_LEVEL_3, d < 0.75f, Band3HoldLevel, false);
    } else if (wide < 0.9) {
        BandSteps3 = 0;
        BandDone3 = !combine;
        BandSteps5 = 0;
        BandDone5 = false;
        ExtendBand(BandDone4, BandSteps4, GENERAL.ADD_DRUNK_TIME_LEVEL_4, wide < 0.85, Band4HoldLevel, false);
    } else {
        BandSteps4 = 0;
        // Far above the top band the level is pulled back every tick, whatever the flags.
        if (wide > 0.97) {
            BandSteps5 = 0;
            WriteDrunkLevel(Band5HoldLevel);
        }
        BandDone4 = !combine;
        ExtendBand(BandDone5, BandSteps5, GENERAL.ADD_DRUNK_TIME_LEVEL_5, wide < 0.95, Band5HoldLevel, true);
    }
}

}  // namespace wm
