// Drunk bystanders vomit now and then.
#pragma once

#include "bystanders/roster.h"

namespace wm {

// On the drunk tick, after the falls: every listed bystander counts towards its vomiting.
void UpdateBystanderVomiting(RosterState& roster);

}  // namespace wm
