// The plot of one evening as SVG: drunkenness over the evening with and without the holds, the
// drunk-level global, the holds, the player's falls, vomiting, sounds and songs, the activities and
// the crowd's events, each mark with its timeline line as a tooltip.
#pragma once

#include <string>

#include "simulator/report.h"

namespace wm::sim {

std::string PlotSvg(const Report& r);

}  // namespace wm::sim
