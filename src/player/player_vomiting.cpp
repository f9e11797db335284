#include "host/script.h"

namespace wm {

void UpdatePlayerVomiting() {}
void RunRagdollUpkeep() {}
void ResetPlayerVomitState() {}

}  // namespace wm
