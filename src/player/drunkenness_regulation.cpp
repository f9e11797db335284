// Stretches how long the player stays drunk.
//
// Drunkenness from 0.5 up is split into five bands. While a band is armed, the game's drunk level
// is held just under the band's midpoint until the band has been counted for its
// ADD_DRUNK_TIME_LEVEL_n drunk ticks; then the level falls freely. The game keeps the level in the
// low half of a script global as a float; every store here is a full 64-bit slot with a zero
// upper half, and the slot's address is asked for again at every store.
#include "player/drunkenness_regulation.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "config/settings.h"
#include "host/wrappers.h"
#include "host/tick_count.h"
#include "host/drunk_levels.h"

namespace wm {

namespace {

inline constexpr size_t TopBand = DrunkBandCount - 1;
// Far above the top band's hold limit the level is pulled back every tick, whatever the flags.
inline constexpr double PullBackAbove = 0.97;

// The sampled global, read as an integer and converted to float; above this the game has put
// something other than a drunk level there, and the level is cleared for six ticks.
inline constexpr float ZeroHoldLimit = 1165299968.0f;
inline constexpr int32_t ZeroHoldLastStep = 5;

void WriteDrunkLevel(uint64_t value) { WriteGlobal(DrunkLevelGlobalIndex, value); }

void RunZeroHold(RegulationState& r, float drunkLevel) {
    if (drunkLevel > ZeroHoldLimit) {
        WriteDrunkLevel(0);
        r.zeroHold = true;
    }
    if (r.zeroHold) {
        CountTick(r.zeroHoldSteps);
        WriteDrunkLevel(0);
        if (r.zeroHoldSteps > ZeroHoldLastStep) {
            r.zeroHold = false;
            r.zeroHoldSteps = 0;
        }
    }
}

// The band a drunkenness of 0.5 or more is in.
size_t BandOf(double drunkenness) {
    size_t n = 0;
    while (n < TopBand && drunkenness >= BandTable[n].upperEdge) ++n;
    return n;
}

// Re-arms a band: it gets its extension again. The top band has no band above it to clear its
// count on the way up, so re-arming it clears the count too.
void Rearm(DrunkBand& band, size_t n) {
    band.done = false;
    if (n == TopBand) band.steps = 0;
}

// One tick of an armed band's extension: count it; on reaching the level setting the band is
// done (the top band pins its level once more as it finishes); before that, pin the level whenever
// the drunkenness has sunk below the hold limit.
void ExtendBand(DrunkBand& band, size_t n, double drunkenness) {
    const BandLimits& limits = BandTable[n];
    if (band.done) return;
    // The count is cleared when it reaches the level setting, so it meets the top of its range only
    // for a setting of INT32_MAX.
    CountTick(band.steps);
    if (band.steps >= GENERAL.*limits.extension) {
        band.steps = 0;
        band.done = true;
        if (n == TopBand) WriteDrunkLevel(limits.holdLevel);
    } else if (drunkenness < limits.holdLimit) {
        WriteDrunkLevel(limits.holdLevel);
    }
}

}  // namespace

void RegulateDrunkenness(RegulationState& regulation, const PlayerSample& player) {
    RunZeroHold(regulation, player.drunkLevel);
    const float d = player.drunkenness;
    // Below the bands (a drunkenness that is not a number counts as below), band 1 is re-armed.
    if (d < ModeratelyDrunkFrom || std::isnan(d)) {
        Rearm(regulation.bands[0], 0);
        return;
    }

    const double wide = d;
    const size_t n = BandOf(wide);

    // Each band re-arms the band above it. Without combining, it also marks the band below as
    // done, so sinking back into it gives no further extension; with combining it re-arms it, so
    // on the way down every band gets its own extension in turn. Either way the band below counts
    // afresh next time.
    std::array<DrunkBand, DrunkBandCount>& bands = regulation.bands;
    if (n > 0) {
        bands[n - 1].steps = 0;
        bands[n - 1].done = !GENERAL.COMBINE_DRUNK_TIME_LEVELS;
    }
    if (n < TopBand) Rearm(bands[n + 1], n + 1);
    if (n == TopBand && wide > PullBackAbove) {
        bands[n].steps = 0;
        WriteDrunkLevel(BandTable[n].holdLevel);
    }
    ExtendBand(bands[n], n, wide);
}

}  // namespace wm
