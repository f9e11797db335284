// State of the drunkenness regulation: the zero hold and the five drunkenness bands.
#pragma once

#include <cstdint>

namespace wm {

// While set, every drunk tick writes 0 into the drunk-level global; it lasts six ticks.
extern bool ZeroHoldActive;
extern int32_t ZeroHoldSteps;

// Band n has had its extension and is skipped until something re-arms it.
extern bool BandDone1;
extern bool BandDone2;
extern bool BandDone3;
extern bool BandDone4;
extern bool BandDone5;

// Drunk ticks counted in band n towards its ADD_DRUNK_TIME_LEVEL_n.
extern int32_t BandSteps1;
extern int32_t BandSteps2;
extern int32_t BandSteps3;
extern int32_t BandSteps4;
extern int32_t BandSteps5;

}  // namespace wm
