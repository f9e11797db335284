// Drunk bystanders fall now and then.
#pragma once

#include "bystanders/roster.h"

namespace wm {

// On the drunk tick, while the player is ready: every listed bystander counts towards its fall.
void UpdateBystanderFalls(RosterState& roster);

}  // namespace wm
